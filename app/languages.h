#pragma once
// The interface languages: the table of the 23 languages, the first
// choice from the system's locale, the setters and the texts of the applied
// language that questions and labels show.
#include <functional>
#include <string>
#include <vector>

#include "links/translated_strings.h"

class Program;

struct LanguageRow {
  const char* Name;        // stored name, in the settings file
  const char* MenuItem;    // radio item of the classic menu's Change language
  const char* Action;      // action of category "Language", group 1
  const char* BarCaption;  // the caption of both; never translated
  std::vector<int> Lcids;  // Windows locale numbers that choose it at first start
};

// The 23 rows, English first.
const std::vector<LanguageRow>& LanguageTable();
// The row with exactly this stored name (case counts), or null.
const LanguageRow* FindLanguage(const std::string& name);
// The Language submenu's order of the rows.
const std::vector<std::string>& LanguageMenuOrder();

// The stored name for a Windows locale number: "English" for any not listed.
std::string LanguageForLcid(int lcid);
// The Windows locale number of a POSIX locale name ("fr_CA.UTF-8",
// "sr_CS@latin", "de"), 0 when it has none here. A bare language takes its
// main country.
int LcidForPosixLocale(const std::string& locale);
// The locale that names the messages' language: LC_ALL, else LC_MESSAGES,
// else LANG (the first set and not empty), "" when none is.
std::string MessagesLocale(const std::function<const char*(const char*)>& getenv);
// The first start's choice: the stored name for the environment's locale.
std::string LanguageFromEnvironment(const std::function<const char*(const char*)>& getenv);

// The languages of the desktop's own dialog texts that suit the stored
// language name, best first ("de"; "pt_PT", then "pt_BR"); none for
// English and for a name no row has.
std::vector<std::string> DialogLanguageCodes(const std::string& languageName);

// The credit of a language's translator on the credits window (a setting
// of the build, the same in every language), with the translator's web
// page in parentheses where there is one.
std::string TranslatorCredit(const std::string& languageName);
// The web page of a language's translator; empty when there is none.
std::string TranslatorSite(const std::string& languageName);

// Applies the language with this stored name: sets LanguageName, loads its
// list and translates every form. A list that is missing, short or not
// UTF-8 leaves the program in English (LanguageName "English") and says so.
// Returns false when no row has the name (nothing changes then).
bool SetLanguage(Program& program, const std::string& name);

// The setters, one per language.
void SetLanguageEnglish(Program& program);
void SetLanguagePolish(Program& program);
void SetLanguageCzech(Program& program);
void SetLanguageItalian(Program& program);
void SetLanguageGerman(Program& program);
void SetLanguageFrench(Program& program);
void SetLanguageDutch(Program& program);
void SetLanguageRussian(Program& program);
void SetLanguageFinnish(Program& program);
void SetLanguageRomanian(Program& program);
void SetLanguageArab(Program& program);
void SetLanguageSpanish(Program& program);
void SetLanguageAfrikaans(Program& program);
void SetLanguageSwedish(Program& program);
void SetLanguageGreek(Program& program);
void SetLanguageLatvian(Program& program);
void SetLanguageHungarian(Program& program);
void SetLanguageTurkish(Program& program);
void SetLanguageChinese(Program& program);
void SetLanguageSerbian(Program& program);
void SetLanguagePortuguese(Program& program);
void SetLanguageJapanese(Program& program);
void SetLanguageHangul(Program& program);
