/*
 * Answers the picture routines' questions and carries out their requests by passing each one on to
 * the run flags, the main window, the effect panel or the application. Nothing is cached, so an
 * answer can change between two calls, above all after ProcessMessages. Bitmaps are handed out by
 * reference: a routine draws straight into a pane and then calls the matching refresh. For the
 * progress display, ProgressOpen comes first, ProgressReport follows as often as needed, and
 * ProgressClose puts the normal status line back.
 */
#include "app/app_context.h"

#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "panel/effect_panel.h"

bool AppRenderContext::Busy() const { return program_.Run.Busy; }
void AppRenderContext::SetBusy(bool busy) { program_.Run.Busy = busy; }
bool AppRenderContext::StopRequested() const { return program_.Run.StopRequested; }
void AppRenderContext::SetStopRequested(bool stop) { program_.Run.StopRequested = stop; }
bool AppRenderContext::BatchCancelled() const { return program_.Run.BatchCancelled; }
void AppRenderContext::SetBatchCancelled(bool cancelled) { program_.Run.BatchCancelled = cancelled; }
// Can only be read through this class. PaintBrushstrokeFrame sets the flag directly in the run
// state while its strokes are being painted.
bool AppRenderContext::Finalizing() const { return program_.Run.Finalizing; }
bool AppRenderContext::ManualBrushActive() const { return program_.Form1().ManualBrushActive; }

// The panel's choices through its link; an error naming the panel when it
// failed to build.
EffectPanelLink& AppRenderContext::Panel() const { return program_.Form4(); }

int AppRenderContext::CurrentEffect() const { return Panel().ChosenEffect(); }
void AppRenderContext::SetCurrentEffect(int effect) { Panel().SetChosenEffect(effect); }
// Asks for the pointer instead of going through Panel(), so a panel that does not exist counts as
// not visible and raises no error.
bool AppRenderContext::PanelVisible() const {
  const TForm* panel = program_.Form4Ptr();
  return panel && panel->Visible();
}
void AppRenderContext::ShowPanel() { Panel().ShowPanelWindow(); }
int AppRenderContext::Slider(int slot) const { return Panel().SlotPosition(slot); }
void AppRenderContext::SetSlider(int slot, int position) { Panel().SetSlotPosition(slot, position); }
bool AppRenderContext::MaxMarked(int slot) const { return Panel().SlotMaxMarked(slot); }
bool AppRenderContext::SoftenEdges() const { return Panel().SoftenChosen(); }
bool AppRenderContext::PaperTexture() const { return Panel().TextureChosen(); }
int AppRenderContext::TextureStrengthIndex() const { return Panel().TextureStrengthChosen(); }
bool AppRenderContext::UseCustomBrush() const { return Panel().CustomBrushChosen(); }
bool AppRenderContext::DoubleBrushSize() const { return Panel().DoubleBrushChosen(); }
TColor AppRenderContext::FrameFillColour() const { return Panel().FrameFill(); }
TBitmap& AppRenderContext::PreviewPicture() { return Panel().PreviewPane(); }
void AppRenderContext::RefreshPreview() { Panel().RefreshPreviewPane(); }

TBitmap& AppRenderContext::SourcePane() { return program_.Form1().Image1.Picture(); }
// This is the main window's own bitmap. Finalize moves a bitmap of another size into it, so sizes
// and row pointers taken earlier must be fetched again after that.
TBitmap& AppRenderContext::ResultPane() { return program_.Form1().Image2.Picture(); }

// Drawing through the reference from ResultPane does not pass through the image control, so the
// control is told of the change first and then repainted.
void AppRenderContext::RefreshResultPane() {
  TImage& result = program_.Form1().Image2;
  result.PictureChanged();
  result.Refresh();
}

void AppRenderContext::CenterImages() { program_.Form1().CenterImages(); }
// Width and height are stored numbers that the finishing pass sets, not measurements of the pane's
// bitmap, so the two can differ while a run is drawing.
int AppRenderContext::ResultWidth() const { return program_.Form1().ResultWidth; }
int AppRenderContext::ResultHeight() const { return program_.Form1().ResultHeight; }
int64_t AppRenderContext::AverageRed() const { return program_.Form1().AverageRed; }
int64_t AppRenderContext::AverageGreen() const { return program_.Form1().AverageGreen; }
int64_t AppRenderContext::AverageBlue() const { return program_.Form1().AverageBlue; }

void AppRenderContext::SetAverageColour(int64_t red, int64_t green, int64_t blue) {
  TForm1& main = program_.Form1();
  main.AverageRed = red;
  main.AverageGreen = green;
  main.AverageBlue = blue;
}

void AppRenderContext::ShowMessage(const std::string& text) { program_.App.ShowMessage(text); }
void AppRenderContext::ResetCursor() { program_.App.Screen().SetCursor(crDefault); }

// The status panel swaps its status line for the bar and the percent, and
// the main menu bar gives way to the run bar while a run shows progress.
void AppRenderContext::ProgressOpen() {
  TForm1& main = program_.Form1();
  main.Label1.Hide();
  main.ProgressBar1.SetPosition(0);
  main.ProgressBar1.SetMax(100);
  main.ProgressBar1.Show();
  main.Label4.Hide();
  main.Label3.Show();
  // When the form has a menu set, the two action bars are left alone here. ProgressClose removes
  // that menu and brings ActionMainMenuBar1 back in either case.
  if (!main.Menu()) {
    main.ActionMainMenuBar1.Hide();
    main.ActionMainMenuBar2.Show();
  }
}

void AppRenderContext::ProgressReport(int percent) {
  TForm1& main = program_.Form1();
  main.ProgressBar1.SetPosition(percent);
  // The position is read back from the bar, so the caption and the taskbar show the same number as
  // the bar, whatever it does with a percent outside its range.
  const int shown = main.ProgressBar1.Position();
  main.Label3.SetCaption(std::to_string(shown) + "%");
  // The service pointer is used without a test of its own, so TaskbarAvailable may be true only
  // while a taskbar service exists.
  if (main.TaskbarAvailable) {
    TaskbarService* taskbar = program_.App.GetServices().Taskbar;
    taskbar->SetProgressState(TaskbarState::Normal);
    taskbar->SetProgressValue(static_cast<uint64_t>(shown), 100);
  }
}

// Sets a fixed end state instead of restoring a saved one, so it does not depend on how far the
// run got.
void AppRenderContext::ProgressClose() {
  TForm1& main = program_.Form1();
  main.ProgressBar1.Hide();
  main.Label1.Show();
  main.SetMenu(nullptr);
  main.ActionMainMenuBar1.Show();
  main.ActionMainMenuBar2.Hide();
  if (main.TaskbarAvailable) program_.App.GetServices().Taskbar->SetProgressState(TaskbarState::NoProgress);
  main.Label3.Hide();
  main.Label4.Show();
}

// Handlers run inside this call and can change the run flags, so a routine has to read
// StopRequested again afterwards to notice a stop.
void AppRenderContext::ProcessMessages() { program_.App.ProcessMessages(); }

TBitmap& AppRenderContext::Picture(Artwork id) { return program_.Artwork().Get(id); }
