// Interface languages: the text lists, the table that carries them into the
// forms, the rules, reading order, the locale's choice and the start-up.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "app/credits.h"
#include "app/interface_texts.h"
#include "app/languages.h"
#include "app/repository.h"
#include "app/small_forms.h"
#include "automation/script_window.h"
#include "links/build_settings.h"
#include "panel/frames_dialog.h"
#include "panel/effect_panel.h"
#include "panel/retouch_dialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/text_room.h"
#include "tests/app/app_fixture.h"
#include "tests/support/scratch.h"

namespace {

std::string ListPath(const std::string& dir, const std::string& name) { return dir + "/languages/" + name + ".txt"; }

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// A list of the program's resources, line by line as the repository reads it.
LanguageText ReadList(const std::string& name) {
  // Binary mode keeps the line ends as they are in the file, so the CR of a CRLF pair is taken off
  // below the same way on every platform. A line end after the last entry adds no extra entry,
  // because getline then finds nothing more to read.
  std::ifstream in(ListPath(AM_RESOURCE_DIR, name), std::ios::binary);
  LanguageText lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The English list as the program applies it.
LanguageText English() { return WithWebHost(ReadList("English")); }

// Every entry marked with its number, so that a target shows which entry
// reached it; the digits the rules work on stay where they are.
LanguageText Marked() {
  // The mark goes in front because some rules cut or replace the end of an entry: entry 82,
  // "Pencil sketch 1", becomes "<82>Pencil sketch 1" and still ends in its number. The marks of
  // entries 89 and 95 hold neither the 1 nor the 7 that their rules replace.
  LanguageText list = English();
  for (size_t n = 0; n < list.size(); ++n) {
    std::string marked = "<";
    marked += std::to_string(n);
    marked += '>';
    list[n] = marked + list[n];
  }
  return list;
}

// An empty text counts as blank as well, since the search finds nothing in it. Just the space
// character is looked for, so a tab or a no-break space makes a text non-blank.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Temporarily points the resource folder elsewhere.
struct ResourceFolder {
  std::string dir;
  // The redirection lasts from here until the object goes out of scope. A test that wants the
  // repository to read the program's own lists must do so before it creates the folder, and must
  // write its own lists before the program looks for them.
  explicit ResourceFolder(const std::string& name) : dir(ScratchFolder() + "/lang_" + name) {
    std::filesystem::create_directories(dir + "/languages");
    setenv("ARTIMORPHICA_RESOURCES", dir.c_str(), 1);
  }
  // The variable is removed rather than set back to an earlier value, so the lifetimes of two such
  // objects must not overlap. The written lists stay on disk in the scratch folder.
  ~ResourceFolder() { unsetenv("ARTIMORPHICA_RESOURCES"); }
  void Write(const std::string& name, const std::string& bytes) const {
    // The stream is a temporary that ends with this statement, so the bytes are written out and
    // the file is closed before the next line can read it. Binary mode writes them unchanged,
    // which the lists with invalid UTF-8 need.
    std::ofstream(ListPath(dir, name), std::ios::binary) << bytes;
  }
};

std::string Joined(const LanguageText& list) {
  std::string out;
  for (const std::string& line : list) out += line + "\n";
  return out;
}

// The result points into targets, so the caller must keep that vector alive while it uses the
// pointer. The first target with the same form, path and index wins; the property is not compared,
// which matters where a component has both items and a text of its own.
const TextTarget* FindTarget(const std::vector<TextTarget>& targets, const std::string& form, const std::string& path,
                             int index = 0) {
  for (const TextTarget& t : targets)
    if (t.Form == form && t.Path == path && t.Index == index) return &t;
  return nullptr;
}

// Calls `visit` with every control of every form in every language.
void ForEveryControlInEveryLanguage(Program& program, TScreen& screen,
                                    const std::function<void(const std::string&, TForm&, TControl&)>& visit) {
  for (const std::string& name : TRepository::LanguageNames()) {
    // A language whose list is not among the resources is passed over, so a test covers just the
    // lists that are present.
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(program, name));
    for (TForm* form : screen.Forms()) {
      // The walk calls itself, so it is a named std::function captured by reference. Children are
      // visited before the container that holds them, and the form itself is not visited.
      std::function<void(TWinControl&)> walk = [&](TWinControl& parent) {
        for (TControl* c : parent.Controls()) {
          if (auto* inner = dynamic_cast<TWinControl*>(c)) walk(*inner);
          visit(name, *form, *c);
        }
      };
      walk(*form);
    }
  }
}

}  // namespace

TEST(LanguageFiles, EveryPresentListHas237UTF8EntriesThatKeepWhatTheRulesNeed) {
  const std::string dir = AM_RESOURCE_DIR;
  ASSERT_TRUE(Exists(ListPath(dir, "English"))) << "the reference list";
  int present = 0;
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(dir, name))) continue;
    ++present;
    const LanguageText list = ReadList(name);
    EXPECT_EQ(LanguageTextProblem(list), "") << name;
    // LanguageTextProblem has already reported a wrong count; indexing such a list below could run
    // past its end.
    if (list.size() != InterfaceTextCount) continue;
    EXPECT_EQ(list[82].back(), '1') << name << ": entry 82 ends with the number that rows 5 and 6 replace";
    EXPECT_EQ(list[87].back(), '1') << name << ": entry 87 ends with the number that row 9 replaces";
    EXPECT_NE(list[89].find('1'), std::string::npos) << name << ": entry 89 carries the 1 that row 19 turns into 9";
    EXPECT_NE(list[95].find('7'), std::string::npos) << name << ": entry 95 carries the 7 that row 20 turns into 10";
    EXPECT_NE(list[114].find("|*.amk"), std::string::npos) << name << ": entry 114 is a dialog filter";
    for (int n : {25, 40, 182}) EXPECT_NE(list[n].find("{host}"), std::string::npos) << name << " entry " << n;
    for (int n = 0; n < InterfaceTextCount; ++n) {
      // These seven entries may be blank in a list; each other one must hold more than spaces.
      if (n != 27 && n != 194 && n != 195 && n != 197 && n != 207 && n != 221 && n != 222) {
        EXPECT_FALSE(Blank(list[n])) << name << " entry " << n;
      }
    }
  }
  EXPECT_GE(present, 1);
}

TEST(LanguageFiles, TheChecksRefuseShortLongAndMalformedLists) {
  LanguageText good(InterfaceTextCount, "x");
  good[5] = "Deutsch Ελληνικά 日本語 한국어 العربية";
  EXPECT_EQ(LanguageTextProblem(good), "");
  LanguageText shortList(236, "x");
  EXPECT_EQ(LanguageTextProblem(shortList), "it has 236 lines where 237 are expected");
  LanguageText longList(238, "x");
  EXPECT_EQ(LanguageTextProblem(longList), "it has 238 lines where 237 are expected");
  // Some literals are split after the escapes because a hex escape takes in each hex digit that
  // follows it: \xA7 directly followed by "ais" would swallow the a. The refused cases are a
  // Latin-1 byte, incomplete sequences, an overlong form, a surrogate and a value beyond the
  // Unicode range, and one such entry makes the whole list unusable.
  const struct {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"Fran\xC3\xA7"
       "ais",
       true},
      {"Fran\xE7"
       "ais",
       false},  // Latin-1
      {"\xC3", false},
      {"\xE6\x97", false},
      {"\xC0\xAF", false},  // truncated, overlong
      {"\xED\xA0\x80", false},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x90\x80\x80", false},  // surrogate, > U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidUtf8(c.bytes), c.valid) << c.bytes;
    LanguageText list = good;
    list[100] = c.bytes;
    EXPECT_EQ(LanguageTextProblem(list).empty(), c.valid) << c.bytes;
  }
  LanguageText bad = good;
  bad[40] = "\xFF";
  EXPECT_EQ(LanguageTextProblem(bad), "line 41 is not valid UTF-8");
}

