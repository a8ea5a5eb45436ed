#pragma once
// The seam between the control models and a window system. The program's
// Qt layer implements it; tests run without views.
#include <memory>

#include "platform/graphics/geometry.h"

class TBitmap;
class TControl;
class TPopupMenu;

class ControlView {
 public:
  virtual ~ControlView() = default;
  // The model's mirrored properties changed: read them again.
  virtual void Sync() = 0;
  // Repaint at the next chance, or before returning.
  virtual void Invalidate() = 0;
  virtual void Repaint() = 0;
};

class ViewFactory {
 public:
  virtual ~ViewFactory() = default;
  // A view for the control, placed in its parent's view.
  virtual std::unique_ptr<ControlView> CreateView(TControl& control) = 0;
  // Shows a pop-up menu at a screen point and returns once it has closed;
  // the chosen item's click is run through the application's guard.
  virtual void Popup(TPopupMenu& menu, int x, int y) = 0;
  // Shows the control's hint at once at a screen point.
  virtual void ActivateHint(TControl&, TPoint) {}
  // The control as it shows on screen (a form: its client area); false
  // where nothing draws it.
  virtual bool Snapshot(TControl&, TBitmap&) { return false; }
};
