// What the main window offers the other windows.
#include "app/full_screen.h"
#include "app/main_window.h"
#include "app/program.h"
#include "panel/dialogs.h"

// Gives other windows the two pictures, arms runs, raises the main window, and opens or closes the
// text, retouch and veil windows. Image1 holds the source and Image2 the result. Forms fetched
// through a Ptr lookup are tested for null first, while Form9() and Form11() return references
// that are used directly.
const TBitmap& TForm1::SourcePicture() const { return Image1.Picture(); }
const TBitmap& TForm1::ResultPicture() const { return Image2.Picture(); }

bool TForm1::PictureSizesDiffer() const {
  return Image1.Width() != Image2.Width() || Image1.Height() != Image2.Height();
}

// The run waits on Timer1; RunPending reports it while the timer is enabled and this interval is
// above 0.
void TForm1::ArmRun(int milliseconds) { Timer1.SetInterval(milliseconds); }
void TForm1::ActivateMainWindow() { Activate(); }

void TForm1::BringMainWindowForward() {
  SetFormStyle(fsStayOnTop);
  BringToFront();
  Panel1.SetFocus();
  // Staying on top lasts just long enough to raise the window; back at fsNormal, others can cover
  // it again.
  SetFormStyle(fsNormal);
}

void TForm1::ResultFramed(int width, int height) {
  ResultWidth = width;
  ResultHeight = height;
  TrackBar3.SetPosition(100);
  CenterImages();
}

void TForm1::ResultDrawn() {
  Image2.PictureChanged();
  Image2.Refresh();
}

void TForm1::SetCaptionKeys(bool on) {
  Collerpressepapier1.ShortCut = on ? ShortCut('V', ssCtrl) : 0;
  Copierpressepapier1.ShortCut = on ? ShortCut('C', ssCtrl) : 0;
  // The plain L and R shortcuts come and go together with Ctrl+V and Ctrl+C.
  EnableRotateShortcuts(on);
}

void TForm1::Ajoutdetexte1Click() {
  if (program_.Run.Busy) return;
  TForm9& text = program_.Form9();
  text.Show();
  text.BringToFront();
}

void TForm1::ModifySourceImage1Click() {
  if (program_.Run.Busy) return;
  TForm11& retouch = program_.Form11();
  retouch.Show();
  retouch.BringToFront();
}

void TForm1::LiftCaption() {
  if (TForm9* text = program_.Form9Ptr(); text && text->Visible()) text->Close();
}

void TForm1::NextStyleFromPanel() {
  NextStyle();
  SetWidth(Width() - 1);
  SetWidth(Width() + 1);
  SetAlphaBlendValue(255);
}

void TForm1::ShowVeil(int alpha) {
  // Without translucency the veil would hide the window; its busy strip
  // shows the run there.
  if (!program_.App.Screen().TranslucentWindows) return;
  if (TForm7* veil = program_.Form7Ptr()) veil->ShowVeil(BoundsRect(), alpha);
}

void TForm1::RepaintVeil() {
  if (TForm7* veil = program_.Form7Ptr()) veil->Repaint();
}

void TForm1::HideVeil() {
  if (TForm7* veil = program_.Form7Ptr()) veil->HideVeil();
}
