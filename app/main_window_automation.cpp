// What the main window does for the script window and the batch dialog:
// their menu commands and the picture services they call.
#include <algorithm>

#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "imaging/artwork.h"
#include "panel/effect_panel.h"

namespace {

// Shows the turning busy picture over the result pane, opens the script and batch windows, and
// puts pictures into the two panes. The two menu commands do nothing while a run is busy, whereas
// the script's turn and swap steps refuse only when Busy.Running() is true. PutPicture,
// PutBatchPicture and SwapPictures share one order: new picture in, natural sizes taken, zoom to
// 100, images centred.
constexpr int BusyIndicatorCell = 48;
constexpr int BusyFrameMs = 100;

}  // namespace

void TForm1::BindAutomationCommands() {
  Scripting1.OnExecute = [this] { Script1Click(); };
  Batch1.OnExecute = [this] { Batchprocessing1Click(); };
  // Interval 0 leaves the timer idle until ShowBusyIndicator sets BusyFrameMs.
  BusyTimer.SetInterval(0);
  BusyTimer.SetOnTimer([this] { BusyTimerTimer(); });
}

void TForm1::ShowBusyIndicator() {
  busyFrame_ = 0;
  const TBitmap& strip = program_.Artwork().Get(Artwork::BusyIndicator);
  TBitmap cell(BusyIndicatorCell, BusyIndicatorCell);
  // The cell's edges clip the strip, so only its first 48 pixels, frame 0, remain.
  cell.Canvas().Draw(0, 0, strip);
  Image6.SetPicture(std::move(cell));
  Image6.SetBounds(Image2.Left() + Image2.Width() / 2 - BusyIndicatorCell / 2,
                   Image2.Top() + Image2.Height() / 2 - BusyIndicatorCell / 2, BusyIndicatorCell, BusyIndicatorCell);
  Image6.BringToFront();
  Image6.Show();
  // The loop's timers turn it, also inside the runs' own event-loop passes.
  BusyTimer.SetInterval(BusyFrameMs);
}

void TForm1::HideBusyIndicator() {
  BusyTimer.SetInterval(0);
  Image6.Hide();
}

void TForm1::BusyTimerTimer() {
  if (!Image6.Visible()) {
    BusyTimer.SetInterval(0);
    return;
  }
  const TBitmap& strip = program_.Artwork().Get(Artwork::BusyIndicator);
  // A strip narrower than one cell still counts as one frame, since the modulo below must not
  // divide by zero. A 384-pixel strip gives 8 frames: frame 7 is followed by 0, and frame 3 is
  // drawn from x = -144.
  const int frames = std::max(1, strip.Width() / BusyIndicatorCell);
  busyFrame_ = (busyFrame_ + 1) % frames;
  // The cell is drawn in place: the picture keeps its size and control.
  Image6.Picture().Canvas().Draw(-busyFrame_ * BusyIndicatorCell, 0, strip);
  Image6.PictureChanged();
}

void TForm1::Script1Click() {
  if (program_.Run.Busy) return;
  TForm14* scripts = program_.Form14Ptr();
  if (!scripts) return;
  Sketchit1Click();
  scripts->Show();
}

void TForm1::Batchprocessing1Click() {
  if (program_.Run.Busy) return;
  TForm2* batch = program_.Form2Ptr();
  if (!batch) return;
  if (TForm4* panel = program_.Form4Ptr(); panel && panel->Visible()) panel->Close();
  batch->Show();
}

bool TForm1::RunPending() const { return Timer1.Enabled() && Timer1.Interval() > 0; }

void TForm1::PutPicture(int kind, const TBitmap& picture) {
  ShowNaturalSize();
  // Kind 1 is the source pane; any other value goes to the result pane.
  TImage& pane = kind == 1 ? Image1 : Image2;
  TBitmap copy = picture;
  copy.SetPixelFormat(pf24bit);
  pane.SetPicture(std::move(copy));
  TakeNaturalSizes();
  TrackBar3.SetPosition(100);
  CenterImages();
  if (kind == 1) StatusLine();
}

void TForm1::PutBatchPicture(TBitmap&& picture, const std::string& path) {
  ShowNaturalSize();
  picture.SetPixelFormat(pf24bit);
  // Copied here first and moved second: the reverse order would hand the result pane a moved-from
  // bitmap.
  Image2.SetPicture(picture);
  Image1.SetPicture(std::move(picture));
  TakeNaturalSizes();
  TrackBar3.SetPosition(100);
  CenterImages();
  ImageName = path;
  OpenPictureDialog1.FileName = path;
}

// A script's steps: its Busy is held, and only a run under way refuses them.
void TForm1::TurnPictures(bool right) {
  if (!program_.Run.Busy.Running()) TurnBothPictures(right ? 90 : -90);
}

void TForm1::SwapPictures() {
  if (program_.Run.Busy.Running()) return;
  const int zoom = TrackBar3.Position();
  SwapImages();
  TakeNaturalSizes();
  TrackBar3.SetPosition(100);
  CenterImages();
  FreshImage = true;
  // Sizes are taken and images centred at 100, then the earlier zoom returns, for example 250 to
  // 100 to 250.
  TrackBar3.SetPosition(zoom);
}

void TForm1::SourceChanged() {
  Image1.PictureChanged();
  Image1.Refresh();
}

void TForm1::ShowScriptRunning(bool running) {
  ScriptRunning = running;
  Savecurrentimage1.Enabled = !running;
  if (running)
    ShowBusyIndicator();
  else
    HideBusyIndicator();
}

void TForm1::EnableRotateShortcuts(bool on) {
  RotLeft1.ShortCut = on ? 'L' : 0;
  RotRight1.ShortCut = on ? 'R' : 0;
}
