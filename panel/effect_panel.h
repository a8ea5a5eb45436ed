#pragma once
// The effect panel: the effect list, the five parameter sliders with their
// stored values per effect, the finishing options, the preview picture and
// the Draw button that starts the full-size run.
#include <array>
#include <string>
#include <vector>

#include "app/window_links.h"
#include "imaging/render_context.h"
#include "platform/ui/forms.h"

class Program;

// Rows of the effect list: 29 effects under 6 headings.
constexpr int EffectListRows = 35;
bool IsHeadingRow(int row);
// The effect of a row; headings and rows outside the list give 14.
int RowEffect(int row);
int EffectRow(int effect);
// English row texts.
std::string EffectRowText(int row);

class TForm4 : public TForm, public EffectPanelLink {
 public:
  explicit TForm4(Program& program);

  // --- controls ---
  TEdit Edit1{this, "Edit1"};  // the chosen effect's name
  TListBox ListBox1{this, "ListBox1"};
  // The sliders in slot order 0..4 are TrackBar1, 2, 5, 3, 4.
  TLabel Label1{this, "Label1"}, Label2{this, "Label2"}, Label4{this, "Label4"}, Label8{this, "Label8"},
      Label16{this, "Label16"};  // captions
  TTrackBar TrackBar1{this, "TrackBar1"}, TrackBar2{this, "TrackBar2"}, TrackBar5{this, "TrackBar5"},
      TrackBar3{this, "TrackBar3"}, TrackBar4{this, "TrackBar4"};
  TLabel Label5{this, "Label5"}, Label6{this, "Label6"}, Label7{this, "Label7"}, Label9{this, "Label9"},
      Label15{this, "Label15"};  // values ("MAX" on slots 1 and 2)
  TImage Image2{this, "Image2"};  // the 200 x 200 preview
  // The list's drop-down arrow, one picture per visual style at one place.
  TImage Image5{this, "Image5"}, Image3{this, "Image3"}, Image9{this, "Image9"};
  TCheckBox CheckBox1{this, "CheckBox1"};  // add frame
  TButton Button2{this, "Button2"};        // "..." beside add frame: the frames dialog
  TCheckBox CheckBox2{this, "CheckBox2"};  // soften edges
  TCheckBox CheckBox3{this, "CheckBox3"};  // paper texture
  TCheckBox CheckBox4{this, "CheckBox4"};  // add text
  TCheckBox CheckBox5{this, "CheckBox5"};  // custom brush
  TCheckBox CheckBox6{this, "CheckBox6"};  // "X 2"
  TComboBox ComboBox2{this, "ComboBox2"};  // texture strength
  TEdit Edit2{this, "Edit2"};              // texture number
  TUpDown UpDown1{this, "UpDown1"};        // texture 0..9
  TSpeedButton SpeedButton1{this, "SpeedButton1"};  // Draw
  TButton Go_Button{this, "Go_Button"};             // below the client area: holds the focus
  TPanel Panel1{this, "Panel1"};                    // cover of the collapsed panel
  TTimer Timer1{"Timer1"};                          // preview debounce (one shot)
  TTimer Timer2{"Timer2"};                          // deferred close

  // --- fields ---
  int CurrentEffect = 0;
  int RenderingEffect = 0;
  bool PanelDocked = false;
  bool CloseRequested = false;
  bool FirstActivation = true;
  TColor FrameFillColour = clBlack;
  TColor FrameLineColour = clWhite;
  int TextureNumber = -1;
  int TextureStrength = -1;
  std::array<std::array<int, 35>, 35> EffectParams{};
  std::array<std::array<int, 35>, 35> DefaultEffectParams{};
  // Slider captions [effect][slot] of the applied language.
  std::vector<std::array<std::string, ParamSlotCount>> EffectParamCaptions;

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
  bool Docked() const override { return PanelDocked; }
  void Collapse() override { Image7Click(); }
  void RaiseUndocked() override;
  void ShowRestored() override;
  void ShowPanelWindow() override { Show(); }

  TTrackBar& Slider(int slot);
  TLabel& ValueLabel(int slot);
  TLabel& CaptionLabel(int slot);

  // --- handlers ---
  void FormCreate();
  void Edit1Change();
  void ListBox1Click();
  void SliderChange(int slot);
  void Resetparameters1Click();
  void SpeedButton1Click();
  void Image7Click();
  void Button2Click();
  void Image8MouseEnter();
  void Timer1Timer();
  void CloseMessage() override;
  void Timer2Timer();

 private:
  Program& program_;
  // The effect change moves positions into a new range without storing them.
  bool loadingRanges_ = false;
};