TEST(LanguageFiles, TheHostMarkBecomesTheBuildsWebHost) {
  const LanguageText list = English();
  EXPECT_EQ(list[40], WebHost());
  EXPECT_EQ(list[25], "Do you wish to go to " + WebHost() + " for online help?");
  EXPECT_EQ(list[182], "Go to " + WebHost() + " to download version");
  EXPECT_EQ(list[49], "Color blending ") << "trailing blanks are kept";
  EXPECT_EQ(list[123], "Realistic frame ");
}

TEST(InterfaceTextRules, RowsBuiltFromEntriesByRule) {
  LanguageText list = English();
  // Rows 5, 6 and 9 drop the last character and append their own number: "Bleistift 1 " loses its
  // blank and becomes "Bleistift 14". In the Japanese case the full-width digit takes three bytes
  // in UTF-8, so cutting one byte would leave a broken character. The long runs of blanks are part
  // of the expected captions: "Undo" gets 75 of them.
  const struct {
    int entry;
    std::string text;
    std::string form, path;
    int index;
    std::string expected;
  } cases[] = {
      {82, "Pencil sketch 1", "Form4", "ListBox1", 5, "Pencil sketch 4"},
      {82, "Pencil sketch 1", "Form4", "ListBox1", 6, "Pencil sketch 5"},
      // Exactly one character goes, whatever it is: a blank, or a whole
      // multi-byte character.
      {82, "Bleistift 1 ", "Form4", "ListBox1", 5, "Bleistift 14"},
      {82, "鉛筆スケッチ１", "Form4", "ListBox1", 6, "鉛筆スケッチ5"},
      {87, "Pen & Ink sketch 1", "Form4", "ListBox1", 9, "Pen & Ink sketch 2"},
      // Every 1 of entry 89, every 7 of entry 95, wherever it stands.
      {89, "Painting 1 (watercolor)", "Form4", "ListBox1", 19, "Painting 9 (watercolor)"},
      {89, "Peinture 1 (1 couche)", "Form4", "ListBox1", 19, "Peinture 9 (9 couche)"},
      {95, "Painting 7 (brushstrokes)", "Form4", "ListBox1", 20, "Painting 10 (brushstrokes)"},
      {95, "7 Malerei 7", "Form4", "ListBox1", 20, "10 Malerei 10"},
      {206, "Emergence", "Form4", "ListBox1", 27, "Emergence 2"},
      {106, "Frame, texture and text only", "Form4", "ListBox1", 34,
       "Frame, texture and text only" + std::string(53, ' ')},
      {80, "Draw!", "Form4", "SpeedButton1", 0, "       Draw!"},
      {1, "Open a picture", "Form1", "ActionMainMenuBar1/File1/Ouvrir2", 0, "Open a picture" + std::string(30, ' ')},
      {12, "Undo", "Form1", "ActionMainMenuBar1/Edit1/Cancel2", 0, "Undo" + std::string(75, ' ')},
      {24, "Online help", "Form1", "ActionMainMenuBar1/About1/Onlinehelp2", 0, "Online help" + std::string(50, ' ')},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so an entry altered by one case does not reach the next.
    LanguageText l = list;
    l[c.entry] = c.text;
    const std::vector<TextTarget> targets = InterfaceTextTargets(l, "English");
    const TextTarget* t = FindTarget(targets, c.form, c.path, c.index);
    ASSERT_NE(t, nullptr) << c.path;
    EXPECT_EQ(t->Text, c.expected) << c.text;
  }
  // The other rows are single entries in their places.
  const std::vector<TextTarget> targets = InterfaceTextTargets(Marked(), "English");
  // Pairs of list row and entry number. With the marked list a row that took a neighbouring entry
  // would show the wrong number in its mark: row 0 must begin with "<81>".
  const std::map<int, int> single = {{0, 81}, {4, 85}, {7, 86}, {18, 199}, {26, 206}, {28, 230}, {33, 105}};
  for (auto [row, entry] : single)
    EXPECT_EQ(FindTarget(targets, "Form4", "ListBox1", row)->Text, Marked()[entry]) << row;
}

TEST(InterfaceTextRules, LanguageDependentTexts) {
  const LanguageText list = Marked();
  // An expected text with no mark comes from the rule and not from the list. Label21 shows the
  // difference: for Hangul it begins with entry 235, for German it is a fixed English text with
  // two blanks after the colon, while Label4 takes entry 170.
  const struct {
    std::string language, form, path, expected;
  } cases[] = {
      {"Hangul", "Form5", "Button1", "확인"},
      {"English", "Form5", "Button1", "OK"},
      {"Hangul", "Form6", "Button2", "확인"},
      {"Hangul", "Form9", "Button1", "확인"},
      {"Hangul", "Form10", "Button1", "확인"},
      {"Greek", "Form10", "Button1", "OK"},
      {"Japanese", "Form1", "Carbon1", "チャコール"},
      {"Japanese", "Form1", "Obsidian2", "黒曜石"},
      {"Japanese", "Form1", "Slate1", "スレート"},
      {"French", "Form1", "Carbon2", "Charcoal"},
      {"French", "Form1", "Obsidian1", "Obsidian"},
      {"Chinese", "Form1", "Slate2", "Slate"},
      {"Hangul", "Form12", "Label21", "<235>Korean translation: " + TranslatorCredit("Hangul")},
      {"German", "Form12", "Label21", "Korean translation:  " + TranslatorCredit("Hangul")},
      {"German", "Form12", "Label4", "<170>German translation: " + TranslatorCredit("German")},
  };
  for (const auto& c : cases) {
    const std::vector<TextTarget> targets = InterfaceTextTargets(list, c.language);
    const TextTarget* t = FindTarget(targets, c.form, c.path);
    ASSERT_NE(t, nullptr) << c.path;
    EXPECT_EQ(t->Text, c.expected) << c.language << " " << c.form << " " << c.path;
  }
}

