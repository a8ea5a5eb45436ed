/*
 * Draws a caption straight onto the result picture and keeps the pixels beneath it, so that it can
 * be moved, restyled or taken off again. Changes of text, style or position lead to Edit1Change,
 * which adjusts the scroll bars, puts the kept pixels back, keeps those at the new place and
 * draws. The bars hold the position; presets, number boxes and dragging work by moving them.
 * TextDrawn says whether a provisional caption is on the picture: OK clears it to leave the
 * caption there, while closing with it set erases the caption.
 */
#include "panel/text_dialog.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "panel/frames_dialog.h"
#include "platform/core/arith.h"
#include "platform/graphics/text_direction.h"

namespace {

constexpr TColor DialogGrey = 0xE0E0E0;

// The caption with a space after it, room for an italic overhang. A caption
// read right to left ends on the left, so its space goes before it, where it
// lies on the right as it does after any other caption.
std::string Padded(const std::string& text) { return TextRightToLeft(text) ? " " + text : text + " "; }

}  // namespace

// The font the caption is written in on the doubled picture.
TFont DoubledFont(const TFont& font) {
  TFont big = font;
  big.Orientation = 0;
  // A Height other than 0 decides, whatever its sign (-11 becomes -22); at 0 the Size is doubled
  // instead, 12 to 24.
  if (big.Height != 0)
    big.Height *= 2;
  else
    big.Size *= 2;
  return big;
}

TSize CaptionExtent(TCanvas& canvas, const std::string& text) {
  // Measured as written, at twice the size: letters laid out at 1x round
  // their advances otherwise, and a long caption ends pixels away.
  const TFont font = canvas.Font;
  canvas.Font = DoubledFont(font);
  TSize twice;
  try {
    twice = canvas.TextExtent(text);
  } catch (...) {
    canvas.Font = font;
    throw;
  }
  canvas.Font = font;
  // Rounds up, 101 to 51, so the caption is not measured short. The sum is in 64 bits because
  // INT_MAX + 1 would overflow.
  const auto half = [](int n) { return static_cast<int>(std::min<int64_t>((int64_t{n} + 1) / 2, CaptionFarthest)); };
  return {half(twice.cx), half(twice.cy)};
}

// Smooths the letters by drawing them at twice the size over an enlarged copy of the background
// and averaging each 2 x 2 block back to one pixel. Only pixels inside the clipped box are written
// to `canvas`.
void WriteAntiAlias(TCanvas& canvas, int x, int y, const std::string& text) {
  const TSize extent = CaptionExtent(canvas, text);
  // Only the part of the box on the picture is worked: a long caption
  // reaches far beyond it, and its letters lie the same at any whole shift.
  const TBitmap& target = canvas.Bitmap();
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t{x} + extent.cx + 10, target.Width());
  const int64_t bottom = std::min<int64_t>(int64_t{y} + extent.cy, target.Height());
  if (right <= left || bottom <= top) return;
  const int w = static_cast<int>(right - left), h = static_cast<int>(bottom - top);
  const TRect onCanvas = Bounds(static_cast<int>(left), static_cast<int>(top), w, h);
  TBitmap small(w, h);
  small.Canvas().CopyRect(Rect(0, 0, w, h), canvas, onCanvas);
  TBitmap big(2 * w, 2 * h);
  big.Canvas().StretchDraw(Rect(0, 0, 2 * w, 2 * h), small);
  TCanvas& b = big.Canvas();
  b.Brush.Style = bsClear;
  b.Font = DoubledFont(canvas.Font);
  const auto doubled = [](int64_t at) { return static_cast<int>(std::clamp<int64_t>(at, INT_MIN, INT_MAX)); };
  // Positions are doubled and count from the clipped corner: with x = -30 and `left` = 0 the text
  // starts at -62, which is 60 for the part cut off and 2 that set it one picture pixel to the
  // left.
  b.TextOut(doubled(-2 - 2 * (left - x)), doubled(-2 * (top - y)), text);
  for (int row = 0; row < h; ++row) {
    const uint8_t* upper = big.ScanLine(2 * row);
    const uint8_t* lower = big.ScanLine(2 * row + 1);
    uint8_t* out = small.ScanLine(row);
    for (int i = 0; i < w * 3; ++i) {
      // Rows hold three bytes a pixel. Byte 7 of the small row is channel 1 of pixel 2 and takes
      // bytes 13 and 16 of both doubled rows, the same channel of pixels 4 and 5.
      const int column = (i / 3) * 6 + i % 3;
      out[i] = static_cast<uint8_t>((upper[column] + upper[column + 3] + lower[column] + lower[column + 3]) >> 2);
    }
  }
  canvas.CopyRect(onCanvas, small.Canvas(), Rect(0, 0, w, h));
}

