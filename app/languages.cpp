/*
 * Picks an interface language, loads its texts and puts them on the program's forms. At first
 * start the environment's locale name is turned into a Windows locale number, and that number into
 * a stored language name. The stored name is the key that joins the row table, the menu order, the
 * dialog codes and the translator sites, so the same spelling must be used in them all.
 * SetLanguage is where a name takes effect: it settles on a usable list first, falling back to
 * English, and only then changes the program's language and its forms.
 */
#include "app/languages.h"

#include <map>

#include "app/interface_texts.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/repository.h"
#include "links/build_settings.h"
#include "platform/core/errors.h"
#include "platform/ui/forms.h"
#include "platform/ui/messages.h"

// The rows are built on the first call and live as long as the program, which is why FindLanguage
// can hand out pointers into them. English has no locale numbers because LanguageForLcid arrives
// at it by finding nothing.
const std::vector<LanguageRow>& LanguageTable() {
  static const std::vector<LanguageRow> rows = {
      {"English", "English1", "Anglais1", "E&nglish", {}},
      {"Polish", "Polska1", "Polonais1", "&Polski", {1045}},
      {"Czech", "esk1", "Tcheque1", "Č&eský", {1029}},
      {"Italian", "Italiano1", "Italien1", "&Italiano", {1040, 2064}},
      {"German", "Deutsch1", "Allemand1", "&Deutsch", {1031, 3079, 5127, 4103, 2055}},
      {"French", "Franais1", "Francais1", "&Français", {1036, 2060, 3084, 4108, 5132}},
      {"Dutch", "Hollanti1", "Hollandais1", "Nede&rlands", {1043, 2067}},
      {"Russian", "N2", "Russe1", "Русский", {1049, 2073}},
      {"Finnish", "Suomen1", "Finnois1", "S&uomen", {1035}},
      {"Romanian", "Romn1", "Roumain1", "Română", {1048, 2072}},
      {"Arab",
       "Arab1",
       "Arabe1",
       "العربية(&Z)",
       {1025, 5121, 15361, 3073, 2049, 11265, 13313, 12289, 4097, 6145, 8193, 16385, 10241, 7169, 14337, 9217}},
      {"Spanish", "Spanish1", "Espagnol1", "E&spañol", {3082,  1034,  11274, 16394, 13322, 9226, 5130,  7178,
                                                        12298, 17418, 4106,  18442, 22538, 2058, 19466, 6154,
                                                        15370, 10250, 20490, 21514, 14346, 8202}},
      {"Afrikaans", "Afrikaans1", "Afrikaans2", "&Afrikaans", {1078}},
      {"Swedish", "svenska1", "Suedois1", "S&venska", {1053, 2077}},
      {"Greek", "Greek1", "Grec1", "Ελληνικά", {1032}},
      {"Latvian", "Latvian", "Letton1", "&Latviešu valoda", {1062}},
      {"Hungarian", "Hungarian", "Hongrois1", "&Magyar", {1038}},
      {"Turkish", "Turkish", "Turc1", "&Türkçe", {1055}},
      {"Chinese", "Chinese1", "Chinois1", "中文(&J)", {2052, 1028}},
      {"Serbian", "Serbian1", "Serbe1", "Ser&bian", {2074, 3098}},
      {"Portuguese", "Portuguese1", "Portugais1", "P&ortuguês", {1046, 2070}},
      {"Japanese", "Japanese1", "Japonais1", "日本語(&Y)", {1041}},
      {"Hangul", "Hangul", "Coreen1", "한국어/조선말(&X)", {1042}},
  };
  return rows;
}

// The pointer refers to a row of the static table, so the caller must not free it and may keep it.
const LanguageRow* FindLanguage(const std::string& name) {
  for (const LanguageRow& row : LanguageTable())
    if (name == row.Name) return &row;
  return nullptr;
}

// Holds the same stored names as LanguageTable, each once, in a different order. A row added to or
// renamed in the table has to be changed here as well.
const std::vector<std::string>& LanguageMenuOrder() {
  static const std::vector<std::string> order = {"Chinese", "Afrikaans", "Arab",    "Czech",   "German",     "Greek",
                                                 "English", "Spanish",   "French",  "Italian", "Japanese",   "Hangul",
                                                 "Latvian", "Hungarian", "Dutch",   "Polish",  "Portuguese", "Romanian",
                                                 "Russian", "Serbian",   "Finnish", "Swedish", "Turkish"};
  return order;
}

// Takes the first row that lists the number. 3079 is found under German, while 0, the result for
// an unknown locale, and 1033 or 2057 for the English locales are in no row and end in "English".
std::string LanguageForLcid(int lcid) {
  for (const LanguageRow& row : LanguageTable())
    for (int id : row.Lcids)
      if (id == lcid) return row.Name;
  return "English";
}

