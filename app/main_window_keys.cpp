// The main window's own keys, its toolbar of icons with the hover
// highlight, and the placement of every hint of the program.
#include <algorithm>

#include "app/app_context.h"
#include "app/main_window.h"
#include "app/program.h"
#include "automation/automation_forms.h"
#include "links/window_links.h"
#include "panel/effect_panel.h"

namespace {

// Handles the main window's keys, lays out the seventeen toolbar icons, runs their commands and
// centres the hints. Entering an icon puts one shared highlight image over it, so clicks land on
// the highlight, and ToolbarIconAt works out the icon from the pointer's position. Holding numpad
// plus or minus, or a zoom icon, sets ZoomDirection and starts Timer3; the release stops the timer
// and puts ZoomDirection back to -1 and ZoomStep to 1.
struct IconPlace {
  int left, top;
  const char* hint;
};

// Icons 1 to 14 as laid out; 15 to 17 follow the panel's right edge.
constexpr IconPlace IconPlaces[17] = {
    {5, 5, "Open a picture"},
    {43, 5, "Save the drawing as\u2026"},
    {81, 5, "Copy drawing to clipboard"},
    {119, 5, "Paste image from clipboard"},
    {155, 5, "Undo"},
    {193, 5, "Redo"},
    {231, 5, "Crop to selection"},
    {269, 5, "Modify source image"},
    {307, 2, "Drawing parameters..."},
    {345, 5, "Add text"},
    {383, 5, "Print\u2026"},
    {421, 5, "About Artimorphica"},
    {459, 5, "Online help"},
    {497, 4, "How about a coffee?"},
    {0, 5, "zoom \u2013"},
    {0, 5, "zoom 100%"},
    {0, 5, "zoom +"},
};

bool BatchShown(const Program& program) {
  const TForm2* batch = program.Form2Ptr();
  return batch && batch->Visible();
}

}  // namespace

TImage* TForm1::Icon(int n) {
  TImage* icons[17] = {&icon1,  &icon2,  &icon3,  &icon4,  &icon5,  &icon6,  &icon7,  &icon8, &icon9,
                       &icon10, &icon11, &icon12, &icon13, &icon14, &icon15, &icon16, &icon17};
  // Icons count from 1; a number outside 1 to 17 gives null.
  return n >= 1 && n <= 17 ? icons[n - 1] : nullptr;
}

void TForm1::BuildToolbar() {
  for (int n = 1; n <= 17; ++n) {
    TImage& icon = *Icon(n);
    icon.SetBounds(IconPlaces[n - 1].left, IconPlaces[n - 1].top, 32, 32);
    icon.SetCursor(crHandPoint);
    icon.SetHint(IconPlaces[n - 1].hint);
    icon.OnMouseEnter = [this, &icon] { icon1MouseEnter(icon); };
  }
  // Each greyed twin sits at its icon's place, and SetHistoryIcons shows exactly one of each pair.
  icon5off.SetBounds(icon5.Left(), 4, 32, 32);
  icon6off.SetBounds(icon6.Left(), 4, 32, 32);
  for (TImage* off : {&icon5off, &icon6off}) off->OnMouseEnter = [this, off] { icon1MouseEnter(*off); };
  SetHistoryIcons(false, false);
  highlight.SetBounds(0, -2, 48, 48);
  highlight.SetCursor(crHandPoint);
  highlight.Hide();
  highlight.OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { highlightMouseDown(b, s, x, y); };
  highlight.OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { highlightMouseUp(b, s, x, y); };
  highlight.OnMouseLeave = [this] { HideToolbarHint(); };
  Panel1.OnMouseLeave = [this] { Panel1MouseLeave(); };
  Panel1.OnMouseMove = [this](TShiftState s, int x, int y) { Panel1MouseMove(s, x, y); };
  Label2.SetTop(SkinEdit1.Top());
}

void TForm1::SetHistoryIcons(bool undoAvailable, bool redoAvailable) {
  icon5.SetVisible(undoAvailable);
  icon5off.SetVisible(!undoAvailable);
  icon6.SetVisible(redoAvailable);
  icon6off.SetVisible(!redoAvailable);
}

