#pragma once
// The interface text table: which entry of a language's text list goes
// into which caption, hint, menu item or list item of which form, the rows
// built from entries by rule, and TranslateUserInterface that applies a
// list to every form of the program.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Program;
class TComponent;

constexpr int InterfaceTextCount = 237;
// A language's texts, entry N at index N.
using LanguageText = std::vector<std::string>;

// The product web site's host (a build setting); the lists write it {host}.
const std::string& WebHost();
// Every "{host}" of every entry replaced by WebHost().
LanguageText WithWebHost(LanguageText list);

bool ValidUtf8(std::string_view text);
// What makes a list unusable (wrong number of entries, an entry that is not
// UTF-8), or "" for a good one.
std::string LanguageTextProblem(const LanguageText& list);

enum class TextProperty {
  Caption,  // a form's title, a label's, button's, menu item's or action's caption
  Hint,
  Item,    // item `Index` of a list or combo box
  Text,    // the free text of a combo box
  Filter,  // the filter of a file dialog
  Cell,    // cell (0, 0) of a grid
};

// One text for one target. `Path` names the target on its form:
// ""                        the form itself,
// "Label1"                  a control, action or registered component, else
//                           a menu item of that name in any of the form's menus,
// "MainMenu1/Openpicture1"  an item of the named menu or action bar, by name,
// "ActionMainMenuBar1/File1/0"  ... and by position below it.
struct TextTarget {
  std::string Form;
  std::string Path;
  TextProperty Property = TextProperty::Caption;
  int Index = 0;
  std::string Text;
};

// The whole table filled from `list` (entries as stored, the rule-built
// rows included), in the order of application; `languageName` decides the
// rows that depend on the language (Korean OK buttons, style names, the
// Korean credit).
std::vector<TextTarget> InterfaceTextTargets(const LanguageText& list, const std::string& languageName);

// The target's component, or null when the form, the component or the menu
// item does not exist (yet).
TComponent* ResolveTarget(const TextTarget& target);
// Writes or reads the target's text; false / nullopt when the component has
// no such property (or no such item).
bool WriteTarget(TComponent& component, const TextTarget& target);
std::optional<std::string> ReadTarget(TComponent& component, const TextTarget& target);

struct TranslationReport {
  // Targets that could not be reached: "Form5 Label1 (caption)".
  std::vector<std::string> Skipped;
  int Written = 0;
};

// Applies `list` to every form: reading order, the translated strings, the
// whole table, the slider captions, then the effect panel's refresh. Expects
// Form1.LanguageName to name the language already.
TranslationReport TranslateUserInterface(Program& program, const LanguageText& list);
