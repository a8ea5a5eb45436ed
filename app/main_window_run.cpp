// The full-size run: the run timer, the effect methods around each effect's
// chain, the stop by the user and the finishing pass.
#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "effects/full_size.h"
#include "imaging/progress.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"

namespace {

bool BatchVisible(const Program& program) {
  const TForm2* batch = program.Form2Ptr();
  return batch && batch->Visible();
}

}  // namespace

void TForm1::Timer1Timer() {
  AppRenderContext& ctx = program_.Context();
  // Refused while a stop is pending or the preview renders: the timer
  // stays armed and tries again at its next tick.
  if (ctx.StopRequested() || program_.Form4().RenderingEffect != 0) return;
  Timer1.SetInterval(0);
  SavedZoom = TrackBar3.Position();
  RunEffectMethod(ctx.CurrentEffect());
  TrackBar3.SetPosition(SavedZoom);
  PaintBox1.Refresh();
  PaintBox2.Refresh();
  Busy = false;
  FreshImage = false;
  SaveToHistory(2);
  Label4.SetCaption(program_.Form4().Edit1.Text() + "   ");
}

void TForm1::RunEffectMethod(int effect) {
  switch (effect) {
    case 0: ProcessPencilSketch(); break;
    case 1: ProcessSobelFilter(); break;
    case 2: ProcessColourSobel(); break;
    case 3: ProcessPenandInkSketch(); break;
    case 4: ProcessPainting(); break;
    case 5: ProcessPainting2(); break;
    case 6: ProcessPainting3(); break;
    case 7: ProcessPainting4(); break;
    case 8:
    case 9: ProcessRegionGrowing(); break;
    case 10: ProcessColouredSquares(); break;
    case 11: ProcessColouredCircles(); break;
    case 12: ProcessVivify(); break;
    case 13: ProcessAlphaBlend(); break;
    case 14: ProcessNoFilter(); break;
    case 15: ProcessRandomStrokes(); break;
    case 16: ProcessPencilStrokes(); break;
    case 17: ProcessCartoonify(); break;
    case 18: ProcessColourInk(); break;
    case 19: ProcessSepia(); break;
    case 20: ProcessExpressivePainting(); break;
    case 21: ProcessPenandInkSketch2(); break;
    case 22: ProcessRandomPolygons(); break;
    case 23: ProcessNewPencilSketch(); break;
    case 24: ProcessPencilSketch5(); break;
    case 25: ProcessShadedTriangles(); break;
    case 26: ProcessHalfToneLines(); break;
    case 27: ProcessPainting9(); break;
    case 28: ProcessPainting10(); break;
    default: RunFullSizeEffect(program_.Context(), effect);  // raises the range error
  }
}

// Busy, both pictures at natural size with the zoom at 100, the panes
// centred unless the effect keeps them, the chain, the finishing pass.
void TForm1::RunChain(int effect, RunSteps steps) {
  if (steps.setBusy) Busy = true;
  ShowNaturalSize();
  if (steps.recentre) CenterImages();
  RunFullSizeEffect(program_.Context(), effect);
  Finalize();
  Busy = false;
}

void TForm1::ProcessPencilSketch() {
  const int entryZoom = TrackBar3.Position();
  Busy = true;
  ShowNaturalSize();
  CenterImages();
  Image2.Hide();
  PaintBox2.Repaint();
  // The result picture comes back whatever happens in the chain.
  struct ShowResult {
    TImage& image;
    ~ShowResult() { image.Show(); }
  } showResult{Image2};
  const FullSizeOutcome outcome = RunFullSizeEffect(program_.Context(), 0);
  Image2.Show();
  if (outcome.SkipFinalize) {
    // The chain has shown its notice and closed the progress display.
    Busy = false;
    TrackBar3.SetPosition(entryZoom);
    return;
  }
  Finalize();
  TrackBar3.SetPosition(entryZoom);
  Busy = false;
}

