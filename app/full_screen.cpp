#include "app/full_screen.h"

#include "app/main_window.h"
#include "app/program.h"
#include "imaging/window_artwork.h"

TForm7::TForm7(Program& program) : TForm("Form7"), program_(program) {
  SetBorderStyle(bsNone);
  SetColor(clWhite);
  SetAlphaBlend(true);
  SetAlphaBlendValue(1);
  SetFormStyle(fsStayOnTop);
  ShowInTaskbar = false;
  DoubleBuffered = true;
  Image1.SetStretch(true);
  Image1.Hide();
  Image1.OnClick = [this] { Image1Click(); };
  Image2.SetAutoSize(true);
  Image2.Hide();
  try {
    strip_ = LoadWindowArt(WindowArt::BusyStrip);
  } catch (const std::exception& e) {
    program_.App.HandleException(e);
  }
  if (!strip_.Empty()) Image2.SetPicture(BusyStripFrame(strip_, 0));
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnActivate = [this] { FormActivate(); };
  OnClick = [this] { FormClick(); };
  KeyPreview = true;
  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
  OnClose = [this](TCloseAction& action) { FormClose(action); };
}

void TForm7::FormActivate() {
  if (!Image2.Visible()) return;
  Image2.SetBounds(ClientWidth() / 2 - Image2.Width() / 2, ClientHeight() / 2 - Image2.Height() / 2, Image2.Width(),
                   Image2.Height());
  Timer1.SetInterval(80);
  Repaint();
}

void TForm7::Timer1Timer() {
  if (!Image2.Visible() || strip_.Empty()) {
    Timer1.SetInterval(0);
    return;
  }
  frame_ = (frame_ + 1) % BusyStripFrames;
  Image2.SetPicture(BusyStripFrame(strip_, frame_));
}

void TForm7::CloseView() {
  // The modal loop's close skips OnClose; the return timer must still run.
  if (Modal()) {
    TCloseAction action = caHide;
    FormClose(action);
  }
  Close();
}

void TForm7::FormClick() {
  if (program_.Form1().FullScreenShown) CloseView();
}

void TForm7::FormKeyDown(TKey& key, TShiftState shift) {
  if (program_.Form1().FullScreenShown)
    CloseView();
  else if (key == VK_ESCAPE)
    // The veil lies over a running script: Esc asks to stop it, as it does
    // in the main window underneath.
    program_.Form1().FormKeyDown(key, shift);
}

void TForm7::Image1Click() { CloseView(); }

void TForm7::FormClose(TCloseAction&) {
  TForm1& main = program_.Form1();
  main.Panning = false;
  // Presses on the panes stay ignored until the return timer fires, so
  // the click that closed the view starts nothing underneath.
  main.Timer2.SetInterval(300);
}

void TForm7::ShowVeil(const TRect& bounds, int alpha) {
  SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
  SetAlphaBlendValue(alpha);
  Image1.Hide();
  Image2.Show();
  Show();
  FormActivate();
}

void TForm7::HideVeil() {
  Timer1.SetInterval(0);
  Image2.Hide();
  Hide();
}
