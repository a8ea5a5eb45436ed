/*
 * Opens a web address through the desktop, once HttpAddressAllowed has accepted it.
 */
#include "platform/qt/qt_services.h"

#include <QDesktopServices>
#include <QUrl>

#include "platform/qt/qt_convert.h"

bool QtBrowser::OpenUrl(const std::string& url) {
  if (!HttpAddressAllowed(url)) return false;
  return QDesktopServices::openUrl(QUrl(Q(url)));
}
