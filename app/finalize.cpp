// The finishing pass at the end of every full-size run: a stopped run is
// wound down as it is; a finished one is cropped to the source's size and
// gets the frame of the frames dialog and the caption of the text dialog.
#include <algorithm>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "effects/painting/random_strokes.h"
#include "imaging/frames.h"
#include "imaging/progress.h"
#include "panel/dialogs.h"
#include "panel/frames_dialog.h"

namespace {

bool BatchVisible(const Program& program) {
  const TForm2* batch = program.Form2Ptr();
  return batch && batch->Visible();
}

}  // namespace

void TForm1::Finalize() {
  TApplication& app = program_.App;
  app.NormalizeTopMosts();
  FramesDialogLink* frames = program_.Form5Ptr();
  if (frames) frames->RefreshUnseen();
  if (program_.Run.StopRequested) {
    FinishStoppedRun();
    return;
  }
  EffectPanelLink* panel = program_.EffectPanel();
  const TColor fill = panel ? panel->FrameFill() : clBlack;
  // Without the dialog (it failed to build) no frame can be made.
  const bool addFrame = panel && frames && panel->AddFrameChosen();
  const int type = frames ? frames->ChosenFrameType() : SimpleFrame;
  const int margin = frames ? frames->FrameMargin() : 0;
  const bool framed = addFrame && type != TriptychFrame;
  const bool pictureFrame = addFrame && (type == RealisticFrame || type == ColouredFrame);
  const int e = framed ? margin : 0, h = e / 2;

  // The picture's own top and left edges darken where the frame will
  // overlap it.
  TBitmap& result = Image2.Picture();
  if (pictureFrame) ShadeInnerEdges(result);

  // The result's centre at the source's size, on a border of the fill
  // colour. The block is exactly the source's size, so nothing is
  // stretched when a side is odd.
  const int wr = result.Width(), hr = result.Height();
  const int ws = SourceWidth, hs = SourceHeight;
  // Unframed at the source's size, the block is the whole result: nothing
  // to copy.
  if (!framed && wr == ws && hr == hs && ws > 0 && hs > 0 && result.PixelFormat() == pf24bit) {
    Image2.PictureChanged();
    Image2.Refresh();
    FinishRun(addFrame, type, margin, fill);
    return;
  }
  TBitmap canvas(std::max(1, ws + e), std::max(1, hs + e));
  canvas.Fill(fill);
  const int x0 = wr / 2 - ws / 2, y0 = hr / 2 - hs / 2;
  canvas.Canvas().CopyRect(Bounds(h, h, ws, hs), result.Canvas(), Bounds(x0, y0, ws, hs));
  const int cw = canvas.Width(), ch = canvas.Height();
  TCanvas& c = canvas.Canvas();
  if (framed && margin > 0) {
    // The picture's two outermost pixel rings go to the fill colour.
    c.Brush.Style = bsClear;
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    c.Pen.Color = fill;
    c.Rectangle(h, h, cw - h, ch - h);
    c.Rectangle(h + 1, h + 1, cw - h - 1, ch - h - 1);
    if (type == LinedFrame) {
      const int g = (margin - 5) / 2;
      c.Pen.Color = panel->FrameLine();
      c.Rectangle(g, g, cw - g, ch - g);
    }
    c.Brush.Style = bsSolid;
  }
  result = std::move(canvas);
  Image2.PictureChanged();
  Image2.Refresh();
  ResultWidth = result.Width();
  ResultHeight = result.Height();
  if (pictureFrame) ShadeInnerEdges(result);
  FinishRun(addFrame, type, margin, fill);
}