namespace {

// POSIX language_TERRITORY (with the modifier where it picks a script)
// to the Windows locale number of that language and country.
const std::map<std::string, int>& PosixLcids() {
  // Keys are written without a codeset, since LcidForPosixLocale cuts it off before the lookup. A
  // number leads to a language only if a row of LanguageTable lists it too: hi_IN gives 1081,
  // which no row has, and so ends in English.
  static const std::map<std::string, int> table = {
      {"pl_PL", 1045},
      {"cs_CZ", 1029},
      {"it_IT", 1040},
      {"it_CH", 2064},
      {"de_DE", 1031},
      {"de_AT", 3079},
      {"de_LI", 5127},
      {"de_LU", 4103},
      {"de_CH", 2055},
      {"fr_FR", 1036},
      {"fr_BE", 2060},
      {"fr_CA", 3084},
      {"fr_CH", 4108},
      {"fr_LU", 5132},
      {"fr_MC", 6156},
      {"nl_NL", 1043},
      {"nl_BE", 2067},
      {"ru_RU", 1049},
      {"ru_MD", 2073},
      {"fi_FI", 1035},
      {"ro_RO", 1048},
      {"ro_MD", 2072},
      {"ar_SA", 1025},
      {"ar_DZ", 5121},
      {"ar_BH", 15361},
      {"ar_EG", 3073},
      {"ar_IQ", 2049},
      {"ar_JO", 11265},
      {"ar_KW", 13313},
      {"ar_LB", 12289},
      {"ar_LY", 4097},
      {"ar_MA", 6145},
      {"ar_OM", 8193},
      {"ar_QA", 16385},
      {"ar_SY", 10241},
      {"ar_TN", 7169},
      {"ar_AE", 14337},
      {"ar_YE", 9217},
      {"es_ES", 3082},
      {"es_AR", 11274},
      {"es_BO", 16394},
      {"es_CL", 13322},
      {"es_CO", 9226},
      {"es_CR", 5130},
      {"es_DO", 7178},
      {"es_EC", 12298},
      {"es_SV", 17418},
      {"es_GT", 4106},
      {"es_HN", 18442},
      {"es_419", 22538},
      {"es_MX", 2058},
      {"es_NI", 19466},
      {"es_PA", 6154},
      {"es_PY", 15370},
      {"es_PE", 10250},
      {"es_PR", 20490},
      {"es_US", 21514},
      {"es_UY", 14346},
      {"es_VE", 8202},
      {"af_ZA", 1078},
      {"sv_SE", 1053},
      {"sv_FI", 2077},
      {"el_GR", 1032},
      {"lv_LV", 1062},
      {"hu_HU", 1038},
      {"tr_TR", 1055},
      {"zh_CN", 2052},
      {"zh_TW", 1028},
      {"zh_HK", 3076},
      {"zh_SG", 4100},
      {"zh_MO", 5124},
      // Serbia and Montenegro, Latin and Cyrillic; Serbia's own numbers
      // (sr_RS) are not among the languages' locales.
      {"sr_CS@latin", 2074},
      {"sr_CS", 3098},
      {"sr_RS@latin", 9242},
      {"sr_RS", 10266},
      {"pt_BR", 1046},
      {"pt_PT", 2070},
      {"ja_JP", 1041},
      {"ko_KR", 1042},
      {"en_US", 1033},
      {"en_GB", 2057},
      {"hi_IN", 1081},
  };
  return table;
}

// The main country of a language given without one.
const std::map<std::string, std::string>& MainCountries() {
  // Each pair, joined with an underscore, must be a key of PosixLcids, or the bare language would
  // come out as 0.
  static const std::map<std::string, std::string> table = {
      {"pl", "PL"}, {"cs", "CZ"}, {"it", "IT"}, {"de", "DE"}, {"fr", "FR"}, {"nl", "NL"}, {"ru", "RU"}, {"fi", "FI"},
      {"ro", "RO"}, {"ar", "SA"}, {"es", "ES"}, {"af", "ZA"}, {"sv", "SE"}, {"el", "GR"}, {"lv", "LV"}, {"hu", "HU"},
      {"tr", "TR"}, {"zh", "CN"}, {"pt", "PT"}, {"ja", "JP"}, {"ko", "KR"}, {"en", "US"}, {"hi", "IN"}, {"sr", "RS"},
  };
  return table;
}

}  // namespace

