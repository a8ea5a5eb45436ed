#pragma once
// The effect panel: the effect list, the five parameter sliders with their
// stored values per effect, parameter files, the finishing options, the
// preview picture, the Draw button that starts the full-size run, and the
// window itself (first activation, showing, keys, the deferred close, the
// collapse into a thumbnail and back, the docked script window).
#include <array>
#include <string>
#include <vector>

#include "imaging/render_context.h"
#include "links/build_settings.h"
#include "links/window_links.h"
#include "panel/panel_host.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/forms.h"

class TForm16;

// Rows of the effect list: the effects under their headings.
int EffectListRows();
bool IsHeadingRow(int row);
// The effect of a row; headings and rows outside the list give the
// finishing options alone.
int RowEffect(int row);
int EffectRow(int effect);
// The row of the finishing options alone, where a refused row goes.
int NoEffectRow();
// English row texts.
std::string EffectRowText(int row);
// Sample picture of a row: the row less the headings before it.
int SampleIndexOfRow(int row);

// The list's colours in a visual style.
struct ListPalette {
  TColor Row, Highlighted, Text, HighlightedText, Refused;
};
ListPalette ListPaletteOf(const std::string& styleName);

// RenderingEffect while nothing renders (effect 0's number too: a preview of
// effect 0 looks like none).
constexpr int NothingRendering = 0;

// Form 4: the effect panel.
class TForm4 : public TForm, public EffectPanelLink, public EffectPanelDriver {
 public:
  explicit TForm4(PanelHost& program);
  ~TForm4() override;

  // --- controls ---
  TActionMainMenuBar MenuBar1{this, "MenuBar1"};  // Load, Save and Reset parameters
  TOpenDialog OpenDialog1{"OpenDialog1"};         // parameter files
  TSaveDialog SaveDialog1{"SaveDialog1"};
  TLabel Label10{this, "Label10"};  // "Drawing style", before the box
  TEdit Edit1{this, "Edit1"};       // the chosen effect's name
  // The list's drop-down arrow, one picture per visual style at one place,
  // sharing one click.
  TImage Image5{this, "Image5"}, Image3{this, "Image3"}, Image9{this, "Image9"};
  // The sliders in slot order 0..4 are TrackBar1, 2, 5, 3, 4.
  TLabel Label1{this, "Label1"}, Label2{this, "Label2"}, Label4{this, "Label4"}, Label8{this, "Label8"},
      Label16{this, "Label16"};  // captions
  TTrackBar TrackBar1{this, "TrackBar1"}, TrackBar2{this, "TrackBar2"}, TrackBar5{this, "TrackBar5"},
      TrackBar3{this, "TrackBar3"}, TrackBar4{this, "TrackBar4"};
  TLabel Label5{this, "Label5"}, Label6{this, "Label6"}, Label7{this, "Label7"}, Label9{this, "Label9"},
      Label15{this, "Label15"};            // values ("MAX" on slots 1 and 2)
  TImage Image4{this, "Image4"};           // the "MAX" arrow beside a value label
  TImage Image2{this, "Image2"};           // the 200 x 200 preview
  TTrackBar TrackBar6{this, "TrackBar6"};  // preview zoom
  TCheckBox CheckBox2{this, "CheckBox2"};  // soften edges
  TLabel Label11{this, "Label11"};
  TCheckBox CheckBox3{this, "CheckBox3"};  // paper texture
  TLabel Label12{this, "Label12"};         // also the tile number
  TComboBox ComboBox2{this, "ComboBox2"};  // texture strength
  TUpDown UpDown1{this, "UpDown1"};        // texture 0..9
  TCheckBox CheckBox1{this, "CheckBox1"};  // add frame
  TLabel Label13{this, "Label13"};
  TButton Button2{this, "Button2"};        // "..." frames dialog
  TCheckBox CheckBox4{this, "CheckBox4"};  // add text
  TLabel Label14{this, "Label14"};
  TButton Button3{this, "Button3"};                           // "..." text dialog
  TCheckBox CheckBox5{this, "CheckBox5"};                     // custom brush in use (never shown)
  TCheckBox CheckBox6{this, "CheckBox6"};                     // "X 2"
  TButton spSkinButton1{this, "spSkinButton1"};               // Load custom brush
  TButton spSkinButton2{this, "spSkinButton2"};               // Reset brush
  TButton Button4{this, "Button4"};                           // the manual brush on and off
  TSpeedButton SpeedButton1{this, "SpeedButton1"};            // Draw
  TImage Image1{this, "Image1"};                              // Draw's picture
  TLabel Label3{this, "Label3"};                              // home-page link
  TImage Image10{this, "Image10"}, Image11{this, "Image11"};  // script button: hover, normal
  TImage Image6{this, "Image6"}, Image7{this, "Image7"};      // collapse: normal, hover
  TButton Go_Button{this, "Go_Button"};                       // below the client area: holds the focus
  // Covers the panel while collapsed; laid over everything (created last).
  TPanel Panel1{this, "Panel1"};
  TImage Image8{&Panel1, "Image8"};
  // The list opens over the other controls.
  TListBox ListBox1{this, "ListBox1"};
  TTimer Timer1{"Timer1"};  // preview debounce (one shot)
  TTimer Timer2{"Timer2"};  // deferred close

