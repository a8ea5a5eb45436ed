// The script window's grid: its lines, the pop-up menu that writes them,
// the cell click that loads a line into the effect panel, and script files.
#include "automation/script_window.h"

#include <algorithm>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

namespace {

// The grid's last row that "Add current effect" moves down from.
constexpr int LastMovingRow = 49;
// Also the grid's top edge: the grid gets 497 - 26 = 471 pixels of height and so ends at 497, five
// above the run button at 502.
constexpr int MenuBarHeight = 26;
const char* const kScriptFilter = "Artimorphica script file|*.ams";

// Turns a menu caption into the text shown in the grid: a single '&' is dropped and a doubled one
// becomes one, so "&Store" gives "Store" and "A && B" gives "A & B".
std::string WithoutAccelerator(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // The ++i steps onto the second '&' and so consumes the pair at once; otherwise that '&'
      // would be read as the start of another pair. A lone '&' at the end of the caption is
      // dropped.
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += caption[++i];
      continue;
    }
    out += caption[i];
  }
  return out;
}

// Runs `undo` when the scope ends, however it ends.
template <class F>
struct Finally {
  F undo;
  // Runs during stack unwinding too. A destructor is noexcept by default, so an `undo` that throws
  // would end the program. A copy of the object would run `undo` a second time.
  ~Finally() { undo(); }
};
// Lets `Finally guard{lambda}` deduce F: the struct is an aggregate with no constructor to deduce
// it from, which needs this guide before C++20.
template <class F>
Finally(F) -> Finally<F>;

}  // namespace