TForm9::TForm9(PanelHost& program) : TForm("Form9"), program_(program) {
  SetCaption("Add text");
  SetBorderStyle(bsDialog);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(433);
  SetClientHeight(214);
  SetColor(DialogGrey);
  DoubleBuffered = true;
  ShowInTaskbar = false;

  Label1.SetCaption("Enter text ");
  Label1.SetBounds(12, 10, 100, 16);
  Edit1.SetBounds(12, 28, 408, 25);
  TFont boxFont = Edit1.Font();
  boxFont.Name = "Tahoma";
  boxFont.Height = -15;
  boxFont.Color = clBlack;
  Edit1.SetFont(boxFont);
  Edit1.SetColor(clWhite);
  Edit1.SetText("Artimorphica");
  Edit1.OnChange = [this] { Edit1Change(); };

  BitBtn1.SetCaption("Font ");
  BitBtn1.SetBounds(12, 62, 104, 27);
  BitBtn1.OnClick = [this] { BitBtn1Click(); };
  BitBtn2.SetCaption("Color ");
  BitBtn2.SetBounds(120, 62, 90, 27);
  BitBtn2.OnClick = [this] { BitBtn2Click(); };
  ComboBox1.SetBounds(214, 65, 210, 21);
  ComboBox1.Style = csDropDownList;
  ComboBox1.SetItems({"User defined position", "Top left", "Top middle", "Top right", "Middle left", "Center",
                      "Middle right", "Bottom left", "Bottom middle", "Bottom right"});
  ComboBox1.SetItemIndex(9);
  ComboBox1.OnChange = [this] { ComboBox1Change(); };
  CheckBox1.SetCaption("Add shadow to text");
  CheckBox1.SetBounds(12, 98, 250, 17);
  CheckBox1.SetChecked(true);
  CheckBox1.OnClick = [this] { Edit1Change(); };

  struct Row {
    TLabel& label;
    const char* caption;
    TEdit& box;
    TScrollBar& bar;
    int& remembered;
    int top;
  };
  for (const Row& r :
       {Row{Label2, "x =", Edit2, ScrollBar1, TextUserX, 126}, Row{Label3, "y =", Edit3, ScrollBar2, TextUserY, 152}}) {
    r.label.SetCaption(r.caption);
    r.label.SetBounds(12, r.top + 3, 24, 16);
    r.box.SetBounds(40, r.top, 161, 21);
    r.box.SetText("0");
    r.bar.SetBounds(214, r.top + 2, 184, 17);
    r.bar.SetRange(0, 0);
    TEdit& box = r.box;
    TScrollBar& bar = r.bar;
    int& remembered = r.remembered;
    r.bar.OnChange = [this, &bar, &box, &remembered] { ScrollBarChange(bar, box, remembered); };
    r.bar.OnMouseEnter = [this] { UserDefinedPosition(); };
    r.box.OnChange = [this, &box, &bar] { PositionBoxChange(box, bar); };
    r.box.OnEnter = [this] { UserDefinedPosition(); };
  }

  Button1.SetCaption("OK");
  Button1.SetBounds(12, 180, 200, 28);
  Button1.OnClick = [this] { Button1Click(); };
  Button3.SetCaption("Cancel");
  Button3.SetBounds(220, 180, 200, 28);
  Button3.OnClick = [this] { Close(); };
  Button2.SetCaption("Cancel");
  Button2.SetBounds(220, 180, 200, 28);
  Button2.Hide();
  Button2.OnClick = [this] { Close(); };

  FontDialog1.Font.Name = "Tahoma";
  FontDialog1.Font.Height = -11;
  RegisterComponents({&FontDialog1, &ColorDialog1});

  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnClose = [this](TCloseAction&) { Closing(); };
  // Closing can run twice for one closing of the form, through OnClose and OnHide; the second call
  // finds TextDrawn false and erases nothing.
  OnHide = [this] { Closing(); };

  // The result pane drags the caption through these.
  if (MainWindowLink* main = program_.MainWindowIfBuilt()) {
    CaptionDragHooks& drag = main->CaptionDragging();
    drag.Box = [this] { return CaptionBox(); };
    drag.BeginDrag = [this] { UserDefinedPosition(); };
    // A bar that moves redraws the caption through ScrollBarChange, so the drag needs no drawing
    // of its own.
    drag.MoveTo = [this](int left, int top) {
      ScrollBar1.SetPosition(left);
      ScrollBar2.SetPosition(top);
    };
  }
}

