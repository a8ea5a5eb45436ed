#pragma once
// The borderless window over the whole screen: the full-screen view of a
// picture (any click or key closes it) and the translucent veil with its
// busy strip while a picture opens or a script runs.
#include "platform/ui/forms.h"

class Program;

// Form 7: the full-screen view and the veil.
class TForm7 : public TForm {
 public:
  explicit TForm7(Program& program);

  TImage Image1{this, "Image1"};  // the full-screen picture
  TImage Image2{this, "Image2"};  // the busy strip, 220 x 15
  TTimer Timer1{"Timer1"};        // steps the strip's animation

  void FormActivate();
  void FormClick();
  void FormKeyDown(TKey& key, TShiftState shift);
  void Image1Click();
  void FormClose(TCloseAction& action);
  void Timer1Timer();
  int StripFrame() const { return frame_; }

  // The veil: lies over `bounds` with the alpha value, the strip turning in
  // its middle; shown without modality, hidden by whoever showed it.
  void ShowVeil(const TRect& bounds, int alpha);
  void HideVeil();

 private:
  void CloseView();
  Program& program_;
  TBitmap strip_;
  int frame_ = 0;
};