// Sets the fixed layout and wires the events; the header captions and column widths wait for
// FormCreate. The handlers capture `this`, so the form must stay at one address for as long as
// they can be called.
TForm14::TForm14(AutomationHost& program) : TForm("Form14"), program_(program) {
  SetCaption("Script");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(473);
  SetClientHeight(533);
  KeyPreview = true;
  // Blending is switched on at full opacity from the start, so the runner has to change just the
  // value: 1 while a script runs, 255 when it ends.
  SetAlphaBlend(true);
  SetAlphaBlendValue(255);
  BuildMenus();
  TFont font;
  font.Name = "Tahoma";
  font.Height = 11;
  StringGrid1.SetFont(font);
  StringGrid1.SetBounds(0, MenuBarHeight, 473, 497 - MenuBarHeight);
  StringGrid1.SetColCount(ScriptColumns);
  StringGrid1.SetRowCount(ScriptInitialRows);
  // Row 0 is the header; steps start at row 1, where the runner's loops start too.
  StringGrid1.FixedRows = 1;
  StringGrid1.DefaultRowHeight = 19;
  StringGrid1.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { StringGrid1MouseUp(b, s, x, y); };
  SpeedButton1.SetBounds(8, 502, 457, 27);
  SpeedButton1.SetCaption("Run script");
  SpeedButton1.SetCursor(crHandPoint);
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  for (FileDialogOptions* dialog : {&OpenDialog1, &SaveDialog1}) {
    dialog->Filter = kScriptFilter;
    dialog->DefaultExt = "ams";
  }
  // The click guard runs from the start.
  Timer1.SetInterval(1000);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  // Zero keeps this timer idle. SpeedButton1Click sets it to 1000 to start a run, and Timer2Timer
  // sets it back to zero so that one click gives one run.
  Timer2.SetInterval(0);
  Timer2.SetOnTimer([this] { Timer2Timer(); });
  OnCreate = [this] { FormCreate(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
  OnMoved = [this] { OnMove(); };
  // The window keeps the focus while the user works in it: the main
  // window's command keys (R, Ctrl+Z, F12, ...) act from it too.
  OnKeyDown = [this](TKey& key, TShiftState shift) {
    // Zeroing the key marks it as used, so a command taken by the main window does not also act on
    // the grid.
    if (program_.MainWindow().PassShortCut(key, shift)) key = 0;
  };
  OnKeyPress = [this](char& key) { FormKeyPress(key); };
  RegisterComponents({&PopupMenu1});
}

// The names given here are also lookup keys: the two resize handlers find their items by name, so
// a renamed item must be renamed there as well.
void TForm14::BuildMenus() {
  MainMenu1.Items.Add("Newscript1", "New script").OnClick = [this] { Newscript1Click(); };
  MainMenu1.Items.Add("Loadscript1", "Load script").OnClick = [this] { Loadscript1Click(); };
  MainMenu1.Items.Add("Savescript1", "Save script").OnClick = [this] { Savescript1Click(); };
  TMenuItem& items = PopupMenu1.Items;
  items.Add("Addcurrenteffect1", "Add current effect").OnClick = [this] { Addcurrenteffect1Click(); };
  const std::pair<const char*, const char*> plain[] = {
      {"Storeleftpanelimage1", "Store left image"},
      {"Storerightpanelimage1", "Store right image"},
      {"Retrievestoredimagetoleftpanel1", "Retrieve stored image to left"},
      {"Retrievestoredimagetorightpanel1", "Retrieve stored image to right"},
      {"Swapleftandrightimages1", "Swap left and right images"},
      {"Restoresourceimage1", "Restore source image"}};
  // Runs in step with `plain`: entry i holds the code for item i, so "Store left image" at 0 gets
  // StoreLeft. Nothing checks the pairing; add or reorder entries in both arrays together.
  const int plainCodes[] = {StoreLeft, StoreRight, RetrieveLeft, RetrieveRight, SwapPictures, RestoreSource};
  for (size_t i = 0; i < std::size(plain); ++i) {
    TMenuItem& item = items.Add(plain[i].first, plain[i].second);
    const int code = plainCodes[i];
    // `item` is captured by reference, so the caption is read at the click and the item must keep
    // its address while the menu lives. `code` is copied because the local ends with each pass of
    // the loop.
    item.OnClick = [this, &item, code] { CommandLineClick(item, code); };
  }
  items.Add("Resizesourceimage1", "Resize left image").OnClick = [this] { Resizesourceimage1Click(); };
  items.Add("Resizerightpanelimage1", "Resize right image").OnClick = [this] { Resizerightpanelimage1Click(); };
  TMenuItem& contrast = items.Add("Automaticcontrast1", "Automatic contrast and sharpening");
  contrast.OnClick = [this, &contrast] { CommandLineClick(contrast, AutoContrast); };
  TMenuItem& invert = items.Add("Invertcolors1", "Invert colors");
  invert.OnClick = [this, &invert] { CommandLineClick(invert, InvertColours); };
  items.AddSeparator();
  items.Add("Deleteline1", "Delete line").OnClick = [this] { Deleteline1Click(); };
  items.Add("Insertline1", "Insert line").OnClick = [this] { Insertline1Click(); };
  MainMenu1.SetAlign(alTop);
  MainMenu1.SetHeight(MenuBarHeight);
  MainMenu1.ItemsChanged();
}

// Fills the header row and sizes the columns from the width of "A" in the grid's font. If that is
// 7 pixels, the action column is 280 wide and the five value columns 28 each.
void TForm14::FormCreate() {
  StringGrid1.SetCell(0, 0, "Action");
  for (int c = 1; c <= 5; ++c) StringGrid1.SetCell(c, 0, std::to_string(c));
  // The bitmap is there just for its canvas, which measures text without anything being drawn on
  // screen.
  TBitmap scratch(1, 1);
  scratch.Canvas().Font = StringGrid1.Font();
  const int a = scratch.Canvas().TextWidth("A");
  StringGrid1.SetColWidth(0, 40 * a);
  for (int c = 1; c <= 5; ++c) StringGrid1.SetColWidth(c, 4 * a);
  StringGrid1.SetColWidth(ScriptCodeColumn, -1);
}

int TForm14::getitemnumber(int cmd) const {
  if (EffectPanelDriver* panel = program_.PanelDriver()) return panel->RowOfEffect(cmd);
  return 0;
}

// Replaces the whole line, empty values included, so nothing of an earlier step is left beside the
// new code. Values 0 to 4 go to columns 1 to 5.
void TForm14::WriteLine(int row, const std::string& text, const std::array<std::string, 5>& values, int code) {
  StringGrid1.SetCell(0, row, text);
  for (int c = 1; c <= 5; ++c) StringGrid1.SetCell(c, row, values[c - 1]);
  StringGrid1.SetCell(ScriptCodeColumn, row, std::to_string(code));
}

// The empty `{}` clears the five value cells. The selection stays on the line, so a second command
// replaces the first unless the user moves on.
void TForm14::CommandLineClick(TMenuItem& item, int code) {
  WriteLine(StringGrid1.Row(), WithoutAccelerator(item.Caption()), {}, code);
}

void TForm14::Addcurrenteffect1Click() {
  EffectPanelDriver* panel = program_.PanelDriver();
  if (!panel) return;
  // A slot for which the panel reports no slider stays empty, and RunStep passes over empty cells
  // instead of setting that slider to 0.
  std::array<std::string, 5> values;
  for (int slot = 0; slot < 5; ++slot)
    if (std::optional<int> value = panel->ShownSlider(slot)) values[slot] = std::to_string(*value);
  const int row = StringGrid1.Row();
  WriteLine(row, panel->ChosenEffectText(), values, panel->ChosenEffect());
  // Moves on so that repeated adds fill successive lines. From row 49 on the selection stays put,
  // and another add replaces that line.
  if (row < LastMovingRow) StringGrid1.SetRow(row + 1);
}

// Asks for width, then height, both preset from the source picture whichever side is to be
// resized. Cancelling either question leaves the grid untouched.
void TForm14::ResizeLine(TMenuItem& item, int code) {
  TApplication& app = program_.App;
  DialogService& dialogs = *app.GetServices().Dialogs;
  const TSize source = program_.MainWindow().SourceSize();
  const std::string title = Tr("Resize image");
  const std::optional<std::string> x = dialogs.InputQuery(title, "x = ", std::to_string(source.cx));
  if (!x) return;
  const std::optional<std::string> y = dialogs.InputQuery(title, "y = ", std::to_string(source.cy));
  if (!y) return;
  // Text that is not a number throws here, before anything is written to the grid.
  const int w = StrToInt(*x), h = StrToInt(*y);
  if (w <= 0 || h <= 0) return;
  // A line the runner would refuse is not written.
  if (w > MaxPictureColumns || h > MaxPictureRows) {
    app.ShowMessage(Tr("A picture can be at most {1} pixels wide and {2} pixels high; {3} x {4} was not written.",
                       {std::to_string(MaxPictureColumns), std::to_string(MaxPictureRows), *x, *y}));
    return;
  }
  // The sizes go to columns 1 and 2, where RunPictureCommand reads them as width and height.
  WriteLine(StringGrid1.Row(), WithoutAccelerator(item.Caption()), {*x, *y, "", "", ""}, code);
}

void TForm14::Resizesourceimage1Click() { ResizeLine(*PopupMenu1.Items.Find("Resizesourceimage1"), ResizeLeft); }
void TForm14::Resizerightpanelimage1Click() {
  ResizeLine(*PopupMenu1.Items.Find("Resizerightpanelimage1"), ResizeRight);
}

// Adds a row at the end, moves the lines from the selected one down by one and blanks the selected
// line. With 50 rows and row 3 selected, the count becomes 51, rows 49 to 3 move to 50 to 4, and
// row 3 is emptied.
void TForm14::Insertline1Click() {
  // Beyond this the file could not be loaded again.
  if (StringGrid1.RowCount() >= MaxScriptRows) return;
  const TStringGrid::Update update(StringGrid1);
  const int row = StringGrid1.Row();
  const int last = StringGrid1.RowCount() - 1;
  StringGrid1.SetRowCount(last + 2);
  // Goes from the bottom up: from the top down, each copy would overwrite the line due to be
  // copied next, and the selected line would fill all the rows below it.
  for (int r = last; r >= row; --r)
    for (int c = 0; c < StringGrid1.ColCount(); ++c) StringGrid1.SetCell(c, r + 1, StringGrid1.Cell(c, r));
  for (int c = 0; c < StringGrid1.ColCount(); ++c) StringGrid1.SetCell(c, row, "");
  StringGrid1.SetRow(row);
}

// Moves the lines below up by one and blanks the last. The row count stays the same, and on the
// last row the loop does nothing, so that line is simply cleared.
void TForm14::Deleteline1Click() {
  const TStringGrid::Update update(StringGrid1);
  const int row = StringGrid1.Row();
  const int last = StringGrid1.RowCount() - 1;
  for (int r = row; r < last; ++r)
    for (int c = 0; c < StringGrid1.ColCount(); ++c) StringGrid1.SetCell(c, r, StringGrid1.Cell(c, r + 1));
  for (int c = 0; c < StringGrid1.ColCount(); ++c) StringGrid1.SetCell(c, last, "");
}

void TForm14::Newscript1Click() {
  TApplication& app = program_.App;
  const int answer = app.MessageBox(program_.Strings.NewScriptMsg, "",
                                    MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  if (answer != IDOK) return;
  const TStringGrid::Update update(StringGrid1);
  // Starts below the header. Rows added by Insertline1Click are emptied but stay in the grid.
  for (int r = 1; r < StringGrid1.RowCount(); ++r)
    for (int c = 0; c < ScriptColumns; ++c) StringGrid1.SetCell(c, r, "");
  StringGrid1.SetRow(1);
}

ScriptCells TForm14::GridCells() const {
  ScriptCells cells;
  cells.Cols = StringGrid1.ColCount();
  cells.Rows = StringGrid1.RowCount();
  // Sized after Cols and Rows are set, because At computes its index from Rows. The header row is
  // included, as the file format has it.
  cells.Cells.assign(static_cast<size_t>(cells.Cols) * cells.Rows, std::string());
  for (int c = 0; c < cells.Cols; ++c)
    for (int r = 0; r < cells.Rows; ++r) cells.At(c, r) = StringGrid1.Cell(c, r);
  return cells;
}

// Takes the cells by value so that their strings can be moved into the grid. Row 0 comes from the
// script too and replaces the header captions.
void TForm14::SetGridCells(ScriptCells cells) {
  // Filled whole, then shown once.
  const TStringGrid::Update update(StringGrid1);
  StringGrid1.SetColCount(cells.Cols);
  StringGrid1.SetRowCount(cells.Rows);
  for (int c = 0; c < cells.Cols; ++c)
    for (int r = 0; r < cells.Rows; ++r) StringGrid1.SetCell(c, r, std::move(cells.At(c, r)));
  // The code column is hidden again once the column count has been set.
  StringGrid1.SetColWidth(ScriptCodeColumn, -1);
}

void TForm14::SaveStringGrid(const std::string& fileName) { SaveScriptFile(fileName, GridCells()); }

void TForm14::LoadStringGrid(const std::string& fileName) {
  // Read whole and checked first: a refused file leaves the grid as it was.
  SetGridCells(LoadScriptFile(fileName));
}

void TForm14::Savescript1Click() {
  TApplication& app = program_.App;
  // This window stays on top of others, so topmost windows are lowered while the file dialog is
  // open; otherwise they could cover it.
  const std::optional<FileDialogResult> chosen =
      app.WithTopMostsLowered([&] { return app.GetServices().Dialogs->SaveFile(SaveDialog1); });
  if (!chosen) return;
  SaveDialog1.FileName = chosen->FileName;
  SaveStringGrid(chosen->FileName);
}

void TForm14::Loadscript1Click() {
  TApplication& app = program_.App;
  // Whatever the file holds, the guard is armed.
  Finally guard{[this] { Timer1.SetInterval(500); }};
  const std::optional<FileDialogResult> chosen =
      app.WithTopMostsLowered([&] { return app.GetServices().Dialogs->OpenFile(OpenDialog1); });
  if (!chosen) return;
  // Remembered before loading, so the name is kept even when the file is refused with an
  // exception.
  OpenDialog1.FileName = chosen->FileName;
  LoadStringGrid(chosen->FileName);
}

// Makes the guard a one-shot: the first tick sets the interval to zero, which is the state
// StringGrid1MouseUp tests before it accepts a click.
void TForm14::Timer1Timer() { Timer1.SetInterval(0); }

void TForm14::SetStayOnTop(bool on) {
  SetFormStyle(on ? fsStayOnTop : fsNormal);
  if (EffectPanelDriver* panel = program_.PanelDriver()) panel->Window().SetFormStyle(on ? fsStayOnTop : fsNormal);
}

// A left click in the action column opens the menu; a click in a value column asks for a number
// and then loads the line into the effect panel. Cancelling the question keeps the old value but
// still loads the line.
void TForm14::StringGrid1MouseUp(TMouseButton button, TShiftState, int, int) {
  // Clicks are dropped while the guard runs: for the first second after construction and for 500
  // ms after the load dialog, whose closing click could otherwise land on the grid.
  if (Timer1.Interval() > 0) return;
  const int col = StringGrid1.Col();
  const int row = StringGrid1.Row();
  if (col == 0 && button == mbLeft) {
    const TPoint p = program_.App.Screen().CursorPos;
    PopupMenu1.Popup(p.X, p.Y);
    return;
  }
  if (col >= 1 && col <= 5) {
    SetStayOnTop(false);
    const std::optional<std::string> text =
        program_.App.GetServices().Dialogs->InputQuery("", "# = ", StringGrid1.Cell(col, row));
    SetStayOnTop(true);
    int value = 0;
    if (text && !TryStrToInt(*text, value)) return;
    if (text) StringGrid1.SetCell(col, row, *text);
    int code = 0;
    if (!TryStrToInt(StringGrid1.Cell(ScriptCodeColumn, row), code)) {
      // Values belong to lines that hold a step.
      StringGrid1.SetCell(col, row, "");
      return;
    }
    if (EffectPanelDriver* panel = program_.PanelDriver()) {
      // Codes from 100 up are picture commands, not effect numbers, so there is no effect row to
      // look up for them.
      if (code < 100) panel->HighlightRow(getitemnumber(code));
      panel->ClickSelectedRow();
      for (int c = 1; c <= 5; ++c)
        if (!StringGrid1.Cell(c, row).empty()) panel->SetSlider(c - 1, StrToInt(StringGrid1.Cell(c, row)));
    }
  }
  StringGrid1.SetCol(0);
}

void TForm14::OnMove() {
  EffectPanelDriver* panel = program_.PanelDriver();
  // Moves the panel along just while this window is the active one. When the panel is being moved
  // and docks this window, the panel must not be pushed in return.
  if (!panel || !Active()) return;
  TForm& window = panel->Window();
  window.PlaceInsideScreen(Left() + Width(), Top());
}

void TForm14::FormShow() {
  // Centres the window on its first showing; later showings keep the place the user gave it,
  // unless PlaceBesidePanel has to move it.
  if (!placed_) {
    placed_ = true;
    program_.App.CentreOnMainForm(*this);
  }
  PlaceBesidePanel();
  SetFormStyle(fsStayOnTop);
  BringToFront();
}

void TForm14::PlaceBesidePanel() {
  EffectPanelDriver* panel = program_.PanelDriver();
  if (!panel) return;
  TForm& window = panel->Window();
  // The collapsed panel's thumbnail sits on the main window; the window
  // stays where it is over it.
  if (!window.Visible() || panel->Collapsed()) return;
  const TRect mine = BoundsRect(), its = window.BoundsRect();
  // The comparisons are strict, so windows that merely touch, as docked ones do, do not count as
  // overlapping and are left alone.
  const bool overlap = mine.Left < its.Right && its.Left < mine.Right && mine.Top < its.Bottom && its.Top < mine.Bottom;
  if (!overlap) return;
  // Docked as moving either of them docks them: this window on the
  // panel's left, or, with no room there, at the screen's edge and the
  // panel against its right.
  const TRect area = program_.App.Screen().WorkArea;
  // With the work area starting at 0 and this window 480 wide, a panel at 600 leaves room and the
  // window goes to 120. A panel at 300 does not, so the window goes to 0 and the panel to 480.
  if (window.Left() - Width() >= area.Left) {
    DockLeftOf(window.Left(), window.Top());
    return;
  }
  PlaceInsideScreen(area.Left, window.Top());
  // Left() is read after this window has been placed, so the panel follows its actual position.
  window.PlaceInsideScreen(Left() + Width(), Top());
}

void TForm14::FormActivate() { SetFormStyle(fsStayOnTop); }

void TForm14::FormKeyPress(char& key) {
  // Enter does the same as the run button, including the check of all lines before the run starts.
  if (key == '\r') SpeedButton1Click();
}

void TForm14::CloseWithPanel() {
  if (Visible()) Close();
}

void TForm14::DockLeftOf(int panelLeft, int panelTop) { PlaceInsideScreen(panelLeft - Width(), panelTop); }