// Cuts the name into language, territory and modifier, then looks the rest up. "fr_CA.UTF-8"
// becomes "fr_CA" and gives 3084; "sr_CS@latin" gives 2074; "de" is completed to "de_DE" and gives
// 1031.
int LcidForPosixLocale(const std::string& locale) {
  // language[_TERRITORY][.codeset][@modifier]
  const size_t at = locale.find('@');
  const std::string modifier = at == std::string::npos ? "" : locale.substr(at + 1);
  // A missing '.' or '@' is npos, the largest size_t, so the minimum is the first separator
  // present, or the whole string when there is neither.
  std::string base = locale.substr(0, std::min(locale.find('.'), at));
  // The country is added before the modifier is looked at, so "sr@latin" can still reach the key
  // "sr_RS@latin".
  if (base.find('_') == std::string::npos) {
    const auto country = MainCountries().find(base);
    // Names such as "C", "POSIX" or an empty string stop here with 0, which LanguageForLcid turns
    // into English.
    if (country == MainCountries().end()) return 0;
    base += "_" + country->second;
  }
  const auto& table = PosixLcids();
  // Only this modifier selects a different entry. Where no Latin key exists the plain one is used,
  // and other modifiers are ignored: "de_DE@euro" gives 1031.
  if (modifier == "latin")
    if (auto it = table.find(base + "@latin"); it != table.end()) return it->second;
  const auto it = table.find(base);
  return it == table.end() ? 0 : it->second;
}

// The lookup function is passed in, so the caller decides where the values come from. An empty
// variable counts as unset, but one with an unknown value still ends the search: with LC_ALL "C"
// and LANG "de_DE.UTF-8" the answer is "C", and the language becomes English.
std::string MessagesLocale(const std::function<const char*(const char*)>& getenv) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = getenv(name); value && *value) return value;
  return "";
}

// With only LANG set to "de_AT.UTF-8" the steps give 3079 and then "German". With nothing set, the
// empty name gives 0 and then "English".
std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  return LanguageForLcid(LcidForPosixLocale(MessagesLocale(getenv)));
}

// The order inside a list is the order of preference. English is left out on purpose and gets an
// empty list, as does an unknown name.
std::vector<std::string> DialogLanguageCodes(const std::string& languageName) {
  // The lists are written in Chinese of the mainland, Portuguese of
  // Portugal and Serbian in Cyrillic; Brazil's Portuguese is closer to a
  // Portuguese reader than English where Portugal's is not to be had.
  static const std::map<std::string, std::vector<std::string>> codes = {
      {"Polish", {"pl"}},   {"Czech", {"cs"}},
      {"Italian", {"it"}},  {"German", {"de"}},
      {"French", {"fr"}},   {"Dutch", {"nl"}},
      {"Russian", {"ru"}},  {"Finnish", {"fi"}},
      {"Romanian", {"ro"}}, {"Arab", {"ar"}},
      {"Spanish", {"es"}},  {"Afrikaans", {"af"}},
      {"Swedish", {"sv"}},  {"Greek", {"el"}},
      {"Latvian", {"lv"}},  {"Hungarian", {"hu"}},
      {"Turkish", {"tr"}},  {"Chinese", {"zh_CN"}},
      {"Serbian", {"sr"}},  {"Japanese", {"ja"}},
      {"Hangul", {"ko"}},   {"Portuguese", {"pt_PT", "pt", "pt_BR"}},
  };
  const auto it = codes.find(languageName);
  return it == codes.end() ? std::vector<std::string>() : it->second;
}

std::string TranslatorCredit(const std::string& languageName) {
  // The label shows the site's host, which fits its line; a click opens
  // the whole address.
  std::string host = TranslatorSite(languageName);
  // The scheme has to go first: its own "://" holds slashes, and cutting at the first slash before
  // this would leave only the scheme's name.
  if (const size_t scheme = host.find("://"); scheme != std::string::npos) host.erase(0, scheme + 3);
  if (const size_t path = host.find('/'); path != std::string::npos) host.erase(path);
  // Where the build names no translator, the team's credit reads in the
  // interface language.
  const std::string credit =
      *build_settings::TranslatorName ? build_settings::TranslatorName : Tr("the Artimorphica team");
  // Without a site the credit stands alone, so no empty parentheses appear.
  return host.empty() ? credit : credit + " (" + host + ")";
}

// A language that has an entry may still yield an empty string if its build setting is empty;
// TranslatorCredit treats that the same as no entry.
std::string TranslatorSite(const std::string& languageName) {
  static const std::map<std::string, std::string> sites = {{"Italian", build_settings::ItalianTranslatorSite},
                                                           {"Polish", build_settings::PolishTranslatorSite},
                                                           {"Romanian", build_settings::RomanianTranslatorSite},
                                                           {"Spanish", build_settings::SpanishTranslatorSite},
                                                           {"Hungarian", build_settings::HungarianTranslatorSite}};
  const auto it = sites.find(languageName);
  return it == sites.end() ? std::string() : it->second;
}

