// The effect panel's list of effects and its parameters: the rows, the
// effect change, the sliders with their stored values, "MAX", the resets
// and the parameter files.
#include "panel/effect_panel.h"

#include <algorithm>
#include <filesystem>

#include "effects/registry.h"
#include "panel/panel_effects.h"
#include "panel/parameter_file.h"
#include "panel/sample_popup.h"
#include "platform/ui/text_room.h"

namespace pe = panel_effects;

namespace {}  // namespace

int EffectListRows() { return pe::ListRows(); }

bool IsHeadingRow(int row) { return pe::IsHeading(row); }

int RowEffect(int row) {
  const int effect = pe::OnRow(row);
  return effect >= 0 ? effect : NoFilterEffect;
}

int EffectRow(int effect) { return pe::ListRow(pe::Valid(effect) ? effect : NoFilterEffect); }

int NoEffectRow() { return EffectRow(NoFilterEffect); }

std::string EffectRowText(int row) {
  if (row < 0 || row >= EffectListRows()) return "";
  if (IsHeadingRow(row)) return pe::HeadingText(row);
  std::string text = pe::ListText(RowEffect(row));
  // The last row is padded so that its text fills the box.
  if (row == EffectListRows() - 1) text += std::string(LastListRowPadding, ' ');
  return text;
}

int SampleIndexOfRow(int row) {
  int headings = 0;
  for (int r = 0; r <= row; ++r) headings += IsHeadingRow(r);
  return row - headings;
}

ListPalette ListPaletteOf(const std::string& styleName) {
  if (styleName.rfind("Charcoal", 0) == 0) return {RGB(35, 35, 35), RGB(51, 153, 255), clSilver, clWhite, clGray};
  return {clWhite, RGB(102, 187, 255), clBlack, clBlack, clGray};
}

namespace {

// The slot's slider and value label, of a panel and of a read-only one.
template <class Panel>
auto& SliderOf(Panel& panel, int slot) {
  decltype(&panel.TrackBar1) sliders[] = {&panel.TrackBar1, &panel.TrackBar2, &panel.TrackBar5, &panel.TrackBar3,
                                          &panel.TrackBar4};
  return *sliders[slot];
}

template <class Panel>
auto& ValueLabelOf(Panel& panel, int slot) {
  decltype(&panel.Label5) labels[] = {&panel.Label5, &panel.Label6, &panel.Label7, &panel.Label9, &panel.Label15};
  return *labels[slot];
}

}  // namespace

TTrackBar& TForm4::Slider(int slot) { return SliderOf(*this, slot); }
const TTrackBar& TForm4::Slider(int slot) const { return SliderOf(*this, slot); }
TLabel& TForm4::ValueLabel(int slot) { return ValueLabelOf(*this, slot); }
const TLabel& TForm4::ValueLabel(int slot) const { return ValueLabelOf(*this, slot); }

TLabel& TForm4::CaptionLabel(int slot) {
  TLabel* labels[] = {&Label1, &Label2, &Label4, &Label8, &Label16};
  return *labels[slot];
}

bool TForm4::SizesDiffer() const { return program_.MainWindow().PictureSizesDiffer(); }

bool TForm4::RowRefused(int row) const {
  return !IsHeadingRow(row) && pe::NeedsEqualSizes(RowEffect(row)) && SizesDiffer();
}

TForm16* TForm4::Popup() const { return program_.Form16Ptr(); }

// ------------------------------------------------------------- the list

void TForm4::Edit1Change() {
  CheckBox6.Hide();
  const int row = ListBox1.ItemIndex();
  if (row == -1) return;
  const int change = ++boxChanges_;
  RenderContext& ctx = program_.Context();
  ctx.SetStopRequested(true);
  program_.App.ProcessMessages();
  // A key or click handled meanwhile changed the box again, and that change
  // has set the panel up for its row: this one's is no longer the one shown.
  if (boxChanges_ != change) return;
  Image2.Refresh();
  CurrentEffect = RowEffect(row);
  for (int slot = 0; slot < ParamSlotCount; ++slot)
    CaptionLabel(slot).SetCaption(EffectParamCaptions[CurrentEffect][slot]);
  loadingRanges_ = true;
  try {
    for (int slot = 0; slot < ParamSlotCount; ++slot) {
      const pe::Range range = pe::SlotRange(CurrentEffect, slot);
      Slider(slot).SetRange(range.Min, range.Max);
      Slider(slot).Frequency = range.Frequency;
    }
  } catch (...) {
    loadingRanges_ = false;
    throw;
  }
  loadingRanges_ = false;
  // All five first, then the coupling once with this effect's own values:
  // coupling slot by slot would compare with the previous effect's slot.
  loadingSliders_ = true;
  try {
    for (int slot = 0; slot < ParamSlotCount; ++slot) Slider(slot).SetPosition(EffectParams[CurrentEffect][slot]);
  } catch (...) {
    loadingSliders_ = false;
    throw;
  }
  loadingSliders_ = false;
  // A value out of range that clamps to the position the slider already
  // had runs no change handler: it is stored here, so that what the slider
  // shows is what runs and what a parameter file saves.
  for (int slot = 0; slot < ParamSlotCount; ++slot) EffectParams[CurrentEffect][slot] = Slider(slot).Position();
  if (int minSlot = 0, maxSlot = 0;
      pe::MinMaxPair(CurrentEffect, minSlot, maxSlot) && Slider(maxSlot).Position() < Slider(minSlot).Position())
    Slider(minSlot).SetPosition(Slider(maxSlot).Position());
  if (Visible()) {
    if (ctx.Busy()) {
      ctx.SetStopRequested(true);
      Timer1.SetInterval(500);
    } else {
      Timer1.SetInterval(100);
    }
  }
}

