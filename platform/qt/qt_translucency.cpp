/*
 * Tells whether a window can be shown see-through: false on Qt's offscreen and minimal platforms,
 * on X11 decided by whether a client owns the screen's compositing selection, and true on other
 * platforms.
 */
#include "platform/qt/qt_services.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#include <string>

bool QtDesktop::ShowsTranslucency() {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return false;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) return true;
  // A compositing manager owns the selection _NET_WM_CM_S<screen>.
  xcb_connection_t* connection = x11->connection();
  int screen = 0;
  // Only a dot after the first colon starts a screen number: ":0.1" gives 1, while ":0" and
  // "host.example:0" keep 0.
  if (const char* display = std::getenv("DISPLAY"))
    if (const char* dot = std::strrchr(display, '.'); dot && std::strchr(display, ':') < dot)
      screen = std::atoi(dot + 1);
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  // The 1 asks for an existing atom only, so the query never creates the name it tests for.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  // No reply leaves the question open, and the answer falls back to true.
  if (!atom) return true;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;  // never interned: nobody ever owned it
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
  if (!owner) return true;
  const bool composited = owner->owner != XCB_NONE;
  std::free(owner);
  return composited;
}