  // --- fields ---
  int CurrentEffect = 0;
  int RenderingEffect = NothingRendering;
  bool PanelDocked = false;
  bool CloseRequested = false;
  bool FirstActivation = true;
  TColor FrameFillColour = clBlack;
  TColor FrameLineColour = clWhite;
  int TextureNumber = -1;
  int TextureStrength = -1;
  // The product's home page (the link under the preview).
  std::string HomePage = std::string("http://") + build_settings::WebHost + "/";
  std::array<std::array<int, 35>, 35> EffectParams{};
  std::array<std::array<int, 35>, 35> DefaultEffectParams{};
  // Slider captions [effect][slot] of the applied language.
  std::vector<std::array<std::string, ParamSlotCount>> EffectParamCaptions;
  // The preview's window on the source.
  TBitmap PreviewBitmap;
  int PreviewZoom = 100;
  // Side of the source window: 20000 div PreviewZoom.
  int PreviewWindowWidth = 200, PreviewWindowHeight = 200;
  int PreviewPanX = 0, PreviewPanY = 0;
  int PreviewDragX = 0, PreviewDragY = 0;
  bool PreviewPanning = false;
  // The collapse: the panel's picture and its bounds before, at its whole
  // size (never one its animation or the window system passed through).
  TBitmap PanelSnapshot;
  TRect PanelRestoreBounds{};

  // EffectPanelLink
  int RenderingEffectNumber() const override { return RenderingEffect; }
  void SetRenderingEffectNumber(int effect) override { RenderingEffect = effect; }
  std::string ChosenEffectName() const override { return Edit1.Text(); }
  TColor FrameFill() const override { return FrameFillColour; }
  TColor FrameLine() const override { return FrameLineColour; }
  void SetFrameColours(TColor fill, TColor line) override {
    FrameFillColour = fill;
    FrameLineColour = line;
  }
  bool AddFrameChosen() const override { return CheckBox1.Checked(); }
  bool AddTextChosen() const override { return CheckBox4.Checked(); }
  void ArmPreview(int milliseconds) override { Timer1.SetInterval(milliseconds); }
  void CentrePreviewWindow() override;
  void CentrePreviewPan() override;
  bool Docked() const override { return PanelDocked; }
  void Collapse() override { Image7Click(); }
  void RaiseUndocked() override;
  void ShowRestored() override;
  void ShowPanelWindow() override { Show(); }
  void SetSlotCaption(int effect, int slot, const std::string& caption) override {
    EffectParamCaptions[effect][slot] = caption;
  }
  void ShowChosenEffectTexts() override;
  void ReactivateIfShown() override;
  // The panel's choices (effect_panel_links.cpp).
  void SetChosenEffect(int effect) override { CurrentEffect = effect; }
  int SlotPosition(int slot) const override { return Slider(slot).Position(); }
  void SetSlotPosition(int slot, int position) override { Slider(slot).SetPosition(position); }
  bool SlotMaxMarked(int slot) const override;
  bool SoftenChosen() const override { return CheckBox2.Checked(); }
  bool TextureChosen() const override { return CheckBox3.Checked(); }
  int TextureStrengthChosen() const override { return ComboBox2.ItemIndex(); }
  bool CustomBrushChosen() const override { return CheckBox5.Checked(); }
  bool DoubleBrushChosen() const override { return CheckBox6.Checked(); }
  TBitmap& PreviewPane() override { return Image2.Picture(); }
  void RefreshPreviewPane() override { Image2.Refresh(); }
  void SetStyleArrow(int style, TBitmap picture) override;
  void ShowStyleArrow(int style) override;
  // The settings file's values (window_settings.cpp).
  void TakeSettings(const Settings& values) override;
  void GiveSettings(Settings& values) const override;

  // EffectPanelDriver (effect_panel_driver.cpp)
  TForm& Window() override { return *this; }
  int ChosenEffect() const override { return CurrentEffect; }
  std::string ChosenEffectText() const override;
  int RowOfEffect(int effect) const override { return EffectRow(effect); }
  void HighlightRow(int row) override;
  void ClickSelectedRow() override { ListBox1Click(); }
  std::optional<int> ShownSlider(int slot) const override;
  void SetSlider(int slot, int value) override;
  void PressDraw() override { SpeedButton1Click(); }
  Finishing FinishingOptions() const override;
  void SetFinishingOptions(const Finishing& options) override;
  void Expand() override;
  bool Collapsed() const override { return Panel1.Visible(); }
  void ResetPreviewWindow() override;
  void PreviewOriginFor(int width) override;

  TTrackBar& Slider(int slot);
  const TTrackBar& Slider(int slot) const;
  TLabel& ValueLabel(int slot);
  const TLabel& ValueLabel(int slot) const;
  TLabel& CaptionLabel(int slot);