// The result tells only whether the name has a row. It is true as well when English had to stand
// in, or when no list could be used and nothing was changed.
bool SetLanguage(Program& program, const std::string& name) {
  const LanguageRow* row = FindLanguage(name);
  if (!row) return false;
  TForm1& main = program.Form1();
  LanguageText list;
  std::string problem;
  // A failed load and a list that fails the check both end up as text in `problem`, so one path
  // below handles them. An empty `problem` means the list can be used.
  try {
    list = WithWebHost(program.Repository().LanguageText(row->Name));
    problem = LanguageTextProblem(list);
  } catch (const std::exception& e) {
    problem = e.what();
  }
  std::string applied = row->Name;
  // English is excluded because it has no other list to fall back on; its failure goes straight to
  // the second message. A Polish list of 236 entries instead of 237 is reported here, and
  // `applied` turns to "English".
  if (!problem.empty() && applied != "English") {
    // Never empty captions: the reference list stands in.
    program.App.ShowMessage(Tr("The {1} interface texts cannot be used ({2}: {3}). Artimorphica stays in English.",
                               {row->Name, ResourceDirectory() + "/languages/" + row->Name + ".txt", problem}));
    applied = "English";
    try {
      list = WithWebHost(program.Repository().LanguageText(applied));
      // This also clears the first list's problem when the English one is good; otherwise the
      // check below would stop a successful fallback.
      problem = LanguageTextProblem(list);
    } catch (const std::exception& e) {
      problem = e.what();
    }
  }
  // Leaving before the assignments below keeps the previous language name, messages and captions
  // together, rather than a new name over old texts.
  if (!problem.empty()) {
    program.App.ShowMessage(Tr("The English interface texts cannot be used ({1}: {2}).",
                               {ResourceDirectory() + "/languages/English.txt", problem}));
    return true;
  }
  // The name is set before the forms are translated because some rows of the text table depend on
  // it. The message language is switched before that step too, so that texts fetched through Tr
  // meanwhile are in the new language.
  main.LanguageName = applied;
  SetMessageLanguage(ResourceDirectory() + "/messages", applied);
  TranslateUserInterface(program, list);
  // Gets the language really applied, not the one asked for, so after a fallback it is told
  // "English".
  main.LanguageChecked(applied);
  // The desktop service may be absent, and then this step is skipped. For English the call is
  // still made, with an empty list.
  if (DesktopService* desktop = program.App.GetServices().Desktop)
    desktop->SetDialogLanguage(DialogLanguageCodes(applied));
  return true;
}

// Each setter passes a name that has a row, so the false result cannot occur and is dropped. If a
// row's stored name changes, its setter must change too, or it would do nothing without a message.
void SetLanguageEnglish(Program& p) { SetLanguage(p, "English"); }
void SetLanguagePolish(Program& p) { SetLanguage(p, "Polish"); }
void SetLanguageCzech(Program& p) { SetLanguage(p, "Czech"); }
void SetLanguageItalian(Program& p) { SetLanguage(p, "Italian"); }
void SetLanguageGerman(Program& p) { SetLanguage(p, "German"); }
void SetLanguageFrench(Program& p) { SetLanguage(p, "French"); }
void SetLanguageDutch(Program& p) { SetLanguage(p, "Dutch"); }
void SetLanguageRussian(Program& p) { SetLanguage(p, "Russian"); }
void SetLanguageFinnish(Program& p) { SetLanguage(p, "Finnish"); }
void SetLanguageRomanian(Program& p) { SetLanguage(p, "Romanian"); }
void SetLanguageArab(Program& p) { SetLanguage(p, "Arab"); }
void SetLanguageSpanish(Program& p) { SetLanguage(p, "Spanish"); }
void SetLanguageAfrikaans(Program& p) { SetLanguage(p, "Afrikaans"); }
void SetLanguageSwedish(Program& p) { SetLanguage(p, "Swedish"); }
void SetLanguageGreek(Program& p) { SetLanguage(p, "Greek"); }
void SetLanguageLatvian(Program& p) { SetLanguage(p, "Latvian"); }
void SetLanguageHungarian(Program& p) { SetLanguage(p, "Hungarian"); }
void SetLanguageTurkish(Program& p) { SetLanguage(p, "Turkish"); }
void SetLanguageChinese(Program& p) { SetLanguage(p, "Chinese"); }
void SetLanguageSerbian(Program& p) { SetLanguage(p, "Serbian"); }
void SetLanguagePortuguese(Program& p) { SetLanguage(p, "Portuguese"); }
void SetLanguageJapanese(Program& p) { SetLanguage(p, "Japanese"); }
void SetLanguageHangul(Program& p) { SetLanguage(p, "Hangul"); }