TCanvas& TForm9::ResultCanvas() { return program_.MainWindow().EditableResult().Canvas(); }

void TForm9::FormShow() {
  program_.App.CentreOnMainForm(*this);
  program_.MainWindow().SetCaptionKeys(false);
  SetFormStyle(fsStayOnTop);
  // The focus lands in the caption box with its text selected, as in any
  // edit box the keyboard reaches: what the user types replaces the
  // caption instead of going in before it.
  SetActiveControl(&Edit1);
  Edit1.SelectAll();
}

// With a caption already on the picture this only redraws it. Otherwise it sets the bars for the
// current picture first; while TextDrawn is false, the changes they fire draw nothing.
void TForm9::FormActivate() {
  MainWindowLink& main = program_.MainWindow();
  TCanvas& canvas = ResultCanvas();
  // A -1 in TextColour, TextPreset or TextSize falls back to white, bottom right and size 12.
  const TColor colour = TextColour == -1 ? clWhite : static_cast<TColor>(TextColour);
  FontDialog1.Font.Color = colour;
  ColorDialog1.Color = colour;
  canvas.Font.Color = colour;
  ComboBox1.SetItemIndex(TextPreset == -1 ? 9 : TextPreset);
  FontDialog1.Font.Size = TextSize == -1 ? 12 : TextSize;
  FontDialog1.Font.Height = 0;
  if (TextDrawn) {
    Edit1Change();
    return;
  }
  SetBarMinimums();
  const TSize result = main.ResultSize();
  ScrollBar1.SetRange(ScrollBar1.Min(), std::max(result.cx, 0));
  ScrollBar2.SetRange(ScrollBar2.Min(), std::max(result.cy, 0));
  if (ComboBox1.ItemIndex() == 0) {
    if (TextUserX >= 0) ScrollBar1.SetPosition(TextUserX);
    if (TextUserY >= 0) ScrollBar2.SetPosition(TextUserY);
  }
  // Comes before TextDrawn is set: the Edit1Change below erases first, and without fresh pixels it
  // could paste those of an earlier picture.
  KeepPixelsUnderCaption();
  TextDrawn = true;
  Edit2.SetText(std::to_string(ScrollBar1.Position()));
  Edit3.SetText(std::to_string(ScrollBar2.Position()));
  TextDialogReady = true;
  Edit1Change();
}

// The minimum lies one and a half extents before the edge, so a caption 200 wide can go to -300,
// wholly off the picture. The maximum is raised where needed to keep it from falling below the
// minimum.
void TForm9::SetBarMinimums() {
  const TSize text = CaptionExtent(ResultCanvas(), Edit1.Text());
  // In 64 bits: a caption's measure times 150 leaves the int range.
  const int left = static_cast<int>(int64_t{text.cx} * -150 / 100),
            top = static_cast<int>(int64_t{text.cy} * -150 / 100);
  ScrollBar1.SetRange(left, std::max(ScrollBar1.Max(), left));
  ScrollBar2.SetRange(top, std::max(ScrollBar2.Max(), top));
}

