/*
 * Puts the texts of one language list into the program's windows. InterfaceTextTargets joins the
 * list with static tables and a few built rules into ordered targets, each naming a form, a path,
 * a property and the finished text, and touches no window while doing so. TranslateUserInterface
 * then resolves each target to a live component, writes it and records what was written or
 * skipped; stored message strings and the effect panel's slot captions are set directly, outside
 * the targets. The main window's LanguageName must already match the list, because text direction
 * and some wording follow from the name alone. ReadTarget mirrors WriteTarget, so a text can be
 * read back through the same target.
 */
#include "app/interface_texts.h"

#include "app/about_box.h"
#include "app/languages.h"
#include "app/main_window.h"
#include "app/print_preview.h"
#include "app/program.h"
#include "app/resize_dialog.h"
#include "effects/registry.h"
#include "links/build_settings.h"
#include "links/window_links.h"
#include "panel/frames_dialog.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/grid.h"

namespace {

using P = TextProperty;

// An entry copied as it stands into one target.
struct Row {
  // Zero-based position in the language list. It is looked up with at(), so a number past the
  // list's end throws instead of giving an empty text.
  int Entry;
  // Component name, or a menu's name followed by steps separated by slashes; the empty path means
  // the form itself, so its caption is the window title.
  const char* Path;
  TextProperty Property = P::Caption;
  // Position within a list or combo box, read for P::Item alone.
  int Index = 0;
};

// ---------------------------------------------------------------- the table
// Each form's rows in the order they are applied. Menu items of the main
// window are those of its classic menu MainMenu1; the names without a menu
// are its actions and controls. The action bar's menus are File1, Edit1 and
// About1 (Help), its items named after their action with a 2 (the File
// menu's item 0 is Ouvrir2) and its submenus as the classic ones. The rows
// that the rules build follow in InterfaceTextTargets.

const Row kMainWindow[] = {
    {0, "MainMenu1/File1"},
    {0, "ActionMainMenuBar1/File1"},
    {1, "MainMenu1/Openpicture1"},
    {1, "Open1"},  // the actions as this program names them
    {1, "icon1", P::Hint},
    {1, "PopupMenu1/0"},
    {1, "PopupActionBar1/0"},
    {2, "MainMenu1/Savepicture1"},
    {2, "MainMenu2/Saveinprogress1"},  // the run's hidden menu
    {2, "Savedrawing1"},
    {2, "Savecurrentimage1"},
    {2, "ActionMainMenuBar1/File1/Savedrawing2"},
    {2, "icon2", P::Hint},
    {2, "PopupMenu2/0"},
    {2, "PopupActionBar2/0"},
    {3, "MainMenu1/EnregistrerenfonddcranWindows1"},
    {3, "papierpeint1"},
    {4, "MainMenu1/Imprimer1"},
    {4, "Impression1"},
    {4, "icon11", P::Hint},
    {5, "MainMenu1/Quit1"},
    {5, "Quit1"},
    {6, "MainMenu1/Changelangage1"},
    {6, "ActionMainMenuBar1/About1/Changelangage1"},
    {7, "MainMenu1/Edit1"},
    {7, "ActionMainMenuBar1/Edit1"},
    {8, "MainMenu1/Changewindowstyle1"},
    {8, "ActionMainMenuBar1/About1/Changewindowstyle1"},
    {9, "MainMenu1/Redimensionnerlimagesource1"},
    {9, "ResizeSource1"},
    {10, "MainMenu1/Rotateright1"},
    {10, "RotRight1"},
    {11, "MainMenu1/Rotateleft1"},
    {11, "RotLeft1"},
    {12, "MainMenu1/Annuler1"},
    {12, "Undo1"},
    {12, "icon5", P::Hint},
    {13, "MainMenu1/Rtablir1"},
    {13, "Retablir1"},
    {13, "icon6", P::Hint},
    {14, "MainMenu1/Copierledessindanslepressepapier1"},
    {14, "Copierpressepapier1"},
    {14, "ActionMainMenuBar1/Edit1/Copierpressepapier2"},
    {14, "icon3", P::Hint},
    {14, "PopupMenu2/1"},
    {14, "PopupActionBar2/1"},
    {15, "MainMenu1/Colleruneimagedepuislepressepapier1"},
    {15, "Collerpressepapier1"},
    {15, "icon4", P::Hint},
    {15, "PopupMenu1/1"},
    {15, "PopupActionBar1/1"},
    {16, "MainMenu1/ModifySourceImage1"},
    {16, "ModifySource1"},
    {16, "icon8", P::Hint},
    {17, "MainMenu1/Automaticcontrast1"},
    {17, "AutoContrast1"},
    {18, "MainMenu2/Canceloperation1"},
    {18, "CancelProcess1"},
    {19, "MainMenu1/Batchprocessing1"},
    {19, "Batch1"},
    {20, "MainMenu1/Sketchit1"},
    {20, "Dessin1"},
    {20, "icon9", P::Hint},
    {21, "MainMenu1/Ajoutdetexte1"},
    {21, "AjouterTexte1"},
    {21, "icon10", P::Hint},
    {22, "MainMenu1/About1"},
    {22, "ActionMainMenuBar1/About1"},
    {23, "MainMenu1/About2"},
    {23, "Apropos1"},
    {23, "icon12", P::Hint},
    {24, "MainMenu1/Aideenligne1"},
    {24, "Aide1"},
    {24, "icon13", P::Hint},
    {26, "Image2", P::Hint},
    {28, "icon7", P::Hint},
    {29, "MainMenu1/Unpetitcaf1"},
    {29, "Coffee1"},
    {29, "icon14", P::Hint},
    {30, "icon15", P::Hint},
    {31, "icon16", P::Hint},
    {32, "icon17", P::Hint},
    {169, "MainMenu1/Remerciements1"},
    {169, "Thx1"},
    {180, "MainMenu1/Checkforupdate"},
    {180, "Check4update1"},
    {208, "MainMenu1/Script1"},
    {208, "Scripting1"},
    {217, "MainMenu1/Swap1"},
    {217, "Intervertir1"},
    {217, "PopupMenu2/2"},
    {217, "PopupActionBar2/2"},
    {236, "Invert1"},
};

// The row with the empty path titles the window: entry 36 becomes Form2's caption.
const Row kBatchDialog[] = {
    {33, "Label1"}, {34, "Label2"}, {35, "CheckBox1"}, {36, ""}, {37, "Button1"}, {38, "Button4"}, {39, "Button5"},
};

// Label1 appears twice because caption and hint are separate targets. Entry 23 also serves the
// main window's About items, so rewording it changes both places.
const Row kAboutBox[] = {{23, ""}, {40, "Label1"}, {41, "Label1", P::Hint}};

// The rows of ListBox1 are absent here because their texts are composed from the effect registry
// in InterfaceTextTargets.
const Row kEffectPanel[] = {
    {42, ""},
    {46, "Label8"},
    {49, "Label1"},
    {50, "Label4"},
    {51, "Label2"},
    {75, "Label10"},
    {76, "Label11"},
    {77, "Label12"},
    {78, "Label13"},
    {79, "Label14"},
    {107, "ComboBox2", P::Text},
    {108, "ComboBox2", P::Item, 0},
    {109, "ComboBox2", P::Item, 1},
    {110, "ComboBox2", P::Item, 2},
    {111, "Loadparameters1"},
    {112, "Saveparameters1"},
    {113, "Resetparameters1"},
    {114, "OpenDialog1", P::Filter},
    {114, "SaveDialog1", P::Filter},
    {176, "spSkinButton1"},
    {177, "spSkinButton2"},
    {203, "Button4"},
    {208, "Image10", P::Hint},
    {41, "Label3", P::Hint},
};

// Entry numbers and item positions part at the end: items 0 to 4 take entries 121 to 125, but item
// 5 takes 232. Entries 123 and 124 are also stored as the frame words in TranslateUserInterface.
const Row kFramesDialog[] = {
    {115, ""},
    {116, "Label1"},
    {117, "Label3"},
    {118, "Label4"},
    {119, "Label2"},
    {120, "Label5"},
    {121, "ComboBox1", P::Item, 0},
    {122, "ComboBox1", P::Item, 1},
    {123, "ComboBox1", P::Item, 2},
    {124, "ComboBox1", P::Item, 3},
    {125, "ComboBox1", P::Item, 4},
    {232, "ComboBox1", P::Item, 5},
};

// Entry 137 also captions a button in Form8, Form9, Form10 and Form11, so a new wording must suit
// five windows.
const Row kPrintPreview[] = {
    {126, ""},
    {127, "Label6"},
    {128, "Label1"},
    {129, "RadioButton4"},
    {130, "RadioButton5"},
    {131, "GroupBox1"},
    {132, "RadioButton1"},
    {133, "RadioButton2"},
    {134, "RadioButton3"},
    {137, "Button3"},
    {190, "RadioGroup1"},
};

// The donation window has no amount list and no label above it (entries
// 136 and 183 to 189): the payment page it opens asks for the amount.
const Row kDonationWindow[] = {{135, ""}, {137, "Button1"}};

// The ten combo items run in step with their entries: item i shows entry 142 + i, so item 9 shows
// 151.
const Row kTextDialog[] = {
    {138, ""},
    {139, "Label1"},
    {140, "BitBtn1"},
    {141, "BitBtn2"},
    {142, "ComboBox1", P::Item, 0},
    {143, "ComboBox1", P::Item, 1},
    {144, "ComboBox1", P::Item, 2},
    {145, "ComboBox1", P::Item, 3},
    {146, "ComboBox1", P::Item, 4},
    {147, "ComboBox1", P::Item, 5},
    {148, "ComboBox1", P::Item, 6},
    {149, "ComboBox1", P::Item, 7},
    {150, "ComboBox1", P::Item, 8},
    {151, "ComboBox1", P::Item, 9},
    {152, "CheckBox1"},
    {137, "Button3"},
};

// Button1 has no row because its OK text is not a list entry; InterfaceTextTargets adds it by
// language name, as it does for Form5, Form6 and Form9.
const Row kResizeDialog[] = {
    {153, ""}, {154, "Label1"}, {155, "Label2"}, {156, "CheckBox1"}, {157, "CheckBox2"}, {137, "Button2"},
};

const Row kRetouchDialog[] = {
    {158, ""},        {159, "Label7"},  {160, "Label8"},  {161, "Label9"},  {162, "Label10"},
    {163, "Label11"}, {164, "Button3"}, {137, "Button1"}, {165, "Button2"},
};

// Credits window: Label1 .. Label20 show these entries, then the credit.
const int kCreditEntries[20] = {172, 178, 179, 170, 171, 173, 174, 191, 196, 192,
                                198, 193, 202, 201, 204, 205, 175, 229, 233, 234};
// Whose translation each credit label names (stored language names).
const char* const kCreditLanguages[20] = {"Czech",     "Dutch",   "Finnish",  "German",     "Italian",
                                          "Polish",    "Russian", "Romanian", "Spanish",    "Arab",
                                          "Afrikaans", "Swedish", "Greek",    "Latvian",    "Hungarian",
                                          "Turkish",   "Chinese", "Serbian",  "Portuguese", "Japanese"};

// Paths are resolved inside their own form, so PopupMenu1 here is not the main window's menu of
// that name. Entries 17, 208, 217 and 236 are shared with the main window and keep the wording
// alike in both.
const Row kScriptWindow[] = {
    {208, ""},
    {209, "Newscript1"},
    {210, "Loadscript1"},
    {211, "Savescript1"},
    {212, "PopupMenu1/Addcurrenteffect1"},
    {213, "PopupMenu1/Storeleftpanelimage1"},
    {214, "PopupMenu1/Storerightpanelimage1"},
    {215, "PopupMenu1/Retrievestoredimagetoleftpanel1"},
    {216, "PopupMenu1/Retrievestoredimagetorightpanel1"},
    {217, "PopupMenu1/Swapleftandrightimages1"},
    {218, "PopupMenu1/Restoresourceimage1"},
    {219, "PopupMenu1/Resizesourceimage1"},
    {220, "PopupMenu1/Resizerightpanelimage1"},
    {17, "PopupMenu1/Automaticcontrast1"},
    {236, "PopupMenu1/Invertcolors1"},
    {223, "PopupMenu1/Deleteline1"},
    {224, "PopupMenu1/Insertline1"},
    {226, "StringGrid1", P::Cell},
    {227, "SpeedButton1"},
};

// Removes the last code point by stepping back over continuation bytes (10xxxxxx) to the lead
// byte. For "aé", bytes 61 C3 A9, cut starts at 2, moves to 1 and leaves "a".
std::string DropLast(std::string text) {
  // By characters: a UTF-8 sequence goes whole.
  if (text.empty()) return text;
  // Needs the empty check above: size() is unsigned, and 0 - 1 would wrap to a huge index.
  size_t cut = text.size() - 1;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.erase(cut);
  return text;
}

// Replaces one byte value with a string of any length. An ASCII `from` cannot hit the inside of a
// UTF-8 sequence, whose bytes are all 0x80 or above. Inserted text is not scanned again, so `to`
// may itself contain `from`.
std::string ReplaceAll(std::string text, char from, const std::string& to) {
  std::string out;
  for (char c : text) {
    if (c == from)
      out += to;
    else
      out += c;
  }
  return out;
}

// Appends the rows in table order, which is later the order of writing.
void AddRows(std::vector<TextTarget>& out, const char* form, const LanguageText& list, const Row* rows, size_t n) {
  for (size_t i = 0; i < n; ++i)
    out.push_back({form, rows[i].Path, rows[i].Property, rows[i].Index, list.at(rows[i].Entry)});
}

// Takes the row count from the array's type, so a table can grow or shrink without a number to
// keep in step.
template <size_t N>
void AddRows(std::vector<TextTarget>& out, const char* form, const LanguageText& list, const Row (&rows)[N]) {
  AddRows(out, form, list, rows, N);
}

// The first form with the name wins. Without an application object the answer is null before
// Screen() is touched, and ResolveTarget passes that null on.
TForm* FindForm(const std::string& name) {
  if (!HasApplication()) return nullptr;
  for (TForm* form : Screen().Forms())
    if (form->Name == name) return form;
  return nullptr;
}

// A named menu-like component's items.
TMenuItem* ItemsOf(TComponent* component) {
  // A null component is allowed: dynamic_cast of null yields null, so it falls through all four
  // tests to the null result. ResolveTarget relies on this when a path's first name is not found.
  if (auto* menu = dynamic_cast<TMainMenu*>(component)) return &menu->Items;
  if (auto* popup = dynamic_cast<TPopupMenu*>(component)) return &popup->Items;
  if (auto* bar = dynamic_cast<TActionMainMenuBar*>(component)) return &bar->Items;
  if (auto* item = dynamic_cast<TMenuItem*>(component)) return item;
  return nullptr;
}

// A step made only of digits is a zero-based position, any other a name. "PopupMenu2/1" thus means
// the second item of that menu, and a position at or past Count() gives null rather than an access
// out of range.
TMenuItem* Child(TMenuItem& items, const std::string& step) {
  if (!step.empty() && step.find_first_not_of("0123456789") == std::string::npos) {
    const int index = std::stoi(step);
    return index < items.Count() ? &items.Item(index) : nullptr;
  }
  return items.Find(step);
}

// Walks the control tree depth first, so a bar is listed before the bars nested deeper in the same
// branch. Only action bars are collected; the form's own menu is no child control and is added by
// ResolveTarget.
void CollectMenus(TWinControl& parent, std::vector<TMenuItem*>& out) {
  for (TControl* child : parent.Controls()) {
    if (auto* bar = dynamic_cast<TActionMainMenuBar*>(child)) out.push_back(&bar->Items);
    // IsWinControl() is what makes the static_cast valid; other controls have no children to walk.
    if (child->IsWinControl()) CollectMenus(static_cast<TWinControl&>(*child), out);
  }
}

// Cuts at each slash: "MainMenu1/File1" gives two steps, a name without a slash gives one. The
// result has at least one element, which lets ResolveTarget read steps[0] unchecked.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> steps;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    // On the last step slash is npos, and npos - start is still no less than what remains, so
    // substr takes the rest of the path.
    steps.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) return steps;
    start = slash + 1;
  }
}

