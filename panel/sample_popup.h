#pragma once
// The effect sample pop-up: beside the open effect list, a sample of the
// highlighted effect fades in after a pause, so that walking quickly
// through the list does not flash pictures.
#include "panel/panel_host.h"
#include "platform/ui/forms.h"

constexpr int EffectSampleSide = 195;

// Form 16: the effect sample pop-up.
class TForm16 : public TForm {
 public:
  explicit TForm16(PanelHost& program);

  TImage Image1{this, "Image1"};  // the sample on show
  TTimer Timer1{"Timer1"};        // the fade
  // Kept in the settings file; the pop-up itself does not consult it.
  bool ShowPreview = true;

  // Copies sample `index` (one per effect, in list order) into Image1.
  void ShowSample(int index);
  int SampleShown() const { return sample_; }

  void FormShow();
  void Timer1Timer();
  void FormHide();
  void FormKeyDown(TKey& key, TShiftState shift);

 private:
  void FocusPanel();
  PanelHost& program_;
  int sample_ = -1;
};
