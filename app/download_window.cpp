/*
 * Builds a small window that turns three ways of giving up into one flag, and words the reasons
 * for a failed transfer. The window does not stop anything itself: the code that downloads has to
 * look at CancelRequested while messages are being handled.
 */
#include "app/download_window.h"

#include "platform/core/text.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"

TDownloadForm::TDownloadForm(const std::string& url) : TForm("DownloadForm") {
  SetCaption("Artimorphica");
  SetBorderStyle(bsDialog);
  SetClientWidth(460);
  SetClientHeight(104);
  ShowInTaskbar = true;  // the program's only window while it runs
  Label1.SetCaption(Tr("Downloading the picture from"));
  Label1.SetBounds(16, 14, 428, 18);
  Label2.SetCaption(QuotedLine(url, 70));
  Label2.SetBounds(16, 36, 428, 18);
  Button1.SetCaption(Tr("Cancel"));
  Button1.Cancel = true;
  Button1.SetBounds(360, 66, 84, 26);
  auto cancel = [this] { CancelRequested = true; };
  Button1.OnClick = cancel;
  KeyPreview = true;
  OnKeyDown = [cancel](TKey& key, TShiftState) {
    if (key != VK_ESCAPE) return;
    // Clearing the key marks Esc as dealt with, so it is not handled a second time.
    key = 0;
    cancel();
  };
  OnClose = [cancel](TCloseAction& action) {
    // The window is hidden, not destroyed, so CancelRequested can still be read after closing.
    action = caHide;
    cancel();
  };
  const TScreen& screen = Application().Screen();
  SetBounds(screen.Width / 2 - Width() / 2, screen.Height / 2 - Height() / 2, Width(), Height());
}

// The kind picks the sentence and Detail fills its {1}. Other leaves the switch and gets the
// general sentence at the end.
std::string HttpFailureText(const EHttpFailed& failure) {
  switch (failure.Kind) {
    case HttpFailure::UnknownHost: return Tr("No server named {1} could be found.", {failure.Detail});
    case HttpFailure::NoConnection: return Tr("The server {1} did not accept the connection.", {failure.Detail});
    case HttpFailure::TimedOut: return Tr("The server {1} did not answer in time.", {failure.Detail});
    case HttpFailure::ServerError: return Tr("The server answered with error {1}.", {failure.Detail});
    case HttpFailure::Other: break;
  }
  return Tr("The transfer failed ({1}).", {failure.Detail});
}