// Words for the report's skipped lines. The switch has no default, so a compiler can warn when a
// new property lacks its word.
const char* PropertyName(TextProperty p) {
  switch (p) {
    case P::Caption: return "caption";
    case P::Hint: return "hint";
    case P::Item: return "item";
    case P::Text: return "text";
    case P::Filter: return "filter";
    case P::Cell: return "cell";
  }
  return "";
}

// The result tells whether the component is a C, not whether the caption changed; WriteTarget
// chains these calls with || and so stops at the first type that fits.
template <class C>
bool SetCaptionIf(TComponent& c, const std::string& text) {
  auto* typed = dynamic_cast<C*>(&c);
  if (typed) typed->SetCaption(text);
  return typed != nullptr;
}

// An empty caption still comes back as a value; nullopt means only that the component is not a C.
template <class C>
std::optional<std::string> CaptionIf(TComponent& c) {
  if (auto* typed = dynamic_cast<C*>(&c)) return std::string(typed->Caption());
  return std::nullopt;
}

}  // namespace

// Built on the first call and kept for the program's life, so callers may hold the reference.
const std::string& WebHost() {
  static const std::string host = build_settings::WebHost;
  return host;
}

// Works on its own copy of the list and returns it. After each replacement the search resumes
// behind the inserted host: with a mark at 4 and a host of 11 bytes it goes on at 15, so a mark
// inside the host could not cause an endless loop.
LanguageText WithWebHost(LanguageText list) {
  static const std::string mark = "{host}";
  for (std::string& entry : list)
    for (size_t at = entry.find(mark); at != std::string::npos; at = entry.find(mark, at + WebHost().size()))
      entry.replace(at, mark.size(), WebHost());
  return list;
}

