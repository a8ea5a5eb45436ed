// The script runner: the grid's steps from the top down, each effect step
// through the effect panel and the main window's full-size run, each
// picture command here; then the last pass with the finishing options, the
// first source put back and the windows restored.
#include <vector>

#include "automation/batch_window.h"
#include "automation/script_window.h"
#include "automation/wait_window.h"
#include "imaging/filters.h"
#include "imaging/histogram.h"
#include "imaging/resample.h"
#include "platform/core/arith.h"
#include "platform/ui/messages.h"

namespace {

// The list row of the effect that only finishes the result.
constexpr int FinishOnlyRow = 34;
// The "No effect" heading, shown for a code the runner does not know.
constexpr int NoEffectRow = 33;
constexpr int VeilAlpha = 190;
constexpr int SeeThrough = 1;

// The first line that cannot run and why, or "" when every line can.
std::string FirstBadLine(const TStringGrid& grid) {
  std::vector<std::string> line(ScriptColumns);
  for (int r = 1; r < grid.RowCount(); ++r) {
    for (int c = 0; c < ScriptColumns; ++c) line[c] = grid.Cell(c, r);
    const std::string problem = ScriptLineProblem(line);
    if (!problem.empty()) return Tr("Script line {1} cannot run: {2}.", {std::to_string(r), problem});
  }
  return "";
}

int CellValue(const TStringGrid& grid, int col, int row) {
  const std::string& text = grid.Cell(col, row);
  return text.empty() ? 0 : StrToInt(text);
}

}  // namespace

void TForm14::Delay(int ms) {
  Clock& clock = program_.App.GetClock();
  const int64_t start = clock.NowMs();
  while (clock.NowMs() - start < ms) {
    program_.App.ProcessMessages();
    clock.Sleep(1);
  }
}

void TForm14::SpeedButton1Click() {
  // A hand-edited grid is refused before anything is hidden.
  const std::string problem = FirstBadLine(StringGrid1);
  if (!problem.empty()) {
    program_.App.ShowMessage(problem);
    return;
  }
  // While the batch dialog shows, the panel's Draw only closes the panel:
  // every effect step would end with nothing run. The script needs the
  // panel as the batch does, and the batch dialog goes, as the panel goes
  // when the batch dialog is opened.
  if (TForm2* batch = program_.Form2Ptr(); batch && batch->Visible()) batch->Close();
  if (EffectPanelDriver* panel = program_.PanelDriver()) panel->Window().Hide();
  program_.MainWindow().ShowVeil(VeilAlpha);
  program_.Run.StopRequested = true;
  program_.App.ProcessMessages();
  // The program stays on screen under its veil rather than minimised: a
  // minimised window takes no keys, and the run could not be stopped.
  Timer2.SetInterval(1000);
}

bool TForm14::WaitForRun() {
  MainWindowLink& main = program_.MainWindow();
  TForm15* wait = program_.Form15Ptr();
  // The wait window's loop has idle moments, which clear the stop that
  // Draw raised; the run timer then starts the run inside it. It is shown
  // again for as long as the run has not started, so that nothing goes on
  // before the run has ended.
  // A program that is ending runs no more loops (a modal one returns at
  // once), so the run cannot start: the step ends as stopped.
  TApplication& app = program_.App;
  if (wait) {
    do {
      wait->Timer1.SetInterval(1000);
      wait->ShowModal();
    } while (main.RunPending() && !app.Terminated());
  }
  if (app.Terminated()) return true;
  while (program_.Run.Busy.Running()) {
    Delay(250);
    if (program_.Run.StopRequested) return true;
  }
  return false;
}

bool TForm14::RunStep(int row, const TBitmap& sourceCopy) {
  const int code = StrToInt(StringGrid1.Cell(ScriptCodeColumn, row));
  if (code >= 100) {
    RunPictureCommand(code, row, sourceCopy);
    return false;
  }
  EffectPanelDriver* panel = program_.PanelDriver();
  if (!panel) return true;
  panel->HighlightRow(getitemnumber(code));
  panel->ClickSelectedRow();
  for (int c = 1; c <= 5; ++c)
    if (!StringGrid1.Cell(c, row).empty()) panel->SetSlider(c - 1, StrToInt(StringGrid1.Cell(c, row)));
  program_.App.ProcessMessages();
  panel->PressDraw();
  return WaitForRun();
}

