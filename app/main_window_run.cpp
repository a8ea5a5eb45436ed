// The full-size run: the run timer, the effect methods around each effect's
// chain, the stop by the user and the finishing pass.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "effects/registry.h"
#include "imaging/progress.h"
#include "panel/dialogs.h"

namespace {

bool BatchVisible(const Program& program) {
  const TForm2* batch = program.Form2Ptr();
  return batch && batch->Visible();
}

void ShowPanel(Program& program) {
  if (EffectPanelLink* panel = program.EffectPanel()) panel->ShowPanelWindow();
}

}  // namespace

void TForm1::Timer1Timer() {
  AppRenderContext& ctx = program_.Context();
  // Refused while a stop is pending or the preview renders: the timer
  // stays armed and tries again at its next tick.
  EffectPanelLink* panel = program_.EffectPanel();
  if (ctx.StopRequested() || (panel && panel->RenderingEffectNumber() != 0)) return;
  Timer1.SetInterval(0);
  CancelCrop();
  LiftCaption();
  SavedZoom = TrackBar3.Position();
  RunEffectMethod(ctx.CurrentEffect());
  TrackBar3.SetPosition(SavedZoom);
  PaintBox1.Refresh();
  PaintBox2.Refresh();
  program_.Run.Busy = false;
  FreshImage = false;
  SaveToHistory(2);
  Label4.SetCaption((panel ? panel->ChosenEffectName() : std::string()) + "   ");
}

// The effect's chain inside the steps its description asks of the window:
// Busy, both pictures at natural size with the zoom at 100, the panes
// centred unless the effect keeps them, the chain, the finishing pass.
void TForm1::RunEffectMethod(int effect) {
  const EffectDescriptor& description = EffectByNumber(effect);
  const RunSteps& steps = description.Run;
  const int entryZoom = TrackBar3.Position();
  if (steps.SetsBusy) program_.Run.Busy = true;
  ShowNaturalSize();
  if (steps.ShowsPanesFirst) {
    ResultWidth = SourceWidth;
    ResultHeight = SourceHeight;
    Image2.SetBounds(Image2.Left(), Image2.Top(), Image1.Width(), Image1.Height());
  }
  if (steps.Recentres) CenterImages();
  if (steps.ShowsPanesFirst) {
    Image1.Refresh();
    Image2.Refresh();
    program_.App.ProcessMessages();
  }
  FullSizeOutcome outcome;
  if (steps.HidesResultPane) {
    Image2.Hide();
    PaintBox2.Repaint();
    // The result picture comes back whatever happens in the chain.
    struct ShowResult {
      TImage& image;
      ~ShowResult() { image.Show(); }
    } showResult{Image2};
    outcome = description.FullSize(program_.Context());
  } else {
    outcome = description.FullSize(program_.Context());
  }
  // A chain that skips the finishing pass has shown its notice and closed
  // the progress display.
  if (!outcome.SkipFinalize) Finalize();
  program_.Run.Busy = false;
  if (steps.RestoresZoom) TrackBar3.SetPosition(entryZoom);
  if (steps.ReshowsPanel && !BatchVisible(program_)) ReshowPanelPending = true;
  if (steps.EndsPreview)
    if (EffectPanelLink* panel = program_.EffectPanel()) panel->SetRenderingEffectNumber(0);
}

// ---------------------------------------------------------- stopping a run

bool TForm1::AskStopQuestion() {
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  const int answer = app.MessageBox(program_.Strings.StopProcessQuestion, CancelProcess1.Caption,
                                    MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
  app.RestoreTopMosts();
  if (answer != IDOK) return false;
  program_.Run.ProcessStopAnswered = true;
  return true;
}

void TForm1::Canceloperation1Click() {
  if (BatchVisible(program_)) return;
  if (!AskStopQuestion()) return;
  AppRenderContext& ctx = program_.Context();
  ctx.SetStopRequested(true);
  ctx.SetBatchCancelled(true);
  ShowProgress(ctx, 101, 100, 1, 1);
  ShowPanel(program_);
}

void TForm1::Sketchit1Click() {
  EffectPanelLink* panel = program_.EffectPanel();
  if (!panel) return;
  panel->RaiseUndocked();
  if (program_.Run.Busy) return;
  if (TForm9* text = program_.Form9Ptr(); text && text->Visible()) text->Close();
  if (BatchVisible(program_)) return;
  ReshowPanelPending = false;
  panel->ShowRestored();
}

void TForm1::ProcessManualBrush(TBitmap& src, TBitmap& dst) {
  AppRenderContext& ctx = program_.Context();
  RunBrushEffect(ctx, ctx.CurrentEffect(), src, dst);
}