TEST(LanguageLocale, POSIXLocalesChooseByLanguageAndCountry) {
  // Language and country count together: fr_CA gives French but fr_MC falls back to English, and
  // zh_HK does so beside zh_CN and zh_TW. For de the language alone is enough. The encoding after
  // the dot does not disturb the choice, as ja_JP.eucJP shows, nor does the part after the @ in
  // de_AT.UTF-8@euro.
  const struct {
    std::string locale, language;
  } cases[] = {
      {"en_US.UTF-8", "English"},
      {"en_GB.UTF-8", "English"},
      {"C", "English"},
      {"POSIX", "English"},
      {"", "English"},
      {"es_ES.UTF-8", "Spanish"},
      {"es_MX", "Spanish"},
      {"zh_CN.UTF-8", "Chinese"},
      {"zh_TW.UTF-8", "Chinese"},
      {"zh_HK.UTF-8", "English"},
      {"fr_CA.UTF-8", "French"},
      {"fr_MC.UTF-8", "English"},
      {"sr_CS@latin", "Serbian"},
      {"sr_CS.UTF-8", "Serbian"},
      {"sr_RS.UTF-8", "English"},
      {"ko_KR.UTF-8", "Hangul"},
      {"hi_IN", "English"},
      {"ar_EG.UTF-8", "Arab"},
      {"ar_AE", "Arab"},
      {"pt_BR.UTF-8", "Portuguese"},
      {"de_AT.UTF-8@euro", "German"},
      {"de", "German"},
      {"ja_JP.eucJP", "Japanese"},
      {"ru_RU.KOI8-R", "Russian"},
      {"el_GR.UTF-8", "Greek"},
      {"sv_FI", "Swedish"},
      {"xx_YY", "English"},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageForLcid(LcidForPosixLocale(c.locale)), c.language) << c.locale;
}

TEST(LanguageLocale, WindowsLocaleNumbers) {
  // Several numbers may lead to one language, as 1034 and 3082 both give Spanish, and a number
  // without a language of its own gives English, as 0 does.
  const struct {
    int lcid;
    std::string language;
  } cases[] = {{3082, "Spanish"}, {1034, "Spanish"}, {1028, "Chinese"},   {2052, "Chinese"}, {2074, "Serbian"},
               {3098, "Serbian"}, {1042, "Hangul"},  {1081, "English"},   {1033, "English"}, {2057, "English"},
               {1025, "Arab"},    {9217, "Arab"},    {1078, "Afrikaans"}, {2077, "Swedish"}, {0, "English"}};
  for (const auto& c : cases) EXPECT_EQ(LanguageForLcid(c.lcid), c.language) << c.lcid;
}

TEST(LanguageLocale, LCALLOverLCMESSAGESOverLANGEmptyOnesSkipped) {
  const struct {
    std::map<std::string, std::string> env;
    std::string language;
  } cases[] = {
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "German"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "French"},
      {{{"LANG", "ja_JP.UTF-8"}}, "Japanese"},
      {{}, "English"},
  };
  for (const auto& c : cases) {
    // Stands in for the C function of the same name: null for a variable that is not set, else a
    // pointer into c.env, which outlives the call. An empty LC_ALL is therefore present here, and
    // must be skipped just like a missing one.
    auto getenv = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(LanguageFromEnvironment(getenv), c.language);
  }
}

TEST(LanguageTable, TwentyThreeRowsEveryLocaleInOneRowAndTheMenuOrder) {
  EXPECT_EQ(LanguageTable().size(), 23u);
  // Counts in how many rows each locale number stands. A number in two rows would make the
  // language for that locale ambiguous.
  std::map<int, int> seen;
  for (const LanguageRow& row : LanguageTable())
    for (int id : row.Lcids) ++seen[id];
  for (auto [id, count] : seen) EXPECT_EQ(count, 1) << id;
  // Each name the repository offers must have a row, because SetLanguage returns false for a name
  // that no row has.
  for (const std::string& name : TRepository::LanguageNames()) EXPECT_NE(FindLanguage(name), nullptr) << name;
  EXPECT_EQ(FindLanguage("french"), nullptr) << "names match whole and case-sensitively";
  EXPECT_EQ(LanguageMenuOrder().size(), 23u);
}

// ------------------------------------------------------------ the program

