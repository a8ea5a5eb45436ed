#pragma once
// The text dialog: a one-line caption on the result picture, with its font,
// colour, shadow and place (nine presets, the position bars, or dragged on
// the result pane). While the dialog shows, the caption lies on the result
// picture itself and the pixels under it wait in TextBacking, so each
// change erases and redraws only the caption's box.
#include <optional>
#include <string>

#include "panel/panel_host.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/forms.h"

// A caption's measure is held at this, farther than any picture reaches,
// so that the arithmetic on it (the bars' reach, the doubled drawing) stays
// within an int.
constexpr int CaptionFarthest = 1 << 29;

// The size of `text` in the canvas's font as WriteAntiAlias writes it: laid
// out at twice the size and halved, rounding up. The dialog measures its
// caption by it, so that the presets place the text that is drawn.
TSize CaptionExtent(TCanvas& canvas, const std::string& text);

// Writes `text` in the canvas's font with the top-left of its box at
// (x, y), smoothed: drawn at twice the size over the doubled background and
// averaged back. The box rewritten is the text's extent (CaptionExtent)
// plus 10 pixels wide, as far as it lies on the canvas.
void WriteAntiAlias(TCanvas& canvas, int x, int y, const std::string& text);

// Form 9: the text dialog.
class TForm9 : public TForm, public TextDialogLink {
 public:
  explicit TForm9(PanelHost& program);

  // TextDialogLink (the settings in window_settings.cpp)
  void AddCaptionToResult() override {
    FormActivate();
    Button1Click();
  }
  void TakeSettings(const Settings& values) override;
  void GiveSettings(Settings& values) const override;

  // --- controls ---
  TLabel Label1{this, "Label1"};  // "Enter text "
  TEdit Edit1{this, "Edit1"};
  TButton BitBtn1{this, "BitBtn1"};        // "Font "
  TButton BitBtn2{this, "BitBtn2"};        // "Color "
  TComboBox ComboBox1{this, "ComboBox1"};  // position preset 0..9
  TCheckBox CheckBox1{this, "CheckBox1"};  // "Add shadow to text"
  TLabel Label2{this, "Label2"};           // "x ="
  TEdit Edit2{this, "Edit2"};
  TScrollBar ScrollBar1{this, "ScrollBar1"};
  TLabel Label3{this, "Label3"};  // "y ="
  TEdit Edit3{this, "Edit3"};
  TScrollBar ScrollBar2{this, "ScrollBar2"};
  TButton Button1{this, "Button1"};  // "OK"
  TButton Button3{this, "Button3"};  // "Cancel"
  TButton Button2{this, "Button2"};  // a second "Cancel", never shown
  TFontDialog FontDialog1{"FontDialog1"};
  TColorDialog ColorDialog1{"ColorDialog1"};

  // --- fields ---
  // The result pixels under the drawn caption's box, as far as it lies on
  // the picture, from (BackingLeft, BackingTop).
  TBitmap TextBacking;
  int BackingLeft = 0, BackingTop = 0;
  bool TextDrawn = false;
  bool TextDialogReady = false;
  int TextLeft = 0, TextTop = 0;
  // Remembered values, -1 for none.
  int TextColour = -1, TextPreset = -1, TextSize = -1, TextUserX = -1, TextUserY = -1;

  // --- handlers ---
  void FormShow();
  void FormActivate();
  // OK: the caption drawn for good, one result history entry, closed.
  void Button1Click();
  // The redraw every change of text, font, colour, shadow or position runs.
  void Edit1Change();
  void SetPos();
  void WriteText();
  void EraseText();
  void BitBtn1Click();
  void BitBtn2Click();
  void ComboBox1Change();
  void ResetPositions() override;
  // The caption's box on the result picture while the dialog shows.
  std::optional<TRect> CaptionBox();

 private:
  TCanvas& ResultCanvas();
  void SetBarMinimums();
  void ScrollBarChange(TScrollBar& bar, TEdit& box, int& remembered);
  void PositionBoxChange(TEdit& box, TScrollBar& bar);
  void UserDefinedPosition();
  void DrawCaption();
  // Sets TextLeft and TextTop from the bars and keeps the pixels under the
  // caption's box in TextBacking.
  void KeepPixelsUnderCaption();
  // Takes the caption off and gives the main window its keys back.
  void Closing();
  PanelHost& program_;
  bool redrawing_ = false;
};