// The frame, the caption and the run's end, after the result is cut to the
// source's size.
void TForm1::FinishRun(bool addFrame, int type, int margin, TColor fill) {
  TApplication& app = program_.App;
  FramesDialogLink* frames = program_.Form5Ptr();
  EffectPanelLink* panel = program_.EffectPanel();
  TBitmap& result = Image2.Picture();
  if (addFrame) {
    switch (type) {
      case BrushstrokeFrame: PaintBrushstrokeFrame(margin, fill); break;
      case RealisticFrame: frames->AddFrame(result, frames->RealisticPictureNumber()); break;
      case ColouredFrame: frames->AddColorFrame(result, frames->ColouredPictureNumber()); break;
      case TriptychFrame: frames->MakeTriptych(result, margin); break;
      default: break;
    }
    Image2.PictureChanged();
    Image2.Refresh();
  }

  ResultWidth = result.Width();
  ResultHeight = result.Height();
  program_.Run.Busy = false;
  if (!BatchVisible(program_)) ReshowPanelPending = true;
  CenterImages();
  // The caption step: the text dialog draws it.
  if (panel && panel->AddTextChosen()) AddCaption();
  app.RestoreTopMosts();
  if (panel && panel->Docked()) panel->Collapse();
}

// A stopped run keeps its partial result as it is.
void TForm1::FinishStoppedRun() {
  TApplication& app = program_.App;
  app.Screen().SetCursor(crDefault);
  ResultWidth = SourceWidth;
  ResultHeight = SourceHeight;
  SetMenu(nullptr);
  ActionMainMenuBar1.Show();
  ShowProgress(program_.Context(), 100, 100, 1, 1);
  CenterImages();
  program_.Run.Busy = false;
  app.RestoreTopMosts();
}

// Brush strokes in the picture's own colours along its four sides, fading
// into it, under a cover that shows the unframed picture meanwhile.
void TForm1::PaintBrushstrokeFrame(int margin, TColor fill) {
  TApplication& app = program_.App;
  AppRenderContext& ctx = program_.Context();
  RunState& run = program_.Run;
  TBitmap& result = Image2.Picture();
  CenterImages();
  Image7.SetPicture(result);
  Image7.SetStretch(true);
  Image7.SetBounds(Image2.Left(), Image2.Top(), Image2.Width(), Image2.Height());
  Image7.BringToFront();
  Image7.Show();
  ShowBusyIndicator();
  run.Finalizing = true;
  run.Busy = true;
  app.Screen().SetCursor(crHourGlass);
  // Whatever happens, the picture is uncovered again.
  struct Uncover {
    TForm1& main;
    RunState& run;
    TApplication& app;
    ~Uncover() {
      run.Busy = false;
      app.Screen().SetCursor(crDefault);
      run.Finalizing = false;
      main.Image7.Hide();
      main.HideBusyIndicator();
    }
  } uncover{*this, run, app};

  const int t = std::max(10, (margin / 2) * 2);
  struct Band {
    FrameBand side;
    int size, strokes, precision;
  };
  const Band bands[] = {{FrameBand::Top, std::min(120, t / 3 + 20), 40, 190},
                        {FrameBand::Bottom, std::min(120, t / 3 + 20), 40, 190},
                        {FrameBand::Left, std::min(100, t / 3 + 18), 55, 230},
                        {FrameBand::Right, std::min(100, t / 3 + 18), 55, 230}};
  for (const Band& band : bands) {
    const TRect r = FrameBandRect(result, band.side, t);
    TBitmap picture(r.Width(), r.Height());
    picture.Canvas().CopyRect(Rect(0, 0, r.Width(), r.Height()), result.Canvas(), r);
    TBitmap strokes(r.Width(), r.Height());
    strokes.Fill(fill);
    RenderRandomStrokes(ctx, picture, strokes, band.size, 150, band.strokes, 0, band.precision);
    // The painter clears them as it ends.
    run.Busy = true;
    app.Screen().SetCursor(crHourGlass);
    BlendFrameBand(result, strokes, band.side, t);
  }
  Image2.PictureChanged();
  Image2.Refresh();
}

// The caption of the text dialog, drawn by its OK button (which closes
// the dialog).
void TForm1::AddCaption() {
  TextDialogLink& text = program_.Form9();
  text.AddCaptionToResult();
}