void TForm4::ChangeBox(int row) { Edit1.SetText(ListBox1.Items()[row]); }

void TForm4::ListBox1Click() {
  int row = ListBox1.ItemIndex();
  if (row == -1 || IsHeadingRow(row)) return;
  if (RowRefused(row)) {
    row = NoEffectRow();
    ListBox1.SetItemIndex(row);
  }
  ChangeBox(row);
  CloseList();
}

void TForm4::CloseList() {
  ListBox1.Hide();
  if (TForm16* popup = Popup()) popup->Hide();
}

void TForm4::ShowList() {
  ListBox1.BringToFront();
  ListBox1.Show();
  ListBox1.Invalidate();
}

void TForm4::Edit1Click() {
  int row = ListBox1.ItemIndex();
  if (row == -1) return;
  if (ListBox1.Visible()) {
    CloseList();
    return;
  }
  if (RowRefused(row)) {
    row = NoEffectRow();
    ListBox1.SetItemIndex(row);
  }
  // Opening commits a row an earlier hover left highlighted.
  ChangeBox(row);
  ShowList();
  if (TForm16* popup = Popup()) popup->ShowNoActivate();
}

void TForm4::Image5Click() { Edit1Click(); }

void TForm4::ListBox1MouseMove(int x, int y) {
  if (ListBox1.ItemIndex() != -1) {
    const int row = ListBox1.ItemAtPos(x, y);
    if (row >= 0 && !IsHeadingRow(row) && !RowRefused(row)) ListBox1.SetItemIndex(row);
  }
  ListBox1.Invalidate();
}

void TForm4::ListBox1MouseLeave() { CloseList(); }

void TForm4::FormMouseMove() {
  if (ListBox1.Visible()) CloseList();
}

std::string TForm4::DrawnRowText(int index) const {
  // The left-to-right mark keeps the indent and its marker on the left of a
  // name read right to left, as the list lines its rows up on the left.
  return IsHeadingRow(index) ? ListBox1.Items()[index] : "\u200E     >  " + ListBox1.Items()[index];
}

TFont TForm4::RowFont(int index) const {
  TFont font;
  font.Name = "Arial";
  font.Height = -12;
  font.Style = IsHeadingRow(index) ? fsBold : 0;
  return font;
}

void TForm4::FitListToRows() {
  // As wide as its widest row, with a little room after it; where that
  // would leave the panel the list reaches further left over the panel.
  constexpr int kLeft = 178, kWidth = 270, kRoom = 6;
  int width = kWidth;
  for (int row = 0; row < ListBox1.Count(); ++row) {
    std::string text = DrawnRowText(row);
    // Row 34's padding blanks draw nothing.
    text.erase(text.find_last_not_of(' ') + 1);
    width = std::max(width, TextWidthIn(RowFont(row), text) + kRoom);
  }
  const int left = std::max(0, std::min(kLeft, plainWidth_ - width));
  ListBox1.SetBounds(left, ListBox1.Top(), width, ListBox1.Height());
}

void TForm4::ListBox1DrawItem(int index, TCanvas& canvas, const TRect& rect) {
  const int highlighted = ListBox1.ItemIndex();
  if (highlighted == -1) return;
  TForm16* popup = Popup();
  if (popup) {
    const TScreen& screen = program_.App.Screen();
    popup->SetBounds(Left() + ListBox1.Left() + ListBox1.Width() + 10, screen.CursorPos.Y - popup->Height() / 2,
                     popup->Width(), popup->Height());
  }
  const ListPalette palette = ListPaletteOf(program_.MainWindow().AppliedStyleName());
  const bool selected = index == highlighted;
  if (selected && popup) popup->ShowSample(SampleIndexOfRow(index));
  canvas.Brush.Style = bsSolid;
  canvas.Brush.Color = selected ? palette.Highlighted : palette.Row;
  canvas.FillRect(rect);
  canvas.Font = RowFont(index);
  canvas.Font.Color = selected ? palette.HighlightedText : palette.Text;
  if (RowRefused(index)) canvas.Font.Color = palette.Refused;
  canvas.Brush.Style = bsClear;
  const std::string text = DrawnRowText(index);
  // A font taller than the row (the stand-in for Arial is) rises so that its
  // descenders stay inside the row instead of being cut off by the next.
  const int rise = std::max(0, canvas.TextHeight(text) - (rect.Bottom - rect.Top));
  canvas.TextOut(rect.Left, rect.Top - rise, text);
}