// Checks one sequence per round: the lead byte fixes the number of continuation bytes, whose
// payload bits are gathered in `code` for the range checks. An empty text is valid.
bool ValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra;
    // The lead ranges already exclude some bad forms: C0 and C1 could only begin overlong two-byte
    // sequences, F5 and above would exceed U+10FFFF, and 80 to BF are continuation bytes without a
    // lead.
    uint32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, code = c & 0x07;
    } else {
      return false;
    }
    // The last byte of the sequence must lie inside the text. For the two bytes E3 82, i is 0 and
    // extra is 2, and 2 >= 2 rejects the cut-off sequence before anything is read past the end.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3, and (3 << 6) | 0x29 gives 0xE9,
      // the letter é.
      code = (code << 6) | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

std::string LanguageTextProblem(const LanguageText& list) {
  if (list.size() != InterfaceTextCount)
    return "it has " + std::to_string(list.size()) + " lines where " + std::to_string(InterfaceTextCount) +
           " are expected";
  for (size_t n = 0; n < list.size(); ++n)
    if (!ValidUtf8(list[n])) return "line " + std::to_string(n + 1) + " is not valid UTF-8";
  return "";
}

// Builds the complete set of targets, whether or not their windows exist. Table rows are copied as
// they stand; the add calls supply texts that are padded, joined or chosen by language name.
std::vector<TextTarget> InterfaceTextTargets(const LanguageText& list, const std::string& languageName) {
  auto E = [&](int n) -> const std::string& { return list.at(n); };
  std::vector<TextTarget> out;
  auto add = [&](const char* form, const char* path, std::string text, TextProperty p = P::Caption, int index = 0) {
    out.push_back({form, path, p, index, std::move(text)});
  };
  const bool korean = languageName == "Hangul";
  // OK is no list entry: each language shows "OK" except Korean, recognised by its stored name
  // "Hangul".
  const std::string ok = korean ? "확인" : "OK";

  // The main window; the items padded with blanks widen their menus.
  AddRows(out, "Form1", list, kMainWindow);
  add("Form1", "ActionMainMenuBar1/File1/Ouvrir2", E(1) + std::string(30, ' '));
  add("Form1", "ActionMainMenuBar1/Edit1/Cancel2", E(12) + std::string(75, ' '));
  add("Form1", "ActionMainMenuBar1/About1/Onlinehelp2", E(24) + std::string(50, ' '));
  // The style names are no entries: only Japanese has its own.
  const bool japanese = languageName == "Japanese";
  const std::string charcoal = japanese ? "チャコール" : "Charcoal";
  const std::string obsidian = japanese ? "黒曜石" : "Obsidian";
  const std::string slate = japanese ? "スレート" : "Slate";
  add("Form1", "Carbon1", charcoal);
  add("Form1", "Carbon2", charcoal);
  add("Form1", "Obsidian1", obsidian);
  add("Form1", "Obsidian2", obsidian);
  add("Form1", "Slate1", slate);
  add("Form1", "Slate2", slate);

  AddRows(out, "Form2", list, kBatchDialog);
  AddRows(out, "Form3", list, kAboutBox);

  AddRows(out, "Form4", list, kEffectPanel);
  add("Form4", "SpeedButton1", std::string(7, ' ') + E(80));
  // The row number doubles as the item index in ListBox1, so the registry's row order must equal
  // that of the list box. A row without a heading has to belong to an effect, since its ListEntry
  // is read directly.
  for (int row = 0; row < EffectListRowCount(); ++row) {
    std::string text;
    if (const ListHeading* heading = HeadingOnRow(row)) {
      text = E(heading->Entry);
    } else {
      const ListEntryText& entry = EffectOnRow(row)->ListEntry;
      // How a list row derives from its entry. With entry "Blur:" and Text " 2", LastCharacter
      // gives "Blur 2" and Append gives "Blur: 2"; with Character ':' and Text " -",
      // EveryCharacter gives "Blur -". This lets several effects share one translated entry.
      switch (entry.How) {
        case ListEntryText::AsIs: text = E(entry.Entry); break;
        case ListEntryText::LastCharacter: text = DropLast(E(entry.Entry)) + entry.Text; break;
        case ListEntryText::EveryCharacter: text = ReplaceAll(E(entry.Entry), entry.Character, entry.Text); break;
        case ListEntryText::Append: text = E(entry.Entry) + entry.Text; break;
      }
    }
    // Added after the switch, so the padding reaches the last row however its text was made.
    if (row == EffectListRowCount() - 1) text += std::string(LastListRowPadding, ' ');
    add("Form4", "ListBox1", std::move(text), P::Item, row);
  }

  add("Form5", "Button1", ok);
  AddRows(out, "Form5", list, kFramesDialog);
  add("Form6", "Button2", ok);
  AddRows(out, "Form6", list, kPrintPreview);
  AddRows(out, "Form8", list, kDonationWindow);
  add("Form9", "Button1", ok);
  AddRows(out, "Form9", list, kTextDialog);
  add("Form10", "Button1", ok);
  AddRows(out, "Form10", list, kResizeDialog);
  AddRows(out, "Form11", list, kRetouchDialog);

  add("Form12", "", E(169));
  static const char* const kLabels[21] = {"Label1",  "Label2",  "Label3",  "Label4",  "Label5",  "Label6",  "Label7",
                                          "Label8",  "Label9",  "Label10", "Label11", "Label12", "Label13", "Label14",
                                          "Label15", "Label16", "Label17", "Label18", "Label19", "Label20", "Label21"};
  // Three arrays run in parallel: i = 0 puts entry 172 and the credit for "Czech" on Label1. A
  // change of order in one needs the same change in the others; Label21 is left to the Korean rule
  // below.
  for (int i = 0; i < 20; ++i)
    add("Form12", kLabels[i], E(kCreditEntries[i]) + " " + TranslatorCredit(kCreditLanguages[i]));
  // The Korean credit reads in Korean only in Korean.
  add("Form12", kLabels[20],
      korean ? E(235) + " " + TranslatorCredit("Hangul") : "Korean translation:  " + TranslatorCredit("Hangul"));

  AddRows(out, "Form14", list, kScriptWindow);
  return out;
}