  // --- the effect list ---
  void FormCreate();
  void Edit1Change();
  void ListBox1Click();
  void Edit1Click();
  void Image5Click();
  void ListBox1MouseMove(int x, int y);
  void ListBox1MouseLeave();
  void FormMouseMove();
  void ListBox1DrawItem(int index, TCanvas& canvas, const TRect& rect);
  // Sizes the list, the menu bar's room and the buttons to their texts in
  // the language they are in.
  void FitToTexts();
  void FitListToRows();
  // The hints of the panel's own that no text list holds, in the
  // interface language.
  void ShowOwnHints();
  void FormKeyDown(TKey& key, TShiftState shift);
  // Hides the list and the sample pop-up.
  void CloseList();
  // The fields follow the main window's style (readable in each).
  void StyleChanged();

  // --- parameters ---
  void SliderChange(int slot);
  void TBMouseUp();
  void ResetSlot(int slot);  // caption double-click
  void MaxClick(int slot);   // "MAX" on a value label
  void Image4Click();
  void Resetparameters1Click();
  void Loadparameters1Click();
  void Saveparameters1Click();
  // Loads a parameter file as Load parameters does after its dialog; a
  // missing file says "File not found". Used by the command line.
  void LoadParameters(const std::string& path);

  // --- the window ---
  void FormActivate();
  void FormShow();
  void FormClose();
  void FormResize();
  void SpeedButton1Click();
  void Button6Click() { SpeedButton1Click(); }
  void Image7Click();       // collapse
  void Image8MouseEnter();  // restore
  void Image10Click();      // script window
  void Label3Click();
  void OnMove();
  void Timer1Timer();
  // Pan by dragging on the preview, zoom with TrackBar6.
  void Image2MouseDown(int x, int y);
  void Image2MouseMove(int x, int y);
  void Image2MouseUp();
  void TrackBar6Change();
  void TrackBar6Enter();
  void TrackBar6Exit() {}
  void CloseMessage() override;
  void Timer2Timer();
  // Visible slots, their extras and the client width of the chosen effect
  // (the preview applies them each time it runs).
  void ApplyEffectLayout();

  // --- finishing options and brush ---
  void CheckBox2Click();
  void CheckBox3Click();
  void ComboBox2Change();
  void UpDown1Click();
  void UpDown1MouseUp();
  void Button2Click();
  void Button3Click();
  void CheckBox6Click();
  void spSkinButton1Click();
  void spSkinButton2Click();
  // Preview timer: interval + `add`, at most `cap`.
  void ReArmPreview(int add, int cap);
  void SetTextureLabel();
  void CopyPaperTile();

  // --- the manual brush (manual_brush.cpp) ---
  void Button4Click();
  // The circular brush cursor into the screen's cursor slot 2, sized by the
  // palette's brush and the main window's zoom.
  void CreateCursor();

 private:
  // The list's drop-down arrow of a visual style (1..3).
  TImage& StyleArrow(int style);
  bool SizesDiffer() const;
  // The row's effect is refused: the merge while the pictures differ in size.
  bool RowRefused(int row) const;
  bool CharcoalStyle() const;
  TForm16* Popup() const;
  void ShowList();
  void FirstActivationSteps();
  // The source's square at the pan offset, raw, in the preview picture.
  void ShowRawWindow(int side);
  // The window back inside the source, which may have shrunk under it (a
  // crop, a turn, an undo): beyond the source there is only white.
  void KeepPreviewWindowInside();
  // The preview's steps: the window cut from a pane at the pan offset, the
  // raw window stretched into the picture, the rendering shown.
  TBitmap CutPreviewWindow(const TBitmap& pane) const;
  void StretchRawWindow(const TBitmap& crop);
  void ShowRendering(int effect);
  void RenderPreview();
  // One pan step: the clamps, the raw window, the timer postponed.
  void PanStep(int x, int y);
  TBitmap PanelPicture();
  void LayOut();
  void BuildMenu();
  // The client width for an effect: the bar's and the brush buttons' room.
  int WidthFor(int effect) const;
  // The window's size with everything of the chosen effect showing, in
  // its single border.
  TSize WholeSize() const;
  int plainWidth_ = 502;
  // A row as the list draws it, and its font.
  std::string DrawnRowText(int index) const;
  TFont RowFont(int index) const;
  void ChangeBox(int row);

  PanelHost& program_;
  // The effect change moves positions into a new range without storing them.
  bool loadingRanges_ = false;
  // The effect changes begun, so that one begun inside another (its event
  // loop ran a key or click) is seen to have taken over.
  int boxChanges_ = 0;
  // The effect change loads all five sliders before the min/max coupling.
  bool loadingSliders_ = false;
  // A preview is rendering. RenderingEffect cannot tell (effect 0 leaves it
  // 0), and a preview started from inside another would free the bitmaps
  // the running one works on.
  bool previewRunning_ = false;
  // The timer fired while a preview was rendering: a fresh one follows it.
  bool previewWanted_ = false;
  // The zoom slider moves by code without its hint and pan step.
  bool zoomByCode_ = false;
};