void TForm1::ProcessSobelFilter() { RunChain(1, {.recentre = false}); }
void TForm1::ProcessColourSobel() { RunChain(2, {.recentre = false}); }
void TForm1::ProcessPenandInkSketch() { RunChain(3, {}); }
void TForm1::ProcessPainting() { RunChain(4, {}); }
void TForm1::ProcessPainting2() { RunChain(5, {.recentre = false}); }
void TForm1::ProcessPainting3() { RunChain(6, {}); }
void TForm1::ProcessPainting4() { RunChain(7, {}); }
void TForm1::ProcessRegionGrowing() { RunChain(program_.Context().CurrentEffect() == 8 ? 8 : 9, {}); }
void TForm1::ProcessColouredSquares() { RunChain(10, {.recentre = false}); }
void TForm1::ProcessColouredCircles() { RunChain(11, {.recentre = false}); }
void TForm1::ProcessVivify() { RunChain(12, {}); }
void TForm1::ProcessAlphaBlend() { RunChain(13, {.recentre = false}); }
void TForm1::ProcessNoFilter() { RunChain(14, {.recentre = false}); }
void TForm1::ProcessRandomStrokes() { RunChain(15, {.recentre = false}); }
void TForm1::ProcessPencilStrokes() { RunChain(16, {.recentre = false}); }
void TForm1::ProcessCartoonify() { RunChain(17, {}); }

void TForm1::ProcessColourInk() {
  RunChain(18, {});
  if (!BatchVisible(program_)) ReshowPanelPending = true;
}

void TForm1::ProcessSepia() { RunChain(19, {}); }

void TForm1::ProcessExpressivePainting() {
  // Busy stays clear until the renderer sets it; the result takes the
  // source's size and both show before it starts.
  ShowNaturalSize();
  ResultWidth = SourceWidth;
  ResultHeight = SourceHeight;
  Image2.SetBounds(Image2.Left(), Image2.Top(), Image1.Width(), Image1.Height());
  CenterImages();
  Image1.Refresh();
  Image2.Refresh();
  program_.App.ProcessMessages();
  RunFullSizeEffect(program_.Context(), 20);
  Finalize();
  Busy = false;
  program_.Form4().RenderingEffect = 0;
}

void TForm1::ProcessPenandInkSketch2() { RunChain(21, {}); }
void TForm1::ProcessRandomPolygons() { RunChain(22, {}); }
void TForm1::ProcessNewPencilSketch() { RunChain(23, {}); }
void TForm1::ProcessPencilSketch5() { RunChain(24, {}); }
void TForm1::ProcessShadedTriangles() { RunChain(25, {}); }

void TForm1::ProcessHalfToneLines() {
  const int zoom = TrackBar3.Position();
  RunChain(26, {});
  TrackBar3.SetPosition(zoom);
}

void TForm1::ProcessPainting9() { RunChain(27, {}); }
void TForm1::ProcessPainting10() { RunChain(28, {}); }

// ---------------------------------------------------------- stopping a run

bool TForm1::AskStopQuestion() {
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  const int answer = app.MessageBox(StopProcessQuestion, CancelProcess1.Caption,
                                    MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
  app.RestoreTopMosts();
  return answer == IDOK;
}

void TForm1::FormKeyDown(TKey& key, TShiftState) {
  // The other keys of the window come with its keyboard feature.
  if (key == VK_ESCAPE && Busy && !BatchVisible(program_)) {
    if (AskStopQuestion()) {
      program_.Context().SetStopRequested(true);
      program_.Form4().Show();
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
  program_.Form4().Show();
}

void TForm1::Sketchit1Click() {
  TForm4& panel = program_.Form4();
  panel.BringToFront();
  panel.PanelDocked = false;
  if (Busy) return;
  if (TForm9* text = program_.Form9Ptr(); text && text->Visible()) text->Close();
  if (BatchVisible(program_)) return;
  ReshowPanelPending = false;
  panel.Show();
  panel.Repaint();
  if (panel.Panel1.Visible()) panel.Image8MouseEnter();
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
    Busy = false;
    app.RestoreTopMosts();
    return;
  }
  // The result's centre at the source's size. The frame and the caption of
  // the frames and text dialogs join here with those dialogs.
  TBitmap& result = Image2.Picture();
  const int wr = result.Width(), hr = result.Height();
  const int ws = SourceWidth, hs = SourceHeight;
  TBitmap cropped(ws, hs);
  cropped.Fill(program_.Form4().FrameFillColour);
  // The block is exactly the source's size, so nothing is stretched when a
  // side is odd.
  const int x0 = wr / 2 - ws / 2, y0 = hr / 2 - hs / 2;
  cropped.Canvas().CopyRect(Rect(0, 0, ws, hs), result.Canvas(), Bounds(x0, y0, ws, hs));
  result.Assign(cropped);
  Image2.PictureChanged();
  Image2.Refresh();
  ResultWidth = result.Width();
  ResultHeight = result.Height();
  Busy = false;
  if (!BatchVisible(program_)) ReshowPanelPending = true;
  CenterImages();
  app.RestoreTopMosts();
  if (program_.Form4().PanelDocked) program_.Form4().Image7Click();
}
