#pragma once
// The retouch dialog: median, brightness, contrast, saturation and blur or
// sharpening for the source picture, previewed on a 150 x 150 window of it
// that the user drags over the picture; "Apply changes" runs the chain on
// the whole source.
#include "panel/panel_host.h"
#include "platform/ui/forms.h"

class RenderContext;

// The positions of the five sliders: luminosity, contrast, saturation,
// blur (negative) or sharpen (positive), median strength.
struct RetouchValues {
  int Luminosity = 0, Contrast = 0, Saturation = 0, BlurSharpen = 0, Median = 0;
};

// The chain on `picture`, in place: median over a (M + 2) window, then
// brightness, contrast (towards grey 127 below 0, local contrast from 0
// up), saturation, and the blur or sharpen passes.
void RetouchChain(RenderContext& ctx, TBitmap& picture, const RetouchValues& values);

// Form 11: the retouch dialog.
class TForm11 : public TForm {
 public:
  explicit TForm11(PanelHost& program);

  static constexpr int PreviewSize = 150;

  // --- controls ---
  TLabel Label7{this, "Label7"}, Label8{this, "Label8"}, Label9{this, "Label9"}, Label10{this, "Label10"},
      Label11{this, "Label11"};
  TTrackBar TrackBar1{this, "TrackBar1"}, TrackBar2{this, "TrackBar2"}, TrackBar3{this, "TrackBar3"},
      TrackBar4{this, "TrackBar4"}, TrackBar5{this, "TrackBar5"};
  // The values of the sliders on their rows.
  TLabel Label1{this, "Label1"}, Label2{this, "Label2"}, Label3{this, "Label3"}, Label4{this, "Label4"},
      Label5{this, "Label5"};
  TImage Image1{this, "Image1"};           // the preview window
  TButton Button3{this, "Button3"};        // "Reset values"
  TButton Button1{this, "Button1"};        // "Cancel"
  TButton Button2{this, "Button2"};        // "Apply changes"
  TCheckBox CheckBox1{this, "CheckBox1"};  // the apply flag, out of sight
  TTimer Timer1{"Timer1"};                 // one-shot preview

  // --- fields ---
  int RetouchCropX = 110, RetouchCropY = 0;
  bool RetouchDragging = false;
  int RetouchDragX = 0, RetouchDragY = 0;
  // 1..5: the slider changed last with the button up; -1: none since shown
  // or since the last apply.
  int RetouchLastSlider = -1;

  RetouchValues Values() const;

  // --- handlers ---
  void FormShow();
  void FormActivate();
  // The chain on the source (apply flag ticked and a slider changed) or on
  // the preview. False when an apply was stopped part way: the source then
  // stays as it was.
  bool Proceed();
  void Timer1Timer();
  void TrackBarChange(int number);
  void TBMouseUp();
  void Button3Click();
  void Button2Click();
  void Image1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void Image1MouseMove(TShiftState shift, int x, int y);
  void Image1MouseUp(TMouseButton button, TShiftState shift, int x, int y);

 private:
  TTrackBar& Slider(int number);
  TLabel& ValueLabel(int number);
  // The window of the source at the crop position, unretouched, outlined.
  void ShowWindow();
  void Outline();
  PanelHost& program_;
};