void TForm14::RunPictureCommand(int code, int row, const TBitmap& sourceCopy) {
  MainWindowLink& main = program_.MainWindow();
  switch (code) {
    case ResizeLeft: resizeleftimage(CellValue(StringGrid1, 1, row), CellValue(StringGrid1, 2, row)); break;
    case AutoContrast: {
      RunState& run = program_.Run;
      TScreen& screen = program_.App.Screen();
      run.Busy = true;
      screen.SetCursor(crHourGlass);
      TBitmap& source = program_.Context().SourcePane();
      EqualizeHistogram(source, 0.23f);
      SharpenAdaptive(source, source, 25);
      main.SourceChanged();
      run.Busy = false;
      screen.SetCursor(crDefault);
      main.RecordSnapshot(1);
      break;
    }
    case RotateLeft:
    case RotateRight: main.TurnPictures(code == RotateRight); break;
    case StoreLeft: Storeimage(main.SourcePicture()); break;
    case StoreRight: Storeimage(main.ResultPicture()); break;
    case RetrieveLeft: Retrieveimage("left"); break;
    case RetrieveRight: Retrieveimage("right"); break;
    case ResizeRight: resizerightimage(CellValue(StringGrid1, 1, row), CellValue(StringGrid1, 2, row)); break;
    case SwapPictures: swapimages(); break;
    case RestoreSource: RestoreSourceBitmap(sourceCopy); break;
    case InvertColours:
      main.InvertPictures();
      main.RecordSnapshot(1);
      main.RecordSnapshot(2);
      break;
    default:
      if (EffectPanelDriver* panel = program_.PanelDriver()) panel->HighlightRow(NoEffectRow);
      break;
  }
}

void TForm14::Timer2Timer() {
  TApplication& app = program_.App;
  MainWindowLink& main = program_.MainWindow();
  EffectPanelDriver* panel = program_.PanelDriver();
  main.RepaintVeil();
  Timer2.SetInterval(0);
  program_.Run.StopRequested = true;
  // Only a stop answered during this run ends it.
  program_.Run.ProcessStopAnswered = false;
  app.ProcessMessages();
  main.ShowScriptRunning(true);
  SetAlphaBlendValue(SeeThrough);
  // The panel's blending may be off since it was last expanded: its value
  // alone would leave it opaque over the main window, taking the keys.
  if (panel) {
    panel->Window().SetAlphaBlend(true);
    panel->Window().SetAlphaBlendValue(SeeThrough);
  }
  TBitmap sourceCopy = main.SourcePicture();
  sourceCopy.SetPixelFormat(pf24bit);
  const EffectPanelDriver::Finishing chosen = panel ? panel->FinishingOptions() : EffectPanelDriver::Finishing{};
  if (panel) panel->SetFinishingOptions({});

  // Whatever a step does, even an error, the run ends with the windows back.
  // Busy is held from the first step to the end: between two steps a
  // picture pasted, dropped or opened, or an undo, would change what the
  // later steps work on.
  struct End {
    TForm14& form;
    BusyFlag& busy;
    const TBitmap& source;
    const EffectPanelDriver::Finishing& options;
    ~End() {
      form.EndRun(source, options);
      busy.Hold(false);
    }
  } end{*this, program_.Run.Busy, sourceCopy, chosen};
  program_.Run.Busy.Hold(true);

  bool stopped = false;
  for (int r = 1; r < StringGrid1.RowCount() && !stopped; ++r) {
    if (StringGrid1.Cell(ScriptCodeColumn, r).empty()) continue;
    StringGrid1.SetRow(r);
    // The user who answered the stop question stops the script, not only
    // the effect that was running when it came; so does quitting.
    stopped = RunStep(r, sourceCopy) || program_.Run.ProcessStopAnswered || app.Terminated();
  }
  if (panel) panel->SetFinishingOptions(chosen);
  if (!stopped && panel && (chosen.Frame || chosen.Text || chosen.Texture)) {
    swapimages();
    panel->HighlightRow(FinishOnlyRow);
    panel->ClickSelectedRow();
    app.ProcessMessages();
    panel->PressDraw();
    // The first source goes back only once this run has ended.
    WaitForRun();
  }
}