// ------------------------------------------------------------- the targets

TComponent* ResolveTarget(const TextTarget& target) {
  // A null result means that the form, the component or a step of the path was not found; the
  // caller treats it as a skipped target, not an error.
  TForm* form = FindForm(target.Form);
  if (!form) return nullptr;
  if (target.Path.empty()) return form;
  const std::vector<std::string> steps = Split(target.Path);
  TComponent* first = form->FindComponent(steps[0]);
  // A single name is looked up as a component first, and only then as a menu item, so a component
  // hides a menu item of the same name.
  if (steps.size() == 1) {
    if (first) return first;
    // A menu item named alone: in the form's own menu or any of its bars.
    std::vector<TMenuItem*> menus;
    // The form's own menu goes in first and is therefore searched before the bars; the first match
    // is returned.
    if (form->Menu()) menus.push_back(&form->Menu()->Items);
    CollectMenus(*form, menus);
    for (TMenuItem* menu : menus)
      if (TMenuItem* found = menu->Find(steps[0])) return found;
    return nullptr;
  }
  TMenuItem* items = ItemsOf(first);
  // Step 0 was used up in finding the menu. "ActionMainMenuBar1/File1/Savedrawing2" goes from the
  // bar's items to File1 and then to Savedrawing2; the first step that is not found leaves items
  // null and ends the loop.
  for (size_t i = 1; items && i < steps.size(); ++i) items = Child(*items, steps[i]);
  // A separator never takes a text.
  return items && items->IsSeparator() ? nullptr : items;
}

