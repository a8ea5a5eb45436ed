#pragma once
// The script runner's wait window: never seen, modal while an effect step
// renders, so that the loop's idle moments and the run timer can act. Its
// timer ends the wait; Esc goes on to the main window's stop question.
#include "automation/automation_host.h"
#include "platform/ui/forms.h"

// Form 15: the script runner's wait window.
class TForm15 : public TForm {
 public:
  explicit TForm15(AutomationHost& program);

  TTimer Timer1{"Timer1"};

  void Timer1Timer();
  void FormKeyDown(TKey& key, TShiftState shift);

 private:
  AutomationHost& program_;
};
