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
  return answer == IDOK;
}

void TForm1::FormKeyDown(TKey& key, TShiftState) {
  // The other keys of the window come with its keyboard feature.
  if (key == VK_ESCAPE && program_.Run.Busy && !BatchVisible(program_)) {
    if (AskStopQuestion()) {
      program_.Context().SetStopRequested(true);
      ShowPanel(program_);
    }
  }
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

// ------------------------------------------------------- the finishing pass

void TForm1::Finalize() {
  TApplication& app = program_.App;
  AppRenderContext& ctx = program_.Context();
  app.NormalizeTopMosts();
  if (ctx.StopRequested()) {
    // A stopped run keeps its partial result as it is.
    app.Screen().SetCursor(crDefault);
    ResultWidth = SourceWidth;
    ResultHeight = SourceHeight;
    SetMenu(nullptr);
    ActionMainMenuBar1.Show();
    ShowProgress(ctx, 100, 100, 1, 1);
    CenterImages();
    program_.Run.Busy = false;
    app.RestoreTopMosts();
    return;
  }
  // The result's centre at the source's size. The frame and the caption of
  // the frames and text dialogs join here with those dialogs.
  TBitmap& result = Image2.Picture();
  const int wr = result.Width(), hr = result.Height();
  const int ws = SourceWidth, hs = SourceHeight;
  TBitmap cropped(ws, hs);
  EffectPanelLink* panel = program_.EffectPanel();
  cropped.Fill(panel ? panel->FrameFill() : clBlack);
  // The block is exactly the source's size, so nothing is stretched when a
  // side is odd.
  const int x0 = wr / 2 - ws / 2, y0 = hr / 2 - hs / 2;
  cropped.Canvas().CopyRect(Rect(0, 0, ws, hs), result.Canvas(), Bounds(x0, y0, ws, hs));
  result.Assign(cropped);
  Image2.PictureChanged();
  Image2.Refresh();
  ResultWidth = result.Width();
  ResultHeight = result.Height();
  program_.Run.Busy = false;
  if (!BatchVisible(program_)) ReshowPanelPending = true;
  CenterImages();
  app.RestoreTopMosts();
  if (panel && panel->Docked()) panel->Collapse();
}
