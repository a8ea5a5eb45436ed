#pragma once
// What goes on while one of Qt's dialogs runs its own loop.
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/forms.h"

// The window a dialog belongs to.
QWidget* DialogOwner();

// The platform fires timers while a system dialog runs its own loop; so do
// we, so that a dialog does not freeze the program's timers. The windows
// kept on top (the effect panel, the script window) are lowered while it
// shows: a box opened underneath them would block a program that looks
// idle.
struct WhileADialogShows {
  QTimer timer;
  bool lowered = false;
  // The window in front when the dialog came up takes the keys back when it
  // goes: a window manager gives them to a normal window, which for a tool
  // window such as the effect panel was the main window behind it.
  QPointer<QWidget> owner = DialogOwner();
  WhileADialogShows() {
    if (!HasApplication()) return;
    Application().NormalizeTopMosts();
    lowered = true;
    QObject::connect(&timer, &QTimer::timeout, [] {
      if (HasApplication()) Application().FireDueTimer();
    });
    timer.start(10);
  }
  ~WhileADialogShows() {
    if (lowered && HasApplication()) Application().RestoreTopMosts();
    if (owner && owner->isVisible() && QApplication::activeWindow() != owner) owner->activateWindow();
  }
  WhileADialogShows(const WhileADialogShows&) = delete;
  WhileADialogShows& operator=(const WhileADialogShows&) = delete;
};