void TForm4::FormKeyDown(TKey& key, TShiftState shift) {
  const bool busy = program_.Context().Busy();
  switch (key) {
    case VK_UP: {
      if (!ListBox1.Visible()) ShowList();
      int row = ListBox1.ItemIndex();
      if (row > 1) {
        --row;
        if (RowRefused(row)) --row;
        ListBox1.SetItemIndex(row);
      }
      if (row >= 0) ChangeBox(row);
      ListBox1.Invalidate();
      key = 0;
      break;
    }
    case VK_DOWN: {
      if (!ListBox1.Visible()) ShowList();
      int row = ListBox1.ItemIndex();
      if (row < ListBox1.Count() - 1) {
        ++row;
        if (RowRefused(row)) row = NoEffectRow();
        ListBox1.SetItemIndex(row);
      }
      if (row >= 0) ChangeBox(row);
      ListBox1.Invalidate();
      key = 0;
      break;
    }
    case VK_ESCAPE:
      if (ListBox1.Visible()) CloseList();
      key = 0;
      break;
    case VK_RETURN:
      if (!busy) Button6Click();
      key = 0;
      break;
    case VK_INSERT: {
      if (busy) break;
      program_.MainWindow().NextStyleFromPanel();
      key = 0;
      break;
    }
    default:
      // The panel takes the focus each time it shows, also when the program
      // shows it (after an Open, a paste, a run): the main window's command
      // keys act from it too. Not while the batch holds it modal.
      if (!Modal() && program_.MainWindow().PassShortCut(key, shift)) key = 0;
      break;
  }
}

// ------------------------------------------------------------- parameters

void TForm4::SliderChange(int slot) {
  int minSlot = 0, maxSlot = 0;
  if (!loadingSliders_ && pe::MinMaxPair(CurrentEffect, minSlot, maxSlot) && (slot == minSlot || slot == maxSlot) &&
      Slider(maxSlot).Position() < Slider(minSlot).Position())
    Slider(minSlot).SetPosition(Slider(maxSlot).Position());
  const int position = Slider(slot).Position();
  if (!loadingRanges_) EffectParams[CurrentEffect][slot] = position;
  if ((slot == 1 || slot == 2) && Image4.Top() == ValueLabel(slot).Top() - 8)
    Image4.SetLeft(position < 100 ? 459 : 456);
  ValueLabel(slot).SetCaption(std::to_string(position));
  // While the user drags, only the value shows; the release re-arms.
  if (!program_.App.Screen().LeftButtonDown) {
    program_.Context().SetStopRequested(true);
    Timer1.SetInterval(500);
  }
}

void TForm4::TBMouseUp() { Go_Button.SetFocus(); }

void TForm4::ResetSlot(int slot) {
  EffectParams[CurrentEffect][slot] = DefaultEffectParams[CurrentEffect][slot];
  Slider(slot).SetPosition(EffectParams[CurrentEffect][slot]);
  Edit1Change();
}

void TForm4::MaxClick(int slot) {
  if (pe::MaxSlot(CurrentEffect) != slot) return;
  program_.Context().SetStopRequested(true);
  Slider(slot).SetPosition(Slider(slot).Max());
  ValueLabel(slot).SetCaption("MAX");
  Timer1.SetInterval(200);
}

void TForm4::Image4Click() { MaxClick(Image4.Top() == ValueLabel(1).Top() - 8 ? 1 : 2); }

void TForm4::Resetparameters1Click() {
  for (int e = 0; e < pe::Count(); ++e)
    for (int s = 0; s < ParamSlotCount; ++s) EffectParams[e][s] = DefaultEffectParams[e][s];
  Edit1Change();
}

void TForm4::Saveparameters1Click() {
  FileDialogOptions options;
  options.Filter = SaveDialog1.Filter;
  options.FileName = "Params.amk";
  options.DefaultExt = "amk";
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  const auto chosen = app.GetServices().Dialogs->SaveFile(options);
  app.RestoreTopMosts();
  if (!chosen) return;
  std::string path = chosen->FileName;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".amk") != 0) path += ".amk";
  ParameterSet set;
  for (int e = 0; e < ParameterFileEffects; ++e)
    for (int s = 0; s < ParamSlotCount; ++s) set.Values[e][s] = EffectParams[e][s];
  set.Row = ListBox1.ItemIndex();
  SaveParameterFile(path, set);
}

void TForm4::Loadparameters1Click() {
  FileDialogOptions options;
  options.Filter = OpenDialog1.Filter;
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  const auto chosen = app.GetServices().Dialogs->OpenFile(options);
  app.RestoreTopMosts();
  if (!chosen) return;
  LoadParameters(chosen->FileName);
}

void TForm4::LoadParameters(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    program_.App.ShowMessage("File not found");
    return;
  }
  // Read whole before anything changes: a bad file is refused as it stands.
  const ParameterSet set = LoadParameterFile(path);
  for (int e = 0; e < ParameterFileEffects; ++e)
    for (int s = 0; s < ParamSlotCount; ++s) EffectParams[e][s] = set.Values[e][s];
  ListBox1.SetItemIndex(set.Row);
  Edit1Change();
  ChangeBox(set.Row);
}