// Returns false when the component's type does not offer the property or the item index is past
// the end; nothing has been changed then, and the caller lists the target as skipped.
bool WriteTarget(TComponent& c, const TextTarget& target) {
  switch (target.Property) {
    case P::Caption:
      // Actions hold their caption as a plain field, so they cannot go through SetCaptionIf.
      if (auto* action = dynamic_cast<TAction*>(&c)) {
        action->Caption = target.Text;
        return true;
      }
      return SetCaptionIf<TForm>(c, target.Text) || SetCaptionIf<TLabel>(c, target.Text) ||
             SetCaptionIf<TButton>(c, target.Text) || SetCaptionIf<TSpeedButton>(c, target.Text) ||
             SetCaptionIf<TButtonControl>(c, target.Text) || SetCaptionIf<TPanel>(c, target.Text) ||
             SetCaptionIf<TMenuItem>(c, target.Text);
    case P::Hint:
      if (auto* control = dynamic_cast<TControl*>(&c)) {
        control->SetHint(target.Text);
        return true;
      }
      if (auto* action = dynamic_cast<TAction*>(&c)) {
        action->Hint = target.Text;
        return true;
      }
      if (auto* item = dynamic_cast<TMenuItem*>(&c)) {
        item->Hint = target.Text;
        return true;
      }
      return false;
    case P::Item:
      // The index is checked against the live list, since the tables may name more items than the
      // control holds. Items are replaced, not appended.
      if (auto* list = dynamic_cast<TItemsControl*>(&c); list && target.Index < list->Count()) {
        // A single item is changed by copying all items, replacing one and setting the whole list
        // again, which is why the selection is read first and set afterwards.
        std::vector<std::string> items = list->Items();
        items[target.Index] = target.Text;
        // A list box keeps its selection; a combo box loses it.
        const int selected = list->ItemIndex();
        list->SetItems(std::move(items));
        list->SetItemIndex(dynamic_cast<TComboBox*>(list) ? -1 : selected);
        return true;
      }
      return false;
    case P::Text:
      if (auto* combo = dynamic_cast<TComboBox*>(&c)) {
        combo->SetText(target.Text);
        return true;
      }
      return false;
    case P::Cell:
      if (auto* grid = dynamic_cast<TStringGrid*>(&c)) {
        // The row's Index is not consulted: a P::Cell target means the top left cell.
        grid->SetCell(0, 0, target.Text);
        return true;
      }
      return false;
    case P::Filter:
      // SaveDialog1 has a Filter row too; it passes here only as far as its class derives from
      // TOpenDialog, and is reported as skipped otherwise.
      if (auto* dialog = dynamic_cast<TOpenDialog*>(&c)) {
        dialog->Filter = target.Text;
        return true;
      }
      return false;
  }
  return false;
}