// ------------------------------------------------------------------ keys

void TForm1::FormKeyDown(TKey& key, TShiftState) {
  // While a numpad zoom is held no other key acts.
  if (ZoomKeyHeld) return;
  switch (key) {
    case VK_ADD:
    case VK_SUBTRACT:
      if (program_.Run.Busy) return;
      ZoomKeyHeld = true;
      // 3 zooms in and 1 zooms out, the same values the zoom icons set in highlightMouseDown.
      ZoomDirection = key == VK_ADD ? 3 : 1;
      AccelTimer.SetInterval(0);
      Timer3.SetInterval(25);
      break;
    case VK_ESCAPE:
      // The question stands last in the condition, so it appears only when a run or script is
      // going and the batch dialog is hidden. Without a true answer no stop is requested.
      if ((program_.Run.Busy || ScriptRunning) && !BatchShown(program_) && AskStopQuestion()) {
        program_.Context().SetStopRequested(true);
        if (EffectPanelLink* panel = program_.EffectPanel()) panel->ShowPanelWindow();
      }
      break;
    case VK_INSERT:
      if (!program_.Run.Busy) InsertNextStyle();
      break;
    default: break;
  }
}

void TForm1::FormKeyUp(TKey& key, TShiftState) {
  switch (key) {
    case VK_ADD:
    case VK_SUBTRACT:
      // A tap shorter than the zoom's first tick still zooms one step.
      if (ZoomKeyHeld && ZoomStep == 1) Timer3Timer();
      // Ends the hold even while a run goes on: a key-up refused here
      // would leave every key of the window dead.
      EndZoomKeyHold();
      break;
    case VK_RIGHT: SweepRight(); break;
    case VK_LEFT: SweepLeft(); break;
    case VK_UP:
    case VK_DOWN: CentreSplit(); break;
    default: break;
  }
}

void TForm1::EndZoomKeyHold() {
  ZoomKeyHeld = false;
  Timer3.SetInterval(0);
  ZoomDirection = -1;
  ZoomStep = 1;
}

void TForm1::InsertNextStyle() {
  TApplication& app = program_.App;
  Hide();
  if (TForm4* panel = program_.Form4Ptr()) panel->Hide();
  app.ProcessMessages();
  NextStyle();
  app.ProcessMessages();
  // Down one pixel and back: the width ends unchanged, but the window passes through two size
  // changes.
  SetWidth(Width() - 1);
  SetWidth(Width() + 1);
  Show();
}

// --------------------------------------------------------------- toolbar

void TForm1::icon1MouseEnter(TImage& icon) { ShowToolbarHint(icon); }

void TForm1::ShowToolbarHint(TImage& icon) {
  Panel1.SetShowHint(true);
  // The highlight is 48 wide and an icon 32, so 8 pixels to the left centres it: icon 2 at 43 puts
  // it at 35.
  highlight.SetLeft(icon.Left() - 8);
  highlight.Show();
  Panel1.SetHint(icon.Hint());
  // The highlight lies under the pointer now: it shows the panel's hint.
  highlight.SetHint(icon.Hint());
  highlight.SetShowHint(!icon.Hint().empty());
  program_.App.ActivateHint(highlight, program_.App.Screen().CursorPos);
}

void TForm1::HideToolbarHint() {
  highlight.Hide();
  Panel1.SetShowHint(false);
}

void TForm1::Panel1MouseLeave() { highlight.Hide(); }

void TForm1::Panel1MouseMove(TShiftState, int x, int) {
  if (x < SkinEdit1.Left() - 10 || x > SkinEdit1.Left() + SkinEdit1.Width() + 10) HideZoomBox();
}

int TForm1::ToolbarIconAt(int clientX) const {
  // Icons are taken as 38 pixels apart, so the gap after an icon counts as part of it. With x =
  // 285, 280 / 38 + 1 gives 8, the icon at 269. To the right of icon15's left edge the count
  // starts at 15 from that edge. A number outside 1 to 17 becomes 0, meaning no icon.
  const int n = clientX <= icon15.Left() ? (clientX - 5) / 38 + 1 : (clientX - icon15.Left()) / 38 + 15;
  return n >= 1 && n <= 17 ? n : 0;
}

