// The Help menu's windows and the online help.
#include "app/main_window.h"
#include "app/program.h"
#include "app/small_forms.h"
#include "platform/ui/messages.h"
#include "platform/ui/services.h"

// Opens the Help menu's dialogs and the online help page. Each command returns at once while a run
// is busy, and a dialog that FindForm does not find is skipped.
void TForm1::About2Click() {
  if (program_.Run.Busy) return;
  if (TForm* about = program_.FindForm("3")) about->ShowModal();
}

void TForm1::Aideenligne1Click() {
  if (program_.Run.Busy) return;
  TApplication& app = program_.App;
  const int reply = app.MessageBox(program_.Strings.OnlineHelpQuestion, "",
                                   MB_OKCANCEL | MB_ICONQUESTION | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST);
  if (reply != IDOK) return;
  const std::string page = SitePage(SiteAddress, "/artimorphica-help/");
  BrowserService* browser = app.GetServices().Browser;
  // With no browser service, or when it cannot open the page, the message shows the address so the
  // user can still go there.
  if (!browser || !browser->OpenUrl(page))
    app.ShowMessage(Tr("No web browser could be started to show the help page {1}.", {page}));
}

void TForm1::Remerciements1Click() {
  if (program_.Run.Busy) return;
  if (TForm* credits = program_.FindForm("12")) credits->ShowModal();
}

void TForm1::Unpetitcaf1Click() {
  if (program_.Run.Busy) return;
  if (TForm* donation = program_.FindForm("8")) donation->ShowModal();
}

void TForm1::PayPal() {
  if (program_.Run.Busy) return;
  if (TForm* donation = program_.FindForm("8")) donation->ShowModal();
  // Runs after the modal dialog has closed, and also when none was found.
  BringToFront();
  Activate();
}
