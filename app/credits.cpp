/*
 * Runs two small windows that lead to web pages: one lists credits, with some labels acting as
 * links, and the other shows a donation message with a picture button. The constructors lay out
 * the controls and connect the handlers. What depends on the language is chosen in
 * TForm8::FormShow each time the window opens, so a language change takes effect at the next
 * showing. Pages open through the application's browser service, and without one a click opens
 * nothing.
 */
#include "app/credits.h"

#include "app/about_box.h"
#include "app/languages.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/repository.h"
#include "imaging/window_artwork.h"
#include "links/build_settings.h"

// Host and button id are joined in as they are, without escaping, so the build settings must hold
// text that is already valid in an address.
std::string DonationPage() {
  return std::string("https://") + build_settings::DonationHost +
         "/cgi-bin/webscr?cmd=_s-xclick&hosted_button_id=" + build_settings::DonationButtonId;
}

// The match is exact, including case: "Polish" returns itself, while "Romanian" gives "English".
// FormShow uses the result to fetch the message and also to pick the font and the button, so these
// names must agree with the ones tested there.
std::string DonationMemoName(const std::string& languageName) {
  for (const char* own : {"French", "Polish", "Italian", "Spanish", "Hungarian", "Japanese", "Hangul"})
    if (languageName == own) return own;
  return "English";
}

// ------------------------------------------------------------- credits

TForm12::TForm12(Program& program) : TForm("Form12"), program_(program) {
  SetCaption("Credits");
  SetBorderStyle(bsSingle);
  ShowInTaskbar = false;
  SetClientWidth(500);
  SetClientHeight(549);
  TLabel* labels[21] = {&Label1,  &Label2,  &Label3,  &Label4,  &Label5,  &Label6,  &Label7,
                        &Label8,  &Label9,  &Label10, &Label11, &Label12, &Label13, &Label14,
                        &Label15, &Label16, &Label17, &Label18, &Label19, &Label20, &Label21};
  // Rows are 23 pixels apart: the first is at 16 and the last at 16 + 20 x 23 = 476, ending at
  // 492, which leaves room above the button at 508.
  for (int i = 0; i < 21; ++i) labels[i]->SetBounds(24, 16 + i * 23, 450, 16);
  // The links, by the language whose translator they name.
  const struct {
    TLabel* label;
    const char* language;
  } links[] = {
      {&Label5, "Italian"}, {&Label6, "Polish"}, {&Label8, "Romanian"}, {&Label9, "Spanish"}, {&Label15, "Hungarian"}};
  for (const auto& link : links) {
    link.label->SetCursor(crHandPoint);
    link.label->SetFontColor(0xC06000);
    const std::string language = link.language;
    // The handler keeps its own copy of the language name, because the links table exists only
    // while the constructor runs.
    link.label->OnClick = [this, language] { OpenTranslatorSite(language); };
  }
  Button1.SetCaption("OK");
  Button1.SetBounds(212, 508, 75, 25);
  Button1.ModalResult = mrOk;
  Button1.OnClick = [this] { Button1Click(); };
  OnShow = [this] { FormShow(); };
}

void TForm12::FormShow() {
  SetFormStyle(fsStayOnTop);
  CentreOnMainForm(*this);
}

void TForm12::OpenTranslatorSite(const std::string& languageName) {
  const std::string site = TranslatorSite(languageName);
  // A language without a known site gives an empty string, and the click then does nothing.
  if (BrowserService* browser = program_.App.GetServices().Browser; browser && !site.empty()) browser->OpenUrl(site);
}

// ------------------------------------------------------------ donation

TForm8::TForm8(Program& program) : TForm("Form8"), program_(program) {
  SetCaption("How about a nice cup of coffee...");
  SetBorderStyle(bsSingle);
  ShowInTaskbar = false;
  SetClientWidth(490);
  SetClientHeight(352);
  Memo2.SetBounds(12, 12, 466, 233);
  Memo2.ReadOnly = true;
  Memo2.TabStop = false;
  Memo2.SetColor(0xEEEEEE);
  // Small enough that the longest message fits without scrolling.
  TFont font = Memo2.Font();
  font.Height = -11;
  Memo2.SetFont(font);
  for (TImage* image : {&Image1, &Image2}) {
    image->SetBounds(155, 256, 180, 44);
    image->SetCursor(crHandPoint);
    image->SetShowHint(true);
  }
  try {
    Image1.SetPicture(LoadWindowArt(WindowArt::DonateButton));
    Image2.SetPicture(LoadWindowArt(WindowArt::DonateButtonFrench));
  } catch (const std::exception&) {
    // The buttons stay blank but still answer a click.
  }
  Image1.SetHint("Thank you!");
  Image2.SetHint("Merci !");
  Image2.Hide();
  Button1.SetCaption("Cancel");
  Button1.SetBounds(398, 315, 80, 25);
  Button1.OnClick = [this] { Button1Click(); };
  Image1.OnClick = [this] { Image1Click(); };
  Image2.OnClick = [this] { Image2Click(); };
  Memo2.OnClick = [this] { Memo2Click(); };
  // Keys and mouse presses take the focus off the memo again, so that no caret shows in the
  // read-only text.
  Memo2.OnKeyDown = [this](TKey&, TShiftState) { HideCaret(); };
  Memo2.OnMouseDown = [this](TMouseButton, TShiftState, int, int) { HideCaret(); };
  OnShow = [this] { FormShow(); };
  OnActivate = [this] { FormActivate(); };
}

void TForm8::FormShow() {
  CentreOnMainForm(*this);
  // The text starts as 21 empty lines and the message is laid over them: 5 message lines leave 16
  // blank ones, and 25 make the list grow to 25.
  std::vector<std::string> lines(21);
  TFont font = Memo2.Font();
  // The name and character set are reset at each showing; otherwise the ones chosen for "Hangul"
  // would stay when the language changes.
  font.Name = TFont().Name;
  font.Charset = 1;
  const std::string& language = program_.Form1().LanguageName;
  const std::string name = DonationMemoName(language);
  std::vector<std::string> memo = program_.Repository().DonationMemo(name);
  static const std::string mark = "{author}";
  // The lines are changed in a local copy of the message. Only the first mark in a line is
  // replaced.
  for (std::string& line : memo)
    if (const size_t at = line.find(mark); at != std::string::npos)
      line.replace(at, mark.size(), build_settings::Author);
  if (name == "Hangul") {
    // Its own font and character set; the message replaces the whole text.
    font.Name = "Tahoma";
    font.Charset = 129;
    lines = memo;
  } else {
    for (size_t j = 0; j < memo.size(); ++j) {
      if (j >= lines.size()) lines.resize(j + 1);
      lines[j] = memo[j];
    }
  }
  Memo2.SetFont(font);
  Memo2.SetLines(std::move(lines));
  // Both pictures take up the same place, so their visibility is set to opposite values.
  const bool french = name == "French";
  Image2.SetVisible(french);
  Image1.SetVisible(!french);
}

// Also serves the French button, through Image2Click. The window closes even when there is no
// browser to open the page.
void TForm8::Image1Click() {
  if (BrowserService* browser = program_.App.GetServices().Browser) browser->OpenUrl(DonationPage());
  program_.App.ProcessMessages();
  Close();
}