TEST_F(ProgramTest, EveryLanguageReachesEveryBuiltTargetWithNoEmptyCaption) {
  StartAndShow();
  std::vector<std::string> skippedInEnglish;
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    // SetLanguage also returns true when it refuses the list and falls back to English, so the
    // applied name has to be checked as well.
    ASSERT_EQ(Main().LanguageName, name) << "the list was refused: " << ::testing::PrintToString(Boxes());
    const LanguageText list = WithWebHost(program->Repository().LanguageText(name));
    // Rows that share a component (a bar item and its action) leave the
    // last one's text.
    auto holder = [](TComponent* c) -> TComponent* {
      // A menu item with an action is replaced by that action, so that the item and its action get
      // one key in the map below.
      auto* item = dynamic_cast<TMenuItem*>(c);
      return item && item->Action() ? item->Action() : c;
    };
    // The first pass stores the text written last for each component, property and index; the
    // second pass skips a row whose text differs from it. Without this the plain and the padded
    // caption of a shared action would both be expected at once, and one of them would fail.
    std::map<std::tuple<TComponent*, TextProperty, int>, std::string> last;
    for (const TextTarget& t : InterfaceTextTargets(list, name))
      if (TComponent* component = ResolveTarget(t)) last[{holder(component), t.Property, t.Index}] = t.Text;
    int reached = 0;
    for (const TextTarget& t : InterfaceTextTargets(list, name)) {
      TComponent* component = ResolveTarget(t);
      if (!component || last[{holder(component), t.Property, t.Index}] != t.Text) continue;
      const std::optional<std::string> shown = ReadTarget(*component, t);
      if (!shown) continue;
      ++reached;
      // The current effect's captions replace the panel's design ones.
      const bool sliderCaption =
          t.Form == "Form4" && (t.Path == "Label1" || t.Path == "Label2" || t.Path == "Label4" || t.Path == "Label8");
      if (!sliderCaption) {
        EXPECT_EQ(*shown, t.Text) << name << " " << t.Form << " " << t.Path << " " << t.Index;
      }
      EXPECT_FALSE(Blank(*shown)) << name << " " << t.Form << " " << t.Path << " " << t.Index;
    }
    // Guards against a pass that checks nothing: if targets no longer resolved, the loop above
    // would skip them in silence.
    EXPECT_GT(reached, 40) << name;
    const TranslatedStrings& s = program->Strings;
    for (const std::string* text :
         {&s.OnlineHelpQuestion, &s.OverwriteQuestion, &s.CropQuestion, &s.StopProcessQuestion, &s.UpToDateNotice,
          &s.DownloadVersionText, &s.RealisticFrameWord, &s.ColoredFrameWord, &s.TextureWord, &s.NewScriptMsg})
      EXPECT_FALSE(Blank(*text)) << name;
    EXPECT_NE(s.OnlineHelpQuestion.find(WebHost()), std::string::npos) << name;
    EXPECT_EQ(s.StopProcessQuestion, list[168]);
    for (int slot = 0; slot < 4; ++slot) EXPECT_FALSE(Blank(Panel().CaptionLabel(slot).Caption())) << name;
  }
  EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ProgramTest, TheTableReachesTheBuiltControlsWithTheirEntries) {
  StartAndShow();
  // The name is set without SetLanguage, so that the marked list can be applied directly in place
  // of the one on disk.
  Main().LanguageName = "English";
  const LanguageText list = Marked();
  const TranslationReport report = TranslateUserInterface(*program, list);
  EXPECT_GT(report.Written, 0);
  // A path is made of component names or positions joined by slashes, and an empty path means the
  // form itself. The index picks an item of a list and stays 0 for the other properties in this
  // table. "PopupMenu1/0" is the first item of that menu.
  const struct {
    std::string form, path;
    TextProperty property;
    int index;
    int entry;
  } cases[] = {
      {"Form1", "PopupMenu1/0", TextProperty::Caption, 0, 1},
      {"Form1", "Dessin1", TextProperty::Caption, 0, 20},
      {"Form1", "CancelProcess1", TextProperty::Caption, 0, 18},
      {"Form1", "RotLeft1", TextProperty::Caption, 0, 11},
      {"Form1", "Quit1", TextProperty::Caption, 0, 5},
      {"Form1", "Image2", TextProperty::Hint, 0, 26},
      {"Form1", "ActionMainMenuBar1/File1", TextProperty::Caption, 0, 0},
      {"Form1", "ActionMainMenuBar1/About1/Changelangage1", TextProperty::Caption, 0, 6},
      {"Form1", "MainMenu1/Changelangage1", TextProperty::Caption, 0, 6},
      {"Form4", "", TextProperty::Caption, 0, 42},
      {"Form4", "ListBox1", TextProperty::Item, 1, 82},
      {"Form4", "ComboBox2", TextProperty::Item, 2, 110},
      // Its items replaced, the combo box has no selection and shows its text.
      {"Form4", "ComboBox2", TextProperty::Text, 0, 107},
      {"Form2", "", TextProperty::Caption, 0, 36},
      {"Form5", "Label3", TextProperty::Caption, 0, 117},
      {"Form5", "ComboBox1", TextProperty::Item, 5, 232},
      {"Form3", "", TextProperty::Caption, 0, 23},
      {"Form12", "", TextProperty::Caption, 0, 169},
      {"Form14", "", TextProperty::Caption, 0, 208},
      {"Form9", "Label1", TextProperty::Caption, 0, 139},
      {"Form9", "ComboBox1", TextProperty::Item, 9, 151},
      {"Form11", "Label11", TextProperty::Caption, 0, 163},
      {"Form11", "Button2", TextProperty::Caption, 0, 165},
      {"Form6", "Label6", TextProperty::Caption, 0, 127},
      {"Form6", "Label1", TextProperty::Caption, 0, 128},
      {"Form6", "RadioGroup1", TextProperty::Caption, 0, 190},
      {"Form4", "OpenDialog1", TextProperty::Filter, 0, 114},
      {"Form4", "SaveDialog1", TextProperty::Filter, 0, 114},
  };
  for (const auto& c : cases) {
    TextTarget t{c.form, c.path, c.property, c.index, ""};
    TComponent* component = ResolveTarget(t);
    ASSERT_NE(component, nullptr) << c.form << " " << c.path;
    // ReadTarget returns an optional, and an empty one is unequal to any string, so a property
    // that gives no value fails here.
    EXPECT_EQ(ReadTarget(*component, t), list[c.entry]) << c.form << " " << c.path;
  }
  // The print preview's printer label stands on the form above the printer's
  // name; its scale label sits in the placement box beside the scale.
  auto* printerLabel = dynamic_cast<TControl*>(ResolveTarget({"Form6", "Label6", TextProperty::Caption, 0, ""}));
  auto* scaleLabel = dynamic_cast<TControl*>(ResolveTarget({"Form6", "Label1", TextProperty::Caption, 0, ""}));
  ASSERT_TRUE(printerLabel && scaleLabel);
  EXPECT_EQ(printerLabel->Parent()->Name, "Form6");
  EXPECT_EQ(scaleLabel->Parent()->Name, "GroupBox1");
  // The text and retouch dialogs take every row of theirs.
  for (const std::string& skipped : report.Skipped) {
    EXPECT_NE(skipped.rfind("Form9 ", 0), 0u) << skipped;
    EXPECT_NE(skipped.rfind("Form11 ", 0), 0u) << skipped;
  }
  // The parameter files' dialogs offer the language's description.
  User([&] { Panel().Loadparameters1Click(); });
  User([&] { Panel().Saveparameters1Click(); });
  ASSERT_GE(desk.Fakes.Dialogs.FileDialogs.size(), 2u);
  // Just the last two dialogs are looked at, the loading and the saving one opened above; earlier
  // ones may have other filters.
  for (size_t i = desk.Fakes.Dialogs.FileDialogs.size() - 2; i < desk.Fakes.Dialogs.FileDialogs.size(); ++i)
    EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs[i].Filter, list[114]);
  // A position that holds a separator takes no text.
  EXPECT_EQ(ResolveTarget({"Form1", "ActionMainMenuBar1/File1/2", TextProperty::Caption, 0, ""}), nullptr);
  EXPECT_TRUE(Main().ActionMainMenuBar1.Items.Find("File1")->Item(2).IsSeparator());
  // The bar's padded item shows its action's caption.
  EXPECT_EQ(Main().Open1.Caption, list[1] + std::string(30, ' '));
}

// Every row of the table names a control that exists: a row that finds
// none leaves its text in English in every language.
TEST_F(ProgramTest, EveryRowOfTheTableFindsItsControl) {
  StartAndShow();
  Main().LanguageName = "English";
  const TranslationReport report = TranslateUserInterface(*program, Marked());
  EXPECT_TRUE(report.Skipped.empty()) << ::testing::PrintToString(report.Skipped);
}

// The controls that once had no home in the forms: the main window's classic
// menu and the run's hidden one, the script window's pop-up menu and the
// effect panel's label before its effect box.
TEST_F(ProgramTest, TheClassicMenuThePopUpMenusAndTheEffectBoxLabelTakeTheirEntries) {
  StartAndShow();
  Main().LanguageName = "English";
  const LanguageText list = Marked();
  TranslateUserInterface(*program, list);
  TForm14& script = *program->Form14Ptr();
  // Items are found by component name, so renaming one in a form breaks its row here. One entry
  // may serve several items: entry 2 is the save caption both in the main menu and in the run's
  // menu.
  const struct {
    const char* what;
    TMenuItem* item;
    int entry;
  } items[] = {
      {"File", Main().MainMenu1.Items.Find("File1"), 0},
      {"Open", Main().MainMenu1.Items.Find("Openpicture1"), 1},
      {"Save", Main().MainMenu1.Items.Find("Savepicture1"), 2},
      {"Quit", Main().MainMenu1.Items.Find("Quit1"), 5},
      {"Edit", Main().MainMenu1.Items.Find("Edit1"), 7},
      {"Undo", Main().MainMenu1.Items.Find("Annuler1"), 12},
      {"Swap", Main().MainMenu1.Items.Find("Swap1"), 217},
      {"Drawing parameters", Main().MainMenu1.Items.Find("Sketchit1"), 20},
      {"Help", Main().MainMenu1.Items.Find("About1"), 22},
      {"Online help", Main().MainMenu1.Items.Find("Aideenligne1"), 24},
      {"Language", Main().MainMenu1.Items.Find("Changelangage1"), 6},
      {"Style", Main().MainMenu1.Items.Find("Changewindowstyle1"), 8},
      {"Coffee", Main().MainMenu1.Items.Find("Unpetitcaf1"), 29},
      {"Update", Main().MainMenu1.Items.Find("Checkforupdate"), 180},
      {"run: cancel", Main().MainMenu2.Items.Find("Canceloperation1"), 18},
      {"run: save", Main().MainMenu2.Items.Find("Saveinprogress1"), 2},
      {"script: add effect", script.PopupMenu1.Items.Find("Addcurrenteffect1"), 212},
      {"script: retrieve to right", script.PopupMenu1.Items.Find("Retrievestoredimagetorightpanel1"), 216},
      {"script: contrast", script.PopupMenu1.Items.Find("Automaticcontrast1"), 17},
      {"script: insert line", script.PopupMenu1.Items.Find("Insertline1"), 224},
  };
  for (const auto& c : items) {
    ASSERT_NE(c.item, nullptr) << c.what;
    EXPECT_EQ(c.item->Caption(), list[c.entry]) << c.what;
  }
  EXPECT_EQ(Panel().Label10.Caption(), list[75]);
  // The classic Help menu holds the language items, which tick as before.
  SetLanguage(*program, "English");
  TMenuItem* english = Main().MainMenu1.Items.Find("About1")->Find("English1");
  ASSERT_NE(english, nullptr);
  EXPECT_TRUE(english->Checked());
}