void TForm14::EndRun(const TBitmap& sourceCopy, const EffectPanelDriver::Finishing& options) {
  TApplication& app = program_.App;
  MainWindowLink& main = program_.MainWindow();
  EffectPanelDriver* panel = program_.PanelDriver();
  // Each step of the way back runs, even after one of them fails.
  const auto step = [&app](const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      app.HandleException(e);
    }
  };
  program_.Run.ProcessStopAnswered = false;
  step([&] {
    if (panel) panel->SetFinishingOptions(options);
  });
  step([&] { RestoreSourceBitmap(sourceCopy); });
  step([&] { program_.MainWindow().HideVeil(); });
  SetAlphaBlendValue(255);
  if (panel) panel->Window().SetAlphaBlendValue(255);
  step([&] {
    app.Restore();
    app.ProcessMessages();
  });
  step([&] {
    if (panel) panel->Window().BringToFront();
    BringToFront();
    SetStayOnTop(true);
    if (panel) panel->Window().Show();
    main.ShowScriptRunning(false);
    main.ActivateMainWindow();
    if (panel) panel->Expand();
    app.ProcessMessages();
    if (panel) {
      TForm& window = panel->Window();
      window.PlaceInsideScreen(Left() + Width(), Top());
    }
  });
}

void TForm14::swapimages() {
  if (program_.Run.Busy.Running()) return;
  program_.MainWindow().SwapPictures();
  if (EffectPanelDriver* panel = program_.PanelDriver()) panel->ResetPreviewWindow();
}

void TForm14::Storeimage(const TBitmap& bmp) {
  TBitmap copy = bmp;
  copy.SetPixelFormat(pf24bit);
  StoredBitmap = std::move(copy);
}

void TForm14::Retrieveimage(const std::string& side) {
  if (!StoredBitmap) return;
  std::string lower = side;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const int kind = lower == "left" ? 1 : lower == "right" ? 2 : 0;
  if (kind == 0) return;
  MainWindowLink& main = program_.MainWindow();
  main.PutPicture(kind, *StoredBitmap);
  main.RecordSnapshot(kind);
}

namespace {

// The pane's picture resampled to w x h (nothing below 2 pixels), then
// its snapshot.
bool ResizePane(AutomationHost& program, int kind, int w, int h) {
  if (w < 2 || h < 2) return false;
  program.App.ProcessMessages();
  MainWindowLink& main = program.MainWindow();
  TBitmap picture = kind == 1 ? main.SourcePicture() : main.ResultPicture();
  TBitmap resized(w, h);
  resized.SetPixelFormat(pf24bit);
  ResampleBilinear16(picture, resized);
  main.PutPicture(kind, resized);
  return true;
}

}  // namespace

void TForm14::resizeleftimage(int w, int h) {
  if (!ResizePane(program_, 1, w, h)) return;
  if (EffectPanelDriver* panel = program_.PanelDriver()) panel->PreviewOriginFor(w);
  MainWindowLink& main = program_.MainWindow();
  // Named as the resize command names it: by the file it was opened from.
  if (const std::string file = main.OpenedFileName(); !file.empty()) main.WriteStatusLine(file);
  main.RecordSnapshot(1);
}

void TForm14::resizerightimage(int w, int h) {
  if (ResizePane(program_, 2, w, h)) program_.MainWindow().RecordSnapshot(2);
}

void TForm14::RestoreSourceBitmap(const TBitmap& sourceBmp) {
  MainWindowLink& main = program_.MainWindow();
  main.PutPicture(1, sourceBmp);
  main.RecordSnapshot(1);
}