void TForm9::Edit1Change() {
  // Before the first activation nothing is drawn; with no caption on the
  // picture (the activation is still placing the bars) there is nothing
  // to move, and TextBacking may belong to an earlier picture.
  if (!TextDialogReady || !TextDrawn || redrawing_) return;
  // SetPos moves the bars, and their OnChange calls this method again; the flag ends that inner
  // call, and Done clears it even when drawing throws.
  redrawing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{redrawing_};
  TFont& font = ResultCanvas().Font;
  font.Color = FontDialog1.Font.Color;
  font.Size = FontDialog1.Font.Size;
  font.Height = FontDialog1.Font.Height;
  font.Style = FontDialog1.Font.Style;
  // The order matters. The canvas font is set by now because measuring uses it; SetPos needs the
  // new range; EraseText goes by BackingLeft and BackingTop, so the moved bars do not mislead it;
  // WriteText then keeps pixels free of the old caption.
  SetBarMinimums();
  SetPos();
  EraseText();
  WriteText();
}

void TForm9::SetPos() {
  const int preset = ComboBox1.ItemIndex();
  if (preset < 1 || preset > 9) return;
  MainWindowLink& main = program_.MainWindow();
  TCanvas& canvas = ResultCanvas();
  const std::string& text = Edit1.Text();
  const TSize extent = CaptionExtent(canvas, text);
  const int tw = extent.cx, th = extent.cy;
  const int twRight = canvas.Font.Style == fsItalic ? CaptionExtent(canvas, Padded(text)).cx : tw;
  const TSize result = main.ResultSize(), source = main.SourceSize();
  const int w = result.cx, h = result.cy;
  const EffectPanelLink* panel = program_.EffectPanel();
  const bool framed = panel && panel->AddFrameChosen();
  // The frame's width on one side: a result 500 wide around a source of 400 gives 50, and the left
  // preset then counts from the picture inside it.
  const int ix = framed ? (w - source.cx) / 2 : 0, iy = framed ? (h - source.cy) / 2 : 0;
  // Left, middle and right: in an unframed result 400 wide, an upright caption of 100 goes to 3,
  // 150 or 297.
  const int xs[] = {ix + 3, (w - tw) / 2, w - (ix + 3) - twRight};
  const int ys[] = {iy + 3, (h - th) / 2, h - iy + 3 - th};
  // Presets run in rows of three: 6, "Middle right", gives column 5 % 3 = 2 and row 5 / 3 = 1.
  ScrollBar1.SetPosition(xs[(preset - 1) % 3]);
  ScrollBar2.SetPosition(ys[(preset - 1) / 3]);
}

void TForm9::EraseText() {
  if (!TextDrawn) return;
  ResultCanvas().CopyRect(Bounds(BackingLeft, BackingTop, TextBacking.Width(), TextBacking.Height()),
                          TextBacking.Canvas(), Rect(0, 0, TextBacking.Width(), TextBacking.Height()));
}

// Call only while no caption is on the picture, or the old letters are kept as background. It also
// fixes TextLeft and TextTop, where DrawCaption writes.
void TForm9::KeepPixelsUnderCaption() {
  TCanvas& canvas = ResultCanvas();
  const TSize extent = CaptionExtent(canvas, Padded(Edit1.Text()));
  TextLeft = ScrollBar1.Position() - 1;
  TextTop = ScrollBar2.Position() - 5;
  // The part of the caption's box on the picture: all that drawing it can
  // change, where the whole box of a long caption would be far larger.
  const TBitmap& picture = canvas.Bitmap();
  const int64_t left = std::max(TextLeft, 0), top = std::max(TextTop, 0);
  // The slack covers the shadow and the extra width WriteAntiAlias takes: the shadow's box ends 11
  // pixels beyond the extent, well inside 50.
  const int64_t right = std::min<int64_t>(int64_t{TextLeft} + extent.cx + 50, picture.Width());
  const int64_t bottom = std::min<int64_t>(int64_t{TextTop} + extent.cy + 20, picture.Height());
  BackingLeft = static_cast<int>(left);
  BackingTop = static_cast<int>(top);
  const int w = static_cast<int>(std::max<int64_t>(right - left, 0)),
            h = static_cast<int>(std::max<int64_t>(bottom - top, 0));
  TextBacking.SetSize(w, h);
  TextBacking.Canvas().CopyRect(Rect(0, 0, w, h), canvas, Bounds(BackingLeft, BackingTop, w, h));
}

void TForm9::WriteText() {
  KeepPixelsUnderCaption();
  DrawCaption();
  program_.MainWindow().ResultDrawn();
}