// A classic item runs its command as the bar's item does.
TEST_F(ProgramTest, AClassicMenuItemRunsItsCommand) {
  StartAndShow();
  const size_t before = desk.Fakes.Dialogs.FileDialogs.size();
  User([&] { Main().MainMenu1.Items.Find("Openpicture1")->Click(); });
  EXPECT_EQ(desk.Fakes.Dialogs.FileDialogs.size(), before + 1) << "the Open dialog";
  User([&] { Main().MainMenu1.Items.Find("Sketchit1")->Click(); });
  EXPECT_TRUE(Panel().Visible());
}

TEST_F(ProgramTest, WithARowSelectedTheEffectBoxAndTheSlidersTakeTheNewTexts) {
  StartAndShow();
  Choose(0);  // Pencil sketch 1
  Main().LanguageName = "English";
  const LanguageText list = Marked();
  TranslateUserInterface(*program, list);
  // The box shows the name of the selected effect, so it has to be written again together with the
  // list row; entry 82 names effect 0.
  EXPECT_EQ(Panel().Edit1.Text(), list[82]);
  EXPECT_EQ(Panel().ListBox1.ItemIndex(), EffectRow(0)) << "the list keeps its selection";
  // Slots 0 to 4 of this effect take entries 43 to 47 in order.
  const int captions[5] = {43, 44, 45, 46, 47};
  for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(Panel().CaptionLabel(slot).Caption(), list[captions[slot]]);
  // Some captions do not come from an entry: the one at 13, 3 is a fixed run of eight blanks,
  // while the one at 28, 4 takes entry 161.
  EXPECT_EQ(Panel().EffectParamCaptions[13][3], std::string(8, ' '));
  EXPECT_EQ(Panel().EffectParamCaptions[28][4], list[161]);
  EXPECT_EQ(Panel().SpeedButton1.Caption(), "       " + list[80]);

  // With no row selected the design captions of slots 0 to 3 take theirs
  // and the box keeps its text.
  Panel().ListBox1.SetItemIndex(-1);
  // The box still holds the marked name, and the list applied next has no marks, so a box that was
  // rewritten would differ. For the same reason the four captions below can show their plain texts
  // only if they were written anew.
  const std::string box = Panel().Edit1.Text();
  TranslateUserInterface(*program, English());
  EXPECT_EQ(Panel().Edit1.Text(), box);
  EXPECT_EQ(Panel().Label1.Caption(), "Color blending ");
  EXPECT_EQ(Panel().Label2.Caption(), "Precision of paintbrush");
  EXPECT_EQ(Panel().Label4.Caption(), "Strength of effect");
  EXPECT_EQ(Panel().Label8.Caption(), "Darken/Lighten");
}

// The panel's hints beyond the text lists (the slider captions' reset, the
// collapse button) read in the interface language: they stayed English in
// every translated window.
// A number typed where the program reads one, and a script line that
// cannot run, were told in English in every translated interface: the
// conversion's own message, and the runner's sentence around the line's
// translated problem.
TEST_F(ProgramTest, ANumberThatIsNoNumberAndALineThatCannotRunAreToldInTheInterfaceLanguage) {
  StartAndShow();
  TForm14& script = *program->Form14Ptr();
  // act produces the message and expected rebuilds it through Tr. Both are functions because they
  // must run after the language was changed; a string built here would be fixed in whatever
  // language was active at the start. The placeholders are filled from the list beside the text,
  // so "99" and "28" give "99 is outside 0..28".
  const struct {
    const char* what;
    std::function<void()> act;
    std::function<std::string()> expected;
    const char* english;
  } cases[] = {
      {"a resize line's width typed as 12x",
       [&] {
         desk.Fakes.Dialogs.InputAnswers = {"12x", "10"};
         script.PopupMenu1.Items.Find("Resizesourceimage1")->Click();
       },
       [] { return Tr("'{1}' is not a valid integer value", {"12x"}); }, "'12x' is not a valid integer value"},
      {"a line with an effect number beyond the list",
       [&] {
         // The cell is emptied again after the run, so that the next language finds the grid
         // without the bad number.
         script.StringGrid1.SetCell(6, 2, "99");
         script.SpeedButton1Click();
         script.StringGrid1.SetCell(6, 2, "");
       },
       [] {
         return Tr("Script line {1} cannot run: {2}.",
                   {"2", Tr("its effect number {1} is outside 0..{2}", {"99", "28"})});
       },
       "Script line 2 cannot run: its effect number 99 is outside 0..28."},
  };
  std::vector<std::string> names = TRepository::LanguageNames();
  names.push_back("English");
  for (const std::string& name : names) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    for (const auto& c : cases) {
      desk.Fakes.Dialogs.Boxes.clear();
      User(c.act);
      ASSERT_EQ(Boxes().size(), 1u) << name << ", " << c.what;
      EXPECT_EQ(Boxes()[0], c.expected()) << name << ", " << c.what;
      if (name != "English") {
        // Without this, the comparison above would also pass if Tr gave back the English text
        // unchanged.
        EXPECT_EQ(Boxes()[0].find(c.english), std::string::npos) << name << ", " << c.what;
      } else {
        EXPECT_EQ(Boxes()[0], c.english) << c.what;
      }
    }
  }
}

TEST_F(ProgramTest, ThePanelsOwnHintsFollowTheLanguage) {
  StartAndShow();
  TForm4& panel = Panel();
  // The control is held by reference, so the hint is read anew from the live panel after each
  // change of language.
  const struct {
    const char* what;
    TControl& control;
    const char* english;
  } hints[] = {
      {"slot 0's caption", panel.CaptionLabel(0), "Double-click: back to the default value"},
      {"slot 4's caption", panel.CaptionLabel(4), "Double-click: back to the default value"},
      {"the collapse button", panel.Image7, "Collapse into a thumbnail"},
  };
  std::vector<std::string> names = TRepository::LanguageNames();
  // English goes last so that the checks after the loop find the program in it.
  names.push_back("English");
  for (const std::string& name : names) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    for (const auto& h : hints) {
      EXPECT_EQ(h.control.Hint(), Tr(h.english)) << name << ", " << h.what;
      if (name != "English") {
        EXPECT_NE(h.control.Hint(), h.english) << name << ", " << h.what;
      }
    }
  }
  for (const auto& h : hints) EXPECT_EQ(h.control.Hint(), h.english) << h.what;
}

