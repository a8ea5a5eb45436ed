#include "panel/effect_panel.h"

#include "app/app_context.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "effects/registry.h"
#include "panel/frames_dialog.h"

namespace {

constexpr int kHeadingRows[] = {0, 7, 10, 21, 29, 33};

const char* HeadingText(int row) {
  switch (row) {
    case 0: return "Pencil sketch effects";
    case 7: return "Pen & Ink sketch effects";
    case 10: return "Painting effects";
    case 21: return "Stylized effects";
    case 29: return "Miscellaneous effects";
    case 33: return "No effect";
    default: return "";
  }
}

}  // namespace

bool IsHeadingRow(int row) {
  for (int h : kHeadingRows)
    if (h == row) return true;
  return false;
}

int RowEffect(int row) {
  const EffectDescriptor* effect = EffectOnRow(row);
  return effect ? effect->Number : NoFilterEffect;
}

int EffectRow(int effect) { return EffectByNumber(ValidEffect(effect) ? effect : NoFilterEffect).ListRow; }

std::string EffectRowText(int row) {
  if (row < 0 || row >= EffectListRows) return "";
  if (IsHeadingRow(row)) return HeadingText(row);
  std::string text = EffectByNumber(RowEffect(row)).ListText;
  // The last row is padded so that its text fills the box.
  if (row == EffectListRows - 1) text += std::string(53, ' ');
  return text;
}

TForm4::TForm4(Program& program) : TForm("Form4"), program_(program) {
  SetCaption("Drawing parameters");
  SetBorderStyle(bsSingle);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(512);
  SetClientHeight(513);
  KeyPreview = true;
  DoubleBuffered = true;
  SetColor(clGray);
  ShowInTaskbar = false;
  // Invisible until the first activation has set it up.
  SetAlphaBlend(true);
  SetAlphaBlendValue(1);

  EffectParamCaptions.resize(EffectCount());
  for (int e = 0; e < EffectCount(); ++e)
    for (int s = 0; s < EffectSlots; ++s) EffectParamCaptions[e][s] = EffectByNumber(e).Captions[s].English;
  Edit1.SetBounds(178, 10, 270, 21);
  Edit1.ReadOnly = true;
  ListBox1.SetBounds(178, 35, 270, 461);
  ListBox1.ItemHeight = 13;
  std::vector<std::string> rows;
  for (int r = 0; r < EffectListRows; ++r) rows.push_back(EffectRowText(r));
  ListBox1.SetItems(rows);
  ListBox1.Hide();
  ListBox1.OnClick = [this] { ListBox1Click(); };
  Edit1.OnChange = [this] { Edit1Change(); };

  Image2.SetBounds(10, 40, 200, 200);
  Image2.SetPicture(TBitmap(200, 200));
  for (int slot = 0; slot < ParamSlotCount; ++slot) {
    const int top = 40 + slot * 50;
    CaptionLabel(slot).SetBounds(230, top, 200, 16);
    ValueLabel(slot).SetBounds(470, top, 30, 16);
    TTrackBar& slider = Slider(slot);
    slider.SetBounds(225, top + 16, 270, 30);
    slider.PageSize = 1;
    slider.SetRange(0, slot == 2 ? 100 : 255);
    slider.Frequency = 5;
    slider.OnChange = [this, slot] { SliderChange(slot); };
  }
  CheckBox2.SetCaption("Soften edges");
  CheckBox2.SetBounds(10, 300, 150, 17);
  CheckBox3.SetCaption("Paper texture");
  CheckBox3.SetBounds(10, 325, 150, 17);
  ComboBox2.SetItems({"Light", "Medium", "Strong"});
  ComboBox2.SetItemIndex(0);
  ComboBox2.SetBounds(170, 323, 100, 21);
  Edit2.SetBounds(280, 323, 30, 21);
  Edit2.ReadOnly = true;
  UpDown1.SetBounds(310, 323, 17, 21);
  UpDown1.SetRange(0, 9);
  UpDown1.SetAssociate(&Edit2);
  CheckBox1.SetCaption("Add frame");
  CheckBox1.SetBounds(10, 350, 150, 17);
  Button2.SetCaption("...");
  Button2.SetBounds(165, 348, 25, 21);
  Button2.OnClick = [this] { Button2Click(); };
  CheckBox4.SetCaption("Add text");
  CheckBox4.SetBounds(10, 375, 150, 17);
  CheckBox5.SetCaption("Use custom brush");
  CheckBox5.SetBounds(230, 350, 150, 17);
  CheckBox6.SetCaption("X 2");
  CheckBox6.SetBounds(230, 375, 60, 17);
  CheckBox6.Hide();
  SpeedButton1.SetCaption("Draw");
  SpeedButton1.SetBounds(10, 420, 200, 40);
  SpeedButton1.OnClick = [this] { SpeedButton1Click(); };
  Go_Button.SetBounds(0, 600, 75, 25);  // below the visible client area
  Go_Button.OnClick = [this] { SpeedButton1Click(); };
  Panel1.Hide();

  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  Timer2.SetEnabled(false);
  Timer2.SetInterval(500);
  Timer2.SetOnTimer([this] { Timer2Timer(); });
  OnActivate = [this] {
    if (FirstActivation) {
      FirstActivation = false;
      SetAlphaBlendValue(255);
    }
  };
  OnCreate = [this] { FormCreate(); };
}

TTrackBar& TForm4::Slider(int slot) {
  TTrackBar* sliders[] = {&TrackBar1, &TrackBar2, &TrackBar5, &TrackBar3, &TrackBar4};
  return *sliders[slot];
}