void TForm9::DrawCaption() {
  TCanvas& canvas = ResultCanvas();
  const std::string t = Padded(Edit1.Text());
  if (CheckBox1.Checked()) {
    canvas.Font.Color = clBlack;
    WriteAntiAlias(canvas, TextLeft + 1, TextTop + 1, t);
    canvas.Font.Color = FontDialog1.Font.Color;
  }
  WriteAntiAlias(canvas, TextLeft, TextTop, t);
}

void TForm9::Button1Click() {
  MainWindowLink& main = program_.MainWindow();
  ResultCanvas().Font = FontDialog1.Font;
  // Taken off and drawn again with the final font: drawing over the shown caption would blend its
  // soft edges twice.
  EraseText();
  DrawCaption();
  main.ResultDrawn();
  // Must be false before Close, since Closing erases a caption that is still marked as drawn.
  TextDrawn = false;
  main.RecordSnapshot(2);
  Close();
}

void TForm9::Closing() {
  if (TextDrawn) {
    EraseText();
    program_.MainWindow().ResultDrawn();
  }
  TextDrawn = false;
  program_.MainWindow().SetCaptionKeys(true);
}

void TForm9::ScrollBarChange(TScrollBar& bar, TEdit& box, int& remembered) {
  box.SetText(std::to_string(bar.Position()));
  remembered = bar.Position();
  if (Visible()) Edit1Change();
}

void TForm9::PositionBoxChange(TEdit& box, TScrollBar& bar) {
  const std::string& text = box.Text();
  // An emptied box waits for the number being typed; the caption stays.
  if (text.empty()) return;
  int value = 0;
  // A typed number must lie between 0 and the bar's maximum. With a maximum of 640, typing 700
  // puts the bar's present number back in the box.
  if (TForm5::IsNumber(text) && TryStrToInt(text, value) && value >= 0 && value <= bar.Max()) {
    bar.SetPosition(value);
    return;
  }
  box.SetText(std::to_string(bar.Position()));
}

void TForm9::UserDefinedPosition() {
  ComboBox1.SetItemIndex(0);
  TextPreset = 0;
}

void TForm9::ComboBox1Change() {
  TextPreset = ComboBox1.ItemIndex();
  SetPos();
}

void TForm9::BitBtn1Click() {
  TApplication& app = program_.App;
  const bool chosen = app.WithTopMostsLowered([&] { return FontDialog1.Execute(*app.GetServices().Dialogs); });
  if (chosen) ResultCanvas().Font = FontDialog1.Font;
  // Runs after a cancel too. The font dialog carries a colour of its own, so ColorDialog1 and
  // TextColour are brought in line with it.
  ColorDialog1.Color = FontDialog1.Font.Color;
  TextColour = static_cast<int>(FontDialog1.Font.Color);
  TextSize = FontDialog1.Font.Size;
  Edit1Change();
}

void TForm9::BitBtn2Click() {
  TApplication& app = program_.App;
  if (!app.WithTopMostsLowered([&] { return ColorDialog1.Execute(*app.GetServices().Dialogs); })) return;
  // Edit1Change and DrawCaption take the colour from FontDialog1; set on the canvas alone it would
  // be lost at the next redraw.
  FontDialog1.Font.Color = ColorDialog1.Color;
  ResultCanvas().Font.Color = ColorDialog1.Color;
  TextColour = static_cast<int>(ColorDialog1.Color);
  Edit1Change();
}

void TForm9::ResetPositions() {
  const TSize result = program_.MainWindow().ResultSize();
  ScrollBar1.SetRange(ScrollBar1.Min(), std::max(result.cx, ScrollBar1.Min()));
  ScrollBar2.SetRange(ScrollBar2.Min(), std::max(result.cy, ScrollBar2.Min()));
  ScrollBar1.SetPosition(0);
  ScrollBar2.SetPosition(0);
}

std::optional<TRect> TForm9::CaptionBox() {
  if (!Visible()) return std::nullopt;
  const TSize text = CaptionExtent(ResultCanvas(), Edit1.Text());
  // The plain measure in pixels of the result picture, without the padding and slack used for
  // drawing.
  return Rect(TextLeft, TextTop, TextLeft + text.cx, TextTop + text.cy);
}
