#pragma once
// The frames dialog: the frame type and its settings for the finishing
// pass, with a 200 x 200 preview of a framed picture's top-left corner.
// It also builds the picture frames and the triptych for the finishing
// pass from its frame pictures and settings.
#include <string>

#include "imaging/artwork.h"
#include "imaging/frames.h"
#include "links/window_links.h"
#include "panel/panel_host.h"
#include "platform/ui/forms.h"

// Frame types, the items of the type list.
enum FrameKind { SimpleFrame = 0, LinedFrame, RealisticFrame, ColouredFrame, TriptychFrame, BrushstrokeFrame };
constexpr int FrameKindCount = 6;

// The frame picture a number selects: realistic 1..12, coloured 1..5,
// any other number the first picture.
Artwork RealisticFramePicture(int number);
Artwork ColouredFramePicture(int number);

// Form 5: the frames dialog.
class TForm5 : public TForm, public FramesDialogLink {
 public:
  explicit TForm5(PanelHost& program);

  // --- controls ---
  TLabel Label1{this, "Label1"};  // "Frame style "
  TComboBox ComboBox1{this, "ComboBox1"};
  TUpDown UpDown2{this, "UpDown2"};  // realistic picture 1..12
  TUpDown UpDown3{this, "UpDown3"};  // coloured picture 1..5
  TUpDown UpDown4{this, "UpDown4"};  // spare, never shown
  TLabel Label3{this, "Label3"};     // "Fill color"
  TShape Shape1{this, "Shape1"};
  TLabel Label4{this, "Label4"};  // "Line color"
  TShape Shape2{this, "Shape2"};
  TImage Image2{this, "Image2"};  // swap arrow
  TTrackBar TrackBar1{this, "TrackBar1"}, TrackBar2{this, "TrackBar2"}, TrackBar3{this, "TrackBar3"};
  TShape Shape3{this, "Shape3"}, Shape4{this, "Shape4"}, Shape5{this, "Shape5"};
  TLabel Label2{this, "Label2"};  // "Margin size"
  TEdit Edit1{this, "Edit1"};
  TUpDown UpDown1{this, "UpDown1"};  // margin 0..1000
  TLabel Label5{this, "Label5"};     // "Panel spacing"
  TEdit Edit2{this, "Edit2"};
  TUpDown UpDown5{this, "UpDown5"};  // panel spacing 0..500
  TImage Image1{this, "Image1"};     // the preview
  TButton Button1{this, "Button1"};  // "OK"
  TTimer Timer1{"Timer1"};           // one-shot preview

  // Set when the dialog closes, so a brushstroke preview under way stops.
  bool FramesDialogClosed = false;

  // --- FramesDialogLink: what the finishing pass asks ---
  void RefreshUnseen() override;
  int ChosenFrameType() const override { return ComboBox1.ItemIndex(); }
  int FrameMargin() const override { return UpDown1.Position(); }
  int RealisticPictureNumber() const override { return UpDown2.Position(); }
  int ColouredPictureNumber() const override { return UpDown3.Position(); }
  // The picture set into realistic frame picture `number`; the result's
  // size, the zoom at 100 and centred panes follow.
  void AddFrame(TBitmap& bmp, int number) override;
  // The same with coloured frame picture `number`, tinted by the sliders.
  void AddColorFrame(TBitmap& bmp, int number) override;
  // The triptych with the dialog's panel spacing and fill colour.
  void MakeTriptych(TBitmap& bmp, int margin) override;
  FrameTint Tint() const;

  // True for an empty text or one of digits only.
  static bool IsNumber(const std::string& text);

  // --- handlers ---
  // The settings file's values (window_settings.cpp).
  void TakeSettings(const Settings& values) override;
  void GiveSettings(Settings& values) const override;

  void FormCreate();
  void FormShow();
  // Makes room for the captions of the language shown.
  void FitToTexts();
  void FormActivate();
  void FormClose();
  void ComboBox1Change();
  void Timer1Timer();
  void ChooseColour(bool fill);
  void Image2Click();
  void TrackBarChange(TTrackBar& bar);
  void PictureSpinnerReleased(TUpDown& spinner);

 private:
  void ShowControlsForType(int type);
  // A typed number becomes the spinner's position; anything else leaves it.
  void TakeBoxNumber(TEdit& box, TUpDown& spinner);
  void BoxKeyPress(char& key);
  void SetIntoFramePicture(TBitmap& bmp, Artwork picture, const FrameTint* tint);
  void PreviewPictureFrame(TBitmap& preview, int type, int m);
  void PreviewMargin(TBitmap& preview, int type, int m, TColor ground);
  void PreviewTriptych(TBitmap& preview, int m);
  // False when the dialog closed before the strokes were painted.
  bool PreviewBrushstrokes(TBitmap& preview, int m);
  TColor FillColour() const;
  TColor LineColour() const;
  PanelHost& program_;
  bool previewRunning_ = false;
};
