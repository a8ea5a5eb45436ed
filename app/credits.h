#pragma once
// The credits window, which names the translators of the interface, and
// the donation window, which shows a message in the user's language and
// opens the payment service's donation page.
#include <string>

#include "platform/ui/forms.h"

class Program;

// The payment service's hosted donation page (build settings).
std::string DonationPage();
// The donation message of a language: its own, or the English one.
std::string DonationMemoName(const std::string& languageName);

// Form 12: the credits window.
class TForm12 : public TForm {
 public:
  explicit TForm12(Program& program);

  // One label per translated language (the interface texts fill them).
  TLabel Label1{this, "Label1"}, Label2{this, "Label2"}, Label3{this, "Label3"}, Label4{this, "Label4"},
      Label5{this, "Label5"}, Label6{this, "Label6"}, Label7{this, "Label7"}, Label8{this, "Label8"},
      Label9{this, "Label9"}, Label10{this, "Label10"}, Label11{this, "Label11"}, Label12{this, "Label12"},
      Label13{this, "Label13"}, Label14{this, "Label14"}, Label15{this, "Label15"}, Label16{this, "Label16"},
      Label17{this, "Label17"}, Label18{this, "Label18"}, Label19{this, "Label19"}, Label20{this, "Label20"},
      Label21{this, "Label21"};
  TButton Button1{this, "Button1"};  // OK

  void FormShow();
  void Button1Click() { Close(); }
  // The five labels that are links open their translator's page.
  void OpenTranslatorSite(const std::string& languageName);

 private:
  Program& program_;
};

// Form 8: the donation window.
class TForm8 : public TForm {
 public:
  explicit TForm8(Program& program);

  TMemo Memo2{this, "Memo2"};
  // Two picture buttons in one place, one shown: the English and the
  // French one.
  TImage Image1{this, "Image1"};
  TImage Image2{this, "Image2"};
  TButton Button1{this, "Button1"};  // Cancel

  void FormShow();
  void FormActivate() { HideCaret(); }
  void Memo2Click() { HideCaret(); }
  void Image1Click();
  void Image2Click() { Image1Click(); }
  void Button1Click() { Close(); }

 private:
  void HideCaret() { SetActiveControl(nullptr); }
  Program& program_;
};