TEST_F(ProgramTest, AVisibleEffectPanelIsShownAnewAHiddenOneStaysHidden) {
  StartAndShow();
  int shows = 0;
  // The panel's own handler is kept and called from the counting one, so the panel still does its
  // work when shown.
  const TNotifyEvent own = Panel().OnShow;
  Panel().OnShow = [&] {
    ++shows;
    if (own) own();
  };
  SetLanguage(*program, "English");
  EXPECT_FALSE(Panel().Visible());
  EXPECT_EQ(shows, 0);
  Panel().Show();
  // Show itself has run the handler, so the count starts again before the change of language. A
  // visible panel must then be shown exactly once more.
  shows = 0;
  SetLanguage(*program, "English");
  EXPECT_TRUE(Panel().Visible());
  EXPECT_EQ(shows, 1);
}

TEST_F(ProgramTest, ArabicTurnsTheMainWindowAndItsMenuRightToLeftAndAnyOtherBack) {
  StartAndShow();
  // Whatever the translations say, from a folder of our own.
  const std::string english = Joined(program->Repository().LanguageText("English"));
  ResourceFolder folder("arab");
  for (const char* name : {"English", "Arab", "Greek"}) folder.Write(name, english);
  for (int round = 0; round < 2; ++round) {
    SetLanguageArab(*program);
    EXPECT_EQ(Main().BiDiMode(), bdRightToLeft);
    EXPECT_EQ(Main().MainMenu1.BiDiMode, bdRightToLeft);
    // The actions follow the rows of LanguageTable, so moving a row there changes this index.
    EXPECT_TRUE(Main().LanguageActions[10]->Checked) << "Arabe1";
    SetLanguageGreek(*program);
    EXPECT_EQ(Main().BiDiMode(), bdLeftToRight);
    EXPECT_EQ(Main().MainMenu1.BiDiMode, bdLeftToRight);
  }
  EXPECT_FALSE(Main().LanguageActions[10]->Checked);
}

TEST_F(ProgramTest, AListThatIsMissingShortOrNotUTF8LeavesEnglishWithANotice) {
  const LanguageText english = ReadList("English");
  LanguageText shortList(english.begin(), english.begin() + 200);
  LanguageText latin1 = english;
  latin1[0] = "Fichier \xE9";
  const struct {
    std::string language;
    std::optional<std::string> bytes;
    std::string problem;
  } cases[] = {
      {"French", Joined(shortList), "it has 200 lines where 237 are expected"},
      {"German", Joined(latin1), "line 1 is not valid UTF-8"},
      {"Italian", std::nullopt, "is missing"},
  };
  for (const auto& c : cases) {
    // Each case starts its own program and lets it settle on the normal resources before the
    // folder takes effect; the language is then changed from a known state.
    Program p(desk.App, {});
    p.Start();
    desk.App.RunUntilIdle();
    ResourceFolder folder(c.language);
    folder.Write("English", Joined(english));
    // Italian has no bytes, so its file is not written and the missing list is tested.
    if (c.bytes) folder.Write(c.language, *c.bytes);
    const size_t before = desk.Fakes.Dialogs.Texts().size();
    // A known language with an unusable list still returns true; the failure shows in the applied
    // name, the tick and the notice.
    ASSERT_TRUE(SetLanguage(p, c.language));
    EXPECT_EQ(p.Form1().LanguageName, "English") << c.language;
    EXPECT_EQ(p.Form1().PopupMenu1.Items.Item(0).Caption(), "Open a picture");
    EXPECT_FALSE(p.Form4().Label1.Caption().empty());
    const std::vector<std::string> boxes = desk.Fakes.Dialogs.Texts();
    ASSERT_EQ(boxes.size(), before + 1) << c.language;
    EXPECT_NE(boxes.back().find("The " + c.language + " interface texts cannot be used"), std::string::npos);
    EXPECT_NE(boxes.back().find(c.problem), std::string::npos) << boxes.back();
    EXPECT_NE(boxes.back().find("stays in English"), std::string::npos);
    EXPECT_TRUE(p.Form1().LanguageActions[0]->Checked) << "English is ticked";
  }
}

