// The effect panel driven by the script window and the batch dialog.
#include <algorithm>

#include "panel/effect_panel.h"
#include "panel/panel_effects.h"

std::string TForm4::ChosenEffectText() const {
  // A row highlighted but never committed (a hover in the open list) names
  // another effect than the one a line would run.
  int row = ListBox1.ItemIndex();
  if (row < 0 || row >= ListBox1.Count() || IsHeadingRow(row) || RowEffect(row) != CurrentEffect)
    row = EffectRow(CurrentEffect);
  return row >= 0 && row < ListBox1.Count() ? ListBox1.Items()[row] : std::string();
}

void TForm4::HighlightRow(int row) { ListBox1.SetItemIndex(row); }

std::optional<int> TForm4::ShownSlider(int slot) const {
  // The sliders the chosen effect shows, whether or not its layout has
  // been applied yet (the preview applies it when it runs).
  if (!panel_effects::Valid(CurrentEffect) || !panel_effects::ShowsSlot(CurrentEffect, slot)) return std::nullopt;
  return const_cast<TForm4*>(this)->Slider(slot).Position();
}

void TForm4::SetSlider(int slot, int value) { Slider(slot).SetPosition(value); }

EffectPanelDriver::Finishing TForm4::FinishingOptions() const {
  return Finishing{CheckBox1.Checked(), CheckBox4.Checked(), CheckBox3.Checked()};
}

void TForm4::SetFinishingOptions(const Finishing& options) {
  CheckBox1.SetChecked(options.Frame);
  CheckBox4.SetChecked(options.Text);
  CheckBox3.SetChecked(options.Texture);
}

void TForm4::Expand() {
  if (Panel1.Visible()) Image8MouseEnter();
}

void TForm4::ResetPreviewWindow() {
  PreviewDragX = PreviewDragY = 0;
  PreviewPanX = PreviewPanY = 0;
  TrackBar6.SetPosition(25);
  PreviewZoom = 100;
}

void TForm4::PreviewOriginFor(int width) {
  PreviewPanX = width >= 201 ? width / 2 - 100 : 0;
  PreviewPanY = 0;
}