// Tests the same types in the same order as WriteTarget and gives nullopt where that returns
// false. A type or property added to one must be added to the other, or a written text cannot be
// read back.
std::optional<std::string> ReadTarget(TComponent& c, const TextTarget& target) {
  switch (target.Property) {
    case P::Caption:
      if (auto* action = dynamic_cast<TAction*>(&c)) return action->Caption;
      // The instantiations share one signature, so they fit in a list of function pointers; the
      // first that recognises the type supplies the text, even an empty one.
      for (auto read : {CaptionIf<TForm>, CaptionIf<TLabel>, CaptionIf<TButton>, CaptionIf<TSpeedButton>,
                        CaptionIf<TButtonControl>, CaptionIf<TPanel>, CaptionIf<TMenuItem>})
        if (auto text = read(c)) return text;
      return std::nullopt;
    case P::Hint:
      if (auto* control = dynamic_cast<TControl*>(&c)) return control->Hint();
      if (auto* action = dynamic_cast<TAction*>(&c)) return action->Hint;
      if (auto* item = dynamic_cast<TMenuItem*>(&c)) return item->Hint;
      return std::nullopt;
    case P::Item:
      if (auto* list = dynamic_cast<TItemsControl*>(&c); list && target.Index < list->Count())
        return list->Items()[target.Index];
      return std::nullopt;
    case P::Text:
      if (auto* combo = dynamic_cast<TComboBox*>(&c)) return combo->Text();
      return std::nullopt;
    case P::Cell:
      if (auto* grid = dynamic_cast<TStringGrid*>(&c)) return grid->Cell(0, 0);
      return std::nullopt;
    case P::Filter:
      if (auto* dialog = dynamic_cast<TOpenDialog*>(&c)) return dialog->Filter;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// ------------------------------------------------------------- application

TranslationReport TranslateUserInterface(Program& program, const LanguageText& list) {
  // The steps build on each other: texts are written first, then the bars are told of them, then
  // windows are fitted to them, and last a visible panel is activated again.
  TranslationReport report;
  TForm1& main = program.Form1();
  // A reference to the main window's own setting, which must name the language of `list` before
  // the call: the list supplies the entries, the name decides direction, the OK wording and the
  // legal link.
  const std::string& name = main.LanguageName;
  auto E = [&](int n) -> const std::string& { return list.at(n); };

  // "Arab" is the stored language name, and the one that switches the main window and its menu to
  // right-to-left.
  const TBiDiMode mode = name == "Arab" ? bdRightToLeft : bdLeftToRight;
  main.SetBiDiMode(mode);
  main.MainMenu1.BiDiMode = mode;

  // Strings kept in the program apart from any control. Entries 123, 124 and 77 also label the
  // frame choices and the panel's Label12, so these words agree with what the windows show.
  TranslatedStrings& s = program.Strings;
  s.OnlineHelpQuestion = E(25);
  s.OverwriteQuestion = E(166);
  s.CropQuestion = E(167);
  s.StopProcessQuestion = E(168);
  s.UpToDateNotice = E(181);
  s.DownloadVersionText = E(182);
  s.RealisticFrameWord = E(123);
  s.ColoredFrameWord = E(124);
  s.TextureWord = E(77);

  // Every row; a target whose form, control or item is not built is
  // skipped here, and only here.
  for (const TextTarget& target : InterfaceTextTargets(list, name)) {
    TComponent* component = ResolveTarget(target);
    if (component && WriteTarget(*component, target)) {
      ++report.Written;
    } else {
      // Names the target for the report, for example "Form2 title (caption)" for an empty path.
      // Each target adds either to Written or to Skipped.
      report.Skipped.push_back(target.Form + " " + (target.Path.empty() ? "title" : target.Path) + " (" +
                               PropertyName(target.Property) + ")");
    }
  }

  // The about box's legal-notice links: the French one in French only.
  if (TForm* about = FindForm("Form3")) {
    // A missing label gives null from both lookup and cast, so each is tested on its own. The two
    // conditions are opposites, which leaves one of the two links visible.
    auto* english = dynamic_cast<TControl*>(about->FindComponent("Label2"));
    auto* french = dynamic_cast<TControl*>(about->FindComponent("Label3"));
    if (english) english->SetVisible(name != "French");
    if (french) french->SetVisible(name == "French");
  }

  if (EffectPanelLink* panel = program.EffectPanel()) {
    // Each effect's description names the entries of its slot captions.
    for (int effect = 0; effect < EffectCount(); ++effect)
      for (int slot = 0; slot < EffectSlots; ++slot) {
        const SlotCaption& caption = EffectByNumber(effect).Captions[slot];
        // The blank caption takes its fixed text rather than a list entry. A slot whose entry is
        // negative and not the blank one matches neither test and keeps its caption.
        if (caption.Entry == BlankCaption.Entry) panel->SetSlotCaption(effect, slot, BlankCaption.English);
        if (caption.Entry >= 0) panel->SetSlotCaption(effect, slot, E(caption.Entry));
      }
    // Comes after the loops, so the chosen effect is shown with its new slot captions.
    panel->ShowChosenEffectTexts();
  }
  s.NewScriptMsg = E(225);

  // The bars show the new captions of their items and actions.
  for (TForm* form : Screen().Forms()) {
    // Visits the nested controls of each form with an explicit stack instead of recursion. The
    // order of the visits does not matter, as each bar is refreshed independently.
    std::vector<TControl*> stack(form->Controls().begin(), form->Controls().end());
    while (!stack.empty()) {
      TControl* control = stack.back();
      stack.pop_back();
      if (auto* bar = dynamic_cast<TActionMainMenuBar*>(control)) bar->ItemsChanged();
      if (control->IsWinControl())
        for (TControl* child : static_cast<TWinControl*>(control)->Controls()) stack.push_back(child);
    }
  }

  // Windows laid out for their texts make room for the new ones.
  if (TForm3* about = program.Form3Ptr()) about->FitToTitle();
  // The null test skips a window that does not exist; fitting must follow the writing above, or it
  // would measure the old texts.
  if (TForm5* frames = program.Form5Ptr()) frames->FitToTexts();
  if (TForm6* preview = program.Form6Ptr()) preview->FitToTexts();
  if (TForm10* resize = program.Form10Ptr()) resize->FitToTexts();

  // A visible panel is activated anew: its texture label takes the new word.
  if (EffectPanelLink* panel = program.EffectPanel()) panel->ReactivateIfShown();
  return report;
}
