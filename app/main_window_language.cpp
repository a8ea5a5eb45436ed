// The main window's language commands and the start-up's choice and
// application of the language.
#include <cstdlib>

#include "app/languages.h"
#include "app/main_window.h"
#include "app/program.h"

void TForm1::BuildLanguageMenus(TMenuItem& classicHelp, TMenuItem& barHelp) {
  TMenuItem& classic = classicHelp.Add("Changelangage1", "Change language…");
  TMenuItem& bar = barHelp.Add("Changelangage1", "Change language…");
  for (const LanguageRow& row : LanguageTable()) {
    auto action = std::make_unique<TAction>(row.Action);
    action->Caption = row.BarCaption;
    const std::string name = row.Name;
    action->OnExecute = [this, name] { SetLanguage(program_, name); };
    RegisterComponents({action.get()});
    LanguageActions.push_back(std::move(action));
  }
  // Both menus list the languages by their own names, in one order.
  for (const std::string& name : LanguageMenuOrder()) {
    const LanguageRow& row = *FindLanguage(name);
    const size_t index = &row - LanguageTable().data();
    TAction& action = *LanguageActions[index];
    TMenuItem& item = classic.Add(row.MenuItem, row.BarCaption);
    item.OnClick = [this, name] { SetLanguage(program_, name); };
    bar.Add(std::string(row.Action) + "Item", "", &action);
  }
}

void TForm1::LanguageChecked(const std::string& name) {
  const std::vector<LanguageRow>& table = LanguageTable();
  for (size_t i = 0; i < table.size(); ++i) {
    const bool on = name == table[i].Name;
    LanguageActions[i]->Checked = on;
    if (TMenuItem* item = MainMenu1.Items.Find(table[i].MenuItem)) item->SetChecked(on);
  }
}

void TForm1::LanguageFromSystemLocale() {
  LanguageName = LanguageFromEnvironment([](const char* variable) { return std::getenv(variable); });
}

void TForm1::ApplyStoredLanguage() {
  // A name that no row has (edited by hand) applies nothing.
  SetLanguage(program_, LanguageName);
}