// The desktop's own dialogs (file, colour, font, print, the buttons) speak
// the language that was applied, and English when a list falls back to it.
TEST_F(ProgramTest, EveryLanguageAppliedTellsTheDesktopItsDialogLanguage) {
  StartAndShow();
  using Codes = std::vector<std::string>;
  // A language may give several codes, compared in order: Portuguese gives pt_PT, pt and pt_BR.
  // English gives an empty list, and that is also what a refused list must end with.
  const struct {
    const char* language;
    Codes codes;
  } cases[] = {
      {"German", {"de"}}, {"Chinese", {"zh_CN"}}, {"Hangul", {"ko"}}, {"Portuguese", {"pt_PT", "pt", "pt_BR"}},
      {"Arab", {"ar"}},   {"English", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    EXPECT_EQ(desk.Fakes.Desktop.DialogLanguages.back(), c.codes) << c.language;
  }
  // A name no row has changes nothing, the dialogs' language included.
  const size_t asks = desk.Fakes.Desktop.DialogLanguages.size();
  EXPECT_FALSE(SetLanguage(*program, "Klingon"));
  EXPECT_EQ(desk.Fakes.Desktop.DialogLanguages.size(), asks);
  // A list that cannot be used leaves the program, and its dialogs, in English.
  SetLanguage(*program, "German");
  // German is in force at this point, so the empty list at the end has to come from the fall-back
  // and not from an earlier state.
  ResourceFolder folder("dialogs");
  folder.Write("English", Joined(ReadList("English")));
  folder.Write("French", "Fichier\n");
  ASSERT_TRUE(SetLanguage(*program, "French"));
  EXPECT_EQ(Main().LanguageName, "English");
  EXPECT_EQ(desk.Fakes.Desktop.DialogLanguages.back(), Codes{});
}

TEST_F(ProgramTest, TheStoredLanguageIsAppliedAtTheFirstIdleMoment) {
  // Start alone does not bring the program to an idle moment, so the design texts and the name
  // "void" can still be seen.
  Start();
  EXPECT_EQ(Main().LanguageName, "void");
  EXPECT_EQ(Main().PopupMenu1.Items.Item(0).Caption(), "&Open") << "design text until then";
  EXPECT_TRUE(program->Strings.StopProcessQuestion.empty());
  LanguageText korean = ReadList("English");
  korean[1] = "그림 열기";
  ResourceFolder folder("stored");
  folder.Write("English", Joined(ReadList("English")));
  folder.Write("Hangul", Joined(korean));
  // The name has to be set, and the folder filled, before the idle run below, because that first
  // run is what applies the stored language.
  Main().LanguageName = "Hangul";  // as the settings file gives it
  desk.App.RunUntilIdle();
  EXPECT_EQ(Main().LanguageName, "Hangul");
  EXPECT_EQ(Main().PopupMenu1.Items.Item(0).Caption(), "그림 열기");
  EXPECT_FALSE(program->Strings.StopProcessQuestion.empty());
  const std::vector<LanguageRow>& table = LanguageTable();
  for (size_t i = 0; i < table.size(); ++i) {
    // Table rows and language actions share one index, while the classic menu's item is found by
    // the name the row gives. Just the Hangul row may be ticked in either.
    const bool korean = std::string(table[i].Name) == "Hangul";
    EXPECT_EQ(Main().LanguageActions[i]->Checked, korean) << table[i].Name;
    EXPECT_EQ(Main().MainMenu1.Items.Find(table[i].MenuItem)->Checked(), korean) << table[i].Name;
  }
}

TEST_F(ProgramTest, WithNoStoredLanguageTheLocaleChoosesOneAStrangeNameAppliesNothing) {
  {
    // LC_ALL comes before the other locale variables, so the result does not depend on the
    // machine's own settings.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    Start();
    LanguageText french = ReadList("English");
    french[1] = "Ouvrir une image";
    ResourceFolder folder("locale");
    folder.Write("English", Joined(ReadList("English")));
    folder.Write("French", Joined(french));
    desk.App.RunUntilIdle();
    // Removed right after the idle run, so that the second program and later tests do not take
    // French from it.
    unsetenv("LC_ALL");
    EXPECT_EQ(Main().LanguageName, "French");
    EXPECT_EQ(Main().PopupMenu1.Items.Item(0).Caption(), "Ouvrir une image");
  }
  TestDesktop local;
  Program p(local.App, {});
  p.Start();
  p.Form1().LanguageName = "french";  // edited by hand
  local.App.RunUntilIdle();
  // The first idle moment has passed, so the design captions below are the outcome and not merely
  // the state before it. Names match by case, and "french" therefore matches no row.
  EXPECT_TRUE(p.Form1().FirstIdleDone);
  EXPECT_EQ(p.Form1().LanguageName, "french");
  EXPECT_EQ(p.Form1().PopupMenu1.Items.Item(0).Caption(), "&Open");
  for (const auto& action : p.Form1().LanguageActions) EXPECT_FALSE(action->Checked);
}

TEST_F(ProgramTest, ChoosingALanguageFromTheMenuBarTicksItAndUnticksTheOthers) {
  StartAndShow();
  TMenuItem* languages = Main().ActionMainMenuBar1.Items.Find("About1")->Find("Changelangage1");
  ASSERT_NE(languages, nullptr);
  ASSERT_EQ(languages->Count(), 23);
  // The menu has its own order: English is item 6 here but action 0 in the table.
  EXPECT_EQ(languages->Item(0).Caption(), "中文(&J)");
  EXPECT_EQ(languages->Item(6).Caption(), "E&nglish");
  EXPECT_EQ(languages->Item(22).Caption(), "&Türkçe");
  User([&] { languages->Item(6).Click(); });
  EXPECT_EQ(Main().LanguageName, "English");
  EXPECT_TRUE(Main().LanguageActions[0]->Checked);
  EXPECT_TRUE(Main().MainMenu1.Items.Find("English1")->Checked());
  EXPECT_FALSE(Main().MainMenu1.Items.Find("Hungarian")->Checked());
}

TEST_F(ProgramTest, TheAboutBoxShowsItsFrenchLegalNoticeLinkInFrenchOnly) {
  StartAndShow();
  TForm3& about = *program->Form3Ptr();
  TLabel &english = about.Label2, &french = about.Label3;
  const struct {
    std::string language;
    bool englishShown, frenchShown;
  } cases[] = {{"French", false, true}, {"English", true, false}, {"French", false, true}, {"German", true, false}};
  for (const auto& c : cases) {
    // Which link shows depends on LanguageName and not on the texts, which are the English list in
    // each case. Returning to French shows that the hidden link comes back.
    Main().LanguageName = c.language;
    TranslateUserInterface(*program, English());
    EXPECT_EQ(english.Visible(), c.englishShown) << c.language;
    EXPECT_EQ(french.Visible(), c.frenchShown) << c.language;
  }
}

// The retouch dialog's slider captions stand beside their sliders: in every
// language each must fit in front of its slider, not run under it.
TEST_F(ProgramTest, EveryLanguagesRetouchCaptionsFitBesideTheirSliders) {
  StartAndShow();
  TForm11& dialog = *program->Form11Ptr();
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    for (const TLabel* label : {&dialog.Label7, &dialog.Label8, &dialog.Label9, &dialog.Label10, &dialog.Label11}) {
      // A one-pixel bitmap is enough, since its canvas just measures the text in the label's font.
      TBitmap scratch(1, 1);
      scratch.Canvas().Font = label->Font();
      const int width = scratch.Canvas().TextWidth(label->Caption());
      // The left edge of TrackBar1 serves as the limit for all five captions.
      EXPECT_LE(label->Left() + width, dialog.TrackBar1.Left()) << name << ": " << label->Caption();
    }
  }
}

// Buttons and boxes have fixed widths: in every language their captions
// must fit, box and padding included, or the style cuts them off. A group
// box's title stands on its frame and must end before the frame does.
TEST_F(ProgramTest, EveryLanguagesButtonAndBoxCaptionsFitTheirControls) {
  StartAndShow();
  ForEveryControlInEveryLanguage(*program, desk.App.Screen(), [](const std::string& name, TForm& form, TControl& each) {
    TControl* c = &each;
    std::string text;
    // Tick boxes and radio buttons need this much room for the box in front of the text; the other
    // kinds replace it below.
    int padding = CheckCaptionIndent;
    if (auto* box = dynamic_cast<TCheckBox*>(c)) {
      text = box->Caption();
    } else if (auto* radio = dynamic_cast<TRadioButton*>(c)) {
      text = radio->Caption();
    } else if (auto* button = dynamic_cast<TButton*>(c)) {
      text = ShownCaption(button->Caption());
      padding = ButtonCaptionPadding;
    } else if (auto* group = dynamic_cast<TGroupBox*>(c)) {
      text = group->Caption();
      padding = 0;
    } else if (auto* combo = dynamic_cast<TComboBox*>(c); combo && combo->Style == csDropDownList) {
      // A closed list shows its chosen item beside the arrow.
      TBitmap scratch(1, 1);
      scratch.Canvas().Font = c->Font();
      // Items are copied because trailing blanks are cut off before measuring. The widest item
      // stands for the list, as the user may choose any of them.
      for (std::string item : combo->Items()) {
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (text.empty() || scratch.Canvas().TextWidth(item) > scratch.Canvas().TextWidth(text)) text = item;
      }
      padding = 28;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // There is nothing to measure in a control that is blank or hidden, and one that starts left
    // of its parent's edge is left out too.
    if (text.empty() || !c->Visible() || c->Left() < 0) return;
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = c->Font();
    EXPECT_LE(scratch.Canvas().TextWidth(text) + padding, c->Width())
        << name << " " << form.Name << "." << c->Name << ": " << text;
  });
}

// A caption stands beside the controls of its window, never under one nor
// touching one: in every language each label's text, and each tick box's
// and radio button's caption after its box, must end a little before any
// control it would reach (a picture only before its box: its edge is
// blank). A tick box or radio button, which takes the clicks on its whole
// box, lies under no other control. Boxes that touch by a pixel or two of
// their height are no overlap (a slider's box is taller than its handle).
TEST_F(ProgramTest, EveryLanguagesCaptionsStayClearOfTheControlsBesideThem) {
  StartAndShow();
  std::function<void(const std::string&, TWinControl&)> check = [&](const std::string& where, TWinControl& parent) {
    for (TControl* c : parent.Controls()) {
      if (!c->Visible()) continue;
      if (auto* inner = dynamic_cast<TWinControl*>(c)) check(where, *inner);
      std::string text;
      TRect ink;
      bool clicked = false;
      if (auto* label = dynamic_cast<TLabel*>(c)) {
        text = ShownCaption(label->Caption());
        if (text.empty()) continue;
        const int width = TextWidthIn(label->Font(), text);
        // A right-aligned text ends at the label's right edge: with left 10, width 100 and a text
        // 60 wide it starts at 50. The extent of the text is tested and not the label's box,
        // because a box may be wider than its text.
        const int left = label->Alignment() == taRightJustify ? label->Left() + label->Width() - width : label->Left();
        ink = Bounds(left, label->Top(), width, label->Height());
      } else if (auto* box = dynamic_cast<TButtonControl*>(c)) {
        text = ShownCaption(box->Caption());
        if (text.empty()) continue;
        ink = Rect(box->Left(), box->Top(), CaptionRight(*box), box->Top() + box->Height());
        clicked = true;
      } else {
        continue;
      }
      const auto meets = [](const TRect& a, const TRect& b) {
        // Touching edges do not count, and up to two pixels of common height are let through: for
        // a box from 0 to 20 and one from 18 to 40, 18 + 2 < 20 is false, while a box starting at
        // 17 would meet the first. Sideways there is no such allowance.
        return a.Left < b.Right && b.Left < a.Right && a.Top + 2 < b.Bottom && b.Top + 2 < a.Bottom;
      };
      // The comparison stays among controls with the same parent, because their bounds are
      // measured from the same corner.
      for (TControl* other : parent.Controls()) {
        if (other == c || !other->Visible()) continue;
        const TRect r = other->BoundsRect();
        // The copy is widened on the right, so a caption must end TextClearance before the next
        // control; against a picture the bare text width counts.
        TRect clear = ink;
        if (!dynamic_cast<TImage*>(other)) clear.Right += TextClearance;
        EXPECT_FALSE(meets(clear, r)) << where << "." << c->Name << " reaches " << other->Name << ": " << text;
        EXPECT_FALSE(clicked && meets(c->BoundsRect(), r)) << where << "." << c->Name << " lies under " << other->Name;
      }
    }
  };
  // This form is taken out of the general loop, since the controls it shows depend on the type
  // chosen in ComboBox1 and each type is checked by itself.
  TForm5& frames = *program->Form5Ptr();
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    for (TForm* form : desk.App.Screen().Forms())
      if (form != static_cast<TForm*>(&frames)) check(name + " " + form->Name, *form);
    // Each frame type shows its own controls.
    for (int type = 0; type < static_cast<int>(frames.ComboBox1.Items().size()); ++type) {
      frames.ComboBox1.SetItemIndex(type);
      frames.ComboBox1Change();
      check(name + " " + frames.Name + " type " + std::to_string(type), frames);
    }
  }
}

