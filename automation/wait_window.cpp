/*
 * Builds a fully transparent, off-screen modal form: its timer, idle until an interval is set,
 * closes it, and its key handler passes Escape to the main window.
 */
#include "automation/wait_window.h"

// The modal result that ends a wait.
constexpr int WaitEnded = 127;

TForm15::TForm15(AutomationHost& program) : TForm("Form15"), program_(program) {
  SetBorderStyle(bsSingle);
  SetBounds(-100, 0, Width(), Height());
  SetClientWidth(52);
  SetClientHeight(65);
  SetAlphaBlend(true);
  SetAlphaBlendValue(0);
  ShowInTaskbar = false;
  KeyPreview = true;
  Timer1.SetInterval(0);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
}

void TForm15::Timer1Timer() {
  // Stopped first, so the next wait must set an interval again.
  Timer1.SetInterval(0);
  SetModalResult(WaitEnded);
}

void TForm15::FormKeyDown(TKey& key, TShiftState shift) {
  if (key == VK_ESCAPE) program_.MainWindow().PassKeyDown(key, shift);
}