void TForm1::RunIconCommand(int n) {
  // The icons run their commands' handlers; the undo and redo icons only
  // while they show (their greyed twins do nothing).
  TAction* commands[15] = {nullptr,        &Open1,       &Savedrawing1, &Copierpressepapier1, &Collerpressepapier1,
                           &Undo1,         &Redo1,       &CropStart1,   &ModifySource1,       &Dessin1,
                           &AjouterTexte1, &Impression1, &Apropos1,     &Onlinehelp1,         &Coffee1};
  if (n < 1 || n > 14) return;
  if ((n == 5 && !icon5.Visible()) || (n == 6 && !icon6.Visible())) return;
  if (n == 14) {
    PayPal();
    return;
  }
  // Entry 0 of the table is a filler, so the icon number is the index; 14 has already returned
  // above.
  TAction* action = commands[n];
  if (action->OnExecute) action->OnExecute();
}

void TForm1::highlightMouseDown(TMouseButton button, TShiftState, int x, int) {
  if (program_.Run.Busy) return;
  // x is relative to the highlight, so the highlight's left and the panel's are added to get the
  // window's coordinate.
  const int n = ToolbarIconAt(Panel1.Left() + highlight.Left() + x);
  if (n >= 1 && n <= 14) {
    RunIconCommand(n);
  } else if (n == 15 || n == 17) {
    ZoomDirection = n == 15 ? 1 : 3;
    // The right button starts no timer: its single step is taken on release.
    if (button != mbRight) {
      AccelTimer.SetInterval(0);
      Timer3.SetInterval(10);
    }
  } else if (n == 16) {
    AccelTimer.SetInterval(0);
  }
}

void TForm1::highlightMouseUp(TMouseButton button, TShiftState, int x, int) {
  const int n = ToolbarIconAt(Panel1.Left() + highlight.Left() + x);
  // Done whatever icon lies under the pointer, so a release on the highlight ends the zooming.
  ZoomDirection = -1;
  ZoomStep = 1;
  Timer3.SetInterval(0);
  const int z = Zoom();
  if (n == 15) {
    if (button == mbRight) {
      if (z > 100)
        SetZoom(z - 100);
      else if (z >= 15)
        SetZoom(z - 10);
    }
    PaintBox1.Repaint();
    PaintBox2.Repaint();
  } else if (n == 16) {
    if (button == mbLeft) {
      SetZoom(100);
      CenterImages();
    } else if (button == mbRight) {
      // The wider pane decides which picture is fitted, and the smaller of the two ratios makes it
      // fit both ways. A 1600 by 900 picture in an 800 by 600 pane gives 50 and 66, so the zoom is
      // 50. The max with 1 keeps a picture size of 0 from causing a division by zero.
      if (ScrollBox1.Width() > ScrollBox2.Width())
        SetZoom(std::min(PaintBox1.Width() * 100 / std::max(SourceWidth, 1),
                         PaintBox1.Height() * 100 / std::max(SourceHeight, 1)));
      else
        SetZoom(std::min(PaintBox2.Width() * 100 / std::max(ResultWidth, 1),
                         PaintBox2.Height() * 100 / std::max(ResultHeight, 1)));
      CenterImages();
    }
  } else if (n == 17) {
    // The limit is tested before the step, so 900 still goes to 1000.
    if (button == mbRight && z <= 900) SetZoom(z + 100);
    PaintBox1.Repaint();
    PaintBox2.Repaint();
  }
}

// ----------------------------------------------------------------- hints

void TForm1::AppShowHint(std::string& hintText, bool&, THintInfo& info) {
  TBitmap measure(1, 1);
  measure.Canvas().Font = Font();
  // Moves the hint left by half its text width, which centres it on the given position: an
  // 80-pixel text moves 40.
  info.HintPos.X -= measure.Canvas().TextWidth(hintText) / 2;
}