// The window manager cuts a title too wide for its bar short: in every
// language each window with a title bar is wide enough for its title.
TEST_F(ProgramTest, EveryLanguagesTitlesFitTheirWindows) {
  StartAndShow();
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    for (TForm* form : desk.App.Screen().Forms()) {
      // A window without a border has no title bar, and an empty title cannot be cut.
      if (form->BorderStyle() == bsNone || form->Caption().empty()) continue;
      EXPECT_LE(WidthForTitle(form->Caption()), form->ClientWidth())
          << name << " " << form->Name << ": " << form->Caption();
    }
  }
}

// The effect list draws its rows itself: in every language no row may run
// past the list's right edge, and the list stays inside the panel. A row
// cut off draws ink beyond the edge once the list is made wider.
TEST_F(ProgramTest, EveryLanguagesEffectListRowsEndInsideTheList) {
  StartAndShow();
  TForm4& panel = *program->Form4Ptr();
  TListBox& list = panel.ListBox1;
  for (const std::string& name : TRepository::LanguageNames()) {
    if (!Exists(ListPath(AM_RESOURCE_DIR, name))) continue;
    ASSERT_TRUE(SetLanguage(*program, name));
    list.SetItemIndex(1);
    const TRect bounds = list.BoundsRect();
    EXPECT_GE(bounds.Left, 0) << name;
    EXPECT_LE(bounds.Right, panel.ClientWidth()) << name;
    // With 200 more pixels, text that the normal width would cut is painted past the old edge,
    // where it can be found. The bounds saved above put the list back afterwards.
    list.SetWidth(bounds.Right - bounds.Left + 200);
    TBitmap wide;
    list.PaintItems(wide);
    list.SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    // The search begins at the last column of the normal width: for a list 240 wide that is column
    // 239, and it goes on to the right edge of the painted bitmap.
    const int edge = bounds.Right - bounds.Left - 1;
    for (int row = 0; row < list.Count(); ++row) {
      const int top = row * list.ItemHeight;
      // The rightmost pixel gives the row's own background; it is taken for each row, since the
      // selected one may be painted in another colour.
      const TColor background = wide.Canvas().Pixel(wide.Width() - 1, top + 1);
      bool inked = false;
      for (int y = top; y < top + list.ItemHeight && y < wide.Height(); ++y)
        for (int x = edge; x < wide.Width(); ++x) inked = inked || wide.Canvas().Pixel(x, y) != background;
      EXPECT_FALSE(inked) << name << " row " << row << ": " << list.Items()[row];
    }
  }
}

// A menu bar shows its items on one line; an item that does not fit goes
// into an overflow button where nobody looks for it.
TEST_F(ProgramTest, EveryLanguagesMenuBarItemsFitTheirBars) {
  StartAndShow();
  ForEveryControlInEveryLanguage(*program, desk.App.Screen(), [](const std::string& name, TForm& form, TControl& c) {
    auto* bar = dynamic_cast<TActionMainMenuBar*>(&c);
    if (!bar) return;
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = bar->Font();
    // The widths of the visible items add up, each with its padding; the captions are gathered
    // just for the failure message.
    int need = 0;
    std::string items;
    for (int i = 0; i < bar->Items.Count(); ++i) {
      if (!bar->Items.Item(i).Visible()) continue;
      const std::string caption = ShownCaption(bar->Items.Item(i).Caption());
      need += scratch.Canvas().TextWidth(caption) + MenuBarItemPadding;
      items += " [" + caption + "]";
    }
    // A bar as wide as its form, whatever the form's width now.
    const int room = bar->Align() == alTop ? form.ClientWidth() : bar->Width();
    EXPECT_LE(need, room) << name << " " << form.Name << "." << bar->Name << ":" << items;
  });
}

// With no translator named by the build, every credit line ends with the
// team's credit in the interface language, never in English.
TEST_F(ProgramTest, TheTeamsCreditReadsInTheInterfaceLanguage) {
  if (*build_settings::TranslatorName) GTEST_SKIP() << "the build names the translators";
  StartAndShow();
  auto& credits = dynamic_cast<TForm12&>(*program->FindForm("12"));
  const struct {
    const char* language;
    const char* ending;
  } cases[] = {
      {"German", "das Artimorphica-Team"}, {"French", "l'équipe d'Artimorphica"}, {"English", "the Artimorphica team"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetLanguage(*program, c.language));
    const std::string line = credits.Label4.Caption();
    // Just the end is compared, since the text before it is the translated credit label. Both
    // lengths are in bytes, so the accented letter of the French ending does not shift the cut.
    EXPECT_EQ(line.substr(line.size() - std::string(c.ending).size()), c.ending) << c.language << ": " << line;
  }
}
