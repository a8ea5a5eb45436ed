#pragma once
// The small window shown while a picture named on the command line comes
// from the web: what is happening, the address, and Cancel. Cancel, Esc and
// the window's close button end the download.
#include <string>

#include "platform/ui/forms.h"

class EHttpFailed;

class TDownloadForm : public TForm {
 public:
  explicit TDownloadForm(const std::string& url);

  TLabel Label1{this, "Label1"};     // what is happening
  TLabel Label2{this, "Label2"};     // the address, cut to fit
  TButton Button1{this, "Button1"};  // Cancel

  // Set by Cancel, Esc or closing the window.
  bool CancelRequested = false;
};

// Why a web address could not be read, in the interface language; only the
// library's own reason for an unusual failure stays as it gives it.
std::string HttpFailureText(const EHttpFailed& failure);
