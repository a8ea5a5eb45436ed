#pragma once
// The manual retouch brush: its palette (brush size, strength, "X 2" and
// the preview of the tip), the circular brush cursor, and the three stroke
// operations the result pane calls: a fresh mask and tip at the press,
// stamps that mark the stroke while the button is held, and at the release
// the chosen effect rendered on the region under the stroke and blended
// into the result through the mask, as one undo step.
#include "imaging/brush_mask.h"
#include "panel/panel_host.h"
#include "platform/ui/forms.h"

// Side of the brush cursor: the brush size at the main window's zoom,
// kept within 16..250, plus one; doubled with "X 2".
int BrushCursorSide(int zoom, int size, bool doubled);
// The cursor's picture, pf32bit with alpha: a white ring with a black ring
// inside it and a small black cross at the centre, clear elsewhere.
TBitmap BrushCursorPicture(int side);

// The palette, "Retouch brush".
// Form 13: the retouch brush palette.
class TForm13 : public TForm {
 public:
  explicit TForm13(PanelHost& program);

  // --- controls ---
  TTrackBar TrackBar1{this, "TrackBar1"};                 // brush size 5..199
  TTrackBar TrackBar2{this, "TrackBar2"};                 // strength 5..100 %
  TCheckBox CheckBox1{this, "CheckBox1"};                 // "X 2"
  TShape Shape1{this, "Shape1"};                          // frame around the preview
  TImage Image1{this, "Image1"};                          // the tip as the mask weights it
  TImage Image4{this, "Image4"};                          // the brush every tip comes from (not shown)
  TImage Image2{this, "Image2"}, Image3{this, "Image3"};  // icons of the sliders
  // Outside the client area: they take the focus from the sliders.
  TButton Button1{this, "Button1"}, Button2{this, "Button2"};

  // --- fields ---
  bool FirstRun = false;  // shown once
  // The stroke's mask over the result, and the tip of the stroke under way.
  BrushMask ManualBrushMask;
  TBitmap BrushTipBitmap;

  void FormCreate();
  void FormShow();
  void FormClose();
  void TrackBar1Change();
  void FormMouseWheel(int wheelDelta);
  void CheckBox1Click();
  void TBMouseUp();
  void TrackBar1Enter();
  void TrackBar2Enter();

  // --- the stroke, in result-picture pixels ---
  void BeginBrushStroke();
  void StampBrushStroke(int x, int y);
  void EndBrushStroke(int x, int y);
  bool StrokeUnderWay() const { return strokeStarted_; }

 private:
  // One stamp of the tip centred on (x, y), drawn on the result.
  void StampAt(int x, int y);
  // The result as it was before the stroke's marks: the stroke's end blends
  // into it, so no stroke passes the picture through a lossy copy.
  void PutBackUnmarked();

  PanelHost& program_;
  bool strokeStarted_ = false;
  TBitmap unmarked_;
};