TLabel& TForm4::ValueLabel(int slot) {
  TLabel* labels[] = {&Label5, &Label6, &Label7, &Label9, &Label15};
  return *labels[slot];
}

TLabel& TForm4::CaptionLabel(int slot) {
  TLabel* labels[] = {&Label1, &Label2, &Label4, &Label8, &Label16};
  return *labels[slot];
}

void TForm4::FormCreate() {
  PanelDocked = false;
  RenderingEffect = 0;
  Image2.Picture().Fill(clWhite);
  Image2.Canvas().Pen.Style = psSolid;
  Image2.Canvas().Pen.Width = 1;
  Image2.SetCursor(3);
  CurrentEffect = 0;
  CloseRequested = false;
  for (const EffectDescriptor* effect : AllEffects())
    for (int s = 0; s < EffectSlots; ++s) DefaultEffectParams[effect->Number][s] = effect->Defaults[s];
  ListBox1.SetItemIndex(1);
  Resetparameters1Click();
  if (!program_.Silent()) {
    const TScreen& screen = program_.App.Screen();
    SetBounds(screen.Width / 2 - Width() / 2, screen.Height / 2 - Height() / 2, Width(), Height());
  }
  FirstActivation = true;
}

void TForm4::RaiseUndocked() {
  BringToFront();
  PanelDocked = false;
}

void TForm4::ShowRestored() {
  Show();
  Repaint();
  if (Panel1.Visible()) Image8MouseEnter();
}

void TForm4::Edit1Change() {
  CheckBox6.Hide();
  const int row = ListBox1.ItemIndex();
  if (row == -1) return;
  AppRenderContext& ctx = program_.Context();
  ctx.SetStopRequested(true);
  program_.App.ProcessMessages();
  Image2.Refresh();
  CurrentEffect = RowEffect(row);
  const EffectDescriptor& effect = EffectByNumber(CurrentEffect);
  for (int slot = 0; slot < ParamSlotCount; ++slot)
    CaptionLabel(slot).SetCaption(EffectParamCaptions[CurrentEffect][slot]);
  loadingRanges_ = true;
  try {
    for (int slot = 0; slot < ParamSlotCount; ++slot) {
      const SlotRange range = effect.Ranges[slot];
      Slider(slot).SetRange(range.Min, range.Max);
      Slider(slot).Frequency = range.Frequency;
    }
  } catch (...) {
    loadingRanges_ = false;
    throw;
  }
  loadingRanges_ = false;
  for (int slot = 0; slot < ParamSlotCount; ++slot) Slider(slot).SetPosition(EffectParams[CurrentEffect][slot]);
  if (Visible()) {
    if (ctx.Busy()) {
      ctx.SetStopRequested(true);
      Timer1.SetInterval(500);
    } else {
      Timer1.SetInterval(100);
    }
  }
}

void TForm4::ListBox1Click() {
  int row = ListBox1.ItemIndex();
  if (row == -1 || IsHeadingRow(row)) return;
  if (const EffectDescriptor* effect = EffectOnRow(row); effect && effect->NeedsEqualSizes && program_.MainWindow().PictureSizesDiffer()) {
    row = EffectRow(NoFilterEffect);
    ListBox1.SetItemIndex(row);
  }
  Edit1.SetText(ListBox1.Items()[row]);
  ListBox1.Hide();
}

void TForm4::SliderChange(int slot) {
  // A minimum slot follows its maximum downward.
  const EffectDescriptor& effect = EffectByNumber(CurrentEffect);
  if (effect.MinOfPair >= 0 && (slot == effect.MinOfPair || slot == effect.MaxOfPair) &&
      Slider(effect.MaxOfPair).Position() < Slider(effect.MinOfPair).Position())
    Slider(effect.MinOfPair).SetPosition(Slider(effect.MaxOfPair).Position());
  const int position = Slider(slot).Position();
  if (!loadingRanges_) EffectParams[CurrentEffect][slot] = position;
  ValueLabel(slot).SetCaption(std::to_string(position));
  // While the user drags, only the value shows; the release re-arms.
  if (!program_.App.Screen().LeftButtonDown) {
    program_.Context().SetStopRequested(true);
    Timer1.SetInterval(500);
  }
}

void TForm4::Resetparameters1Click() {
  for (const EffectDescriptor* effect : AllEffects())
    for (int s = 0; s < EffectSlots; ++s) EffectParams[effect->Number][s] = DefaultEffectParams[effect->Number][s];
  Edit1Change();
}

void TForm4::SpeedButton1Click() {
  if (TForm2* batch = program_.Form2Ptr(); batch && batch->Visible()) {
    Close();
    return;
  }
  program_.Context().SetStopRequested(true);
  MainWindowLink& main = program_.MainWindow();
  main.ArmRun(400);
  Hide();
  main.ActivateMainWindow();
}

void TForm4::Image7Click() { PanelDocked = true; }

void TForm4::Button2Click() {
  CheckBox1.SetChecked(true);
  Hide();
  program_.Form5().ShowModal();
  Show();
}

void TForm4::Image8MouseEnter() { Panel1.Hide(); }

void TForm4::Timer1Timer() {
  // One shot: the preview renders once per arming.
  Timer1.SetInterval(0);
}

void TForm4::CloseMessage() {
  if (program_.Context().Busy()) {
    program_.Context().SetStopRequested(true);
    CloseRequested = true;
    Timer2.SetInterval(500);
    Timer2.SetEnabled(true);
    return;
  }
  Close();
}

void TForm4::Timer2Timer() {
  Timer2.SetEnabled(false);
  if (CloseRequested) {
    CloseRequested = false;
    Close();
  }
  CloseRequested = false;
}
