#pragma once
// The Qt view of the control models: one adaptor per control class. An
// adaptor mirrors its model (geometry as the forms give it, fonts, colours,
// state) and feeds the user's input back into it through the application's
// guard. No program logic lives here. The factory is in
// qt_view_factory.cpp; qt_control_views.h says which file holds which
// control's view.
#include <QHash>
#include <QObject>

#include "platform/ui/forms.h"
#include "platform/ui/view.h"

class QWidget;

class QtViewFactory : public QObject, public ViewFactory {
 public:
  explicit QtViewFactory(TApplication& app);
  ~QtViewFactory() override;

  std::unique_ptr<ControlView> CreateView(TControl& control) override;
  void Popup(TPopupMenu& menu, int x, int y) override;
  void ActivateHint(TControl& control, TPoint cursor) override;
  bool Snapshot(TControl& control, TBitmap& picture) override;

  TApplication& App() { return app_; }
  void Register(QWidget* widget, TControl& control);
  void Unregister(QWidget* widget);
  TControl* ControlOf(QWidget* widget) const;
  // The widget a control's children go into.
  QWidget* WidgetOf(TControl* control) const;
  // Applies the screen's cursor (the hourglass while busy) to the whole program.
  void SyncScreenCursor();
  // After a change of the application's style: every control takes its
  // own colours and font again, which the new style sheet resets.
  void Restyle();

 protected:
  // Keys go to the model form of the focused window first; the pointer's
  // buttons and position are kept for the models; hints ask the model.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Makes `window` Qt's active window when Qt believes none is.
  void TakeActivation(QWidget* window);
  TApplication& app_;
  QHash<QWidget*, TControl*> controls_;
  int overrideCursor_ = 0;
  bool overriding_ = false;
};
