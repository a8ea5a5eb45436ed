// The message catalogue: its topic files, the lookup, and the committed
// translations, which must cover every interface language.
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "platform/core/errors.h"
#include "platform/ui/messages.h"
#include "tests/support/scratch.h"

namespace {

// The message table is shared by the whole process. Emptying it in a destructor also covers a test
// that leaves early, so one test's German does not reach the next.
struct CatalogueReset {
  ~CatalogueReset() { SetMessageTable({}); }
};

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened reads
// as empty text.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

TEST(Messages, TopicFilesParseOrNameTheirFirstProblem) {
  struct Case {
    const char* text;
    size_t blocks;
    const char* problem;
  };
  // Blocks read before the first problem are kept, so a bad second line still leaves 1 block. A
  // blank line ends a block, which is why a French line after one lacks its English. The
  // byte-order mark is a literal of its own, because the E of "English" would otherwise be taken
  // as one more hex digit.
  const Case cases[] = {
      {"# the batch\nEnglish: Stop?\nFrench: Arrêter ?\n\nEnglish: Go\nGerman: Los\n", 2, ""},
      {"\xEF\xBB\xBF"
       "English: A\r\nFrench: B\r\n",
       1, ""},
      {"", 0, ""},
      {"English: A\nFrench B\n", 1, "line 2 is not \"Language: text\""},
      {"French: B\nEnglish: A\n", 0, "line 1 comes before its \"English:\" line"},
      {"English: A\n\nFrench: B\n", 1, "line 3 comes before its \"English:\" line"},
      {"English: A\nFrench: B\nFrench: C\n", 1, "line 3 gives French twice"},
  };
  for (const Case& c : cases) {
    const MessageTopic topic = ParseMessageTopic(c.text);
    EXPECT_EQ(topic.Problem, c.problem) << c.text;
    EXPECT_EQ(topic.Blocks.size(), c.blocks) << c.text;
  }
  // In the file these are a backslash and an n, which become a line break, and two backslashes and
  // an n, which become one backslash followed by a plain n.
  const MessageTopic escaped = ParseMessageTopic("English: One\\nTwo \\\\n\nFrench: Un\\nDeux\n");
  ASSERT_EQ(escaped.Blocks.size(), 1u);
  EXPECT_EQ(escaped.Blocks[0].English, "One\nTwo \\n");
  EXPECT_EQ(escaped.Blocks[0].Translations.at("French"), "Un\nDeux");
}

TEST(Messages, LookupFallsBackToEnglishAndFillsPlaceholders) {
  CatalogueReset reset;
  // The key is the whole English text with its placeholders. They are filled in after the lookup,
  // so a translation can put them where it needs them.
  SetMessageTable({{"Cannot open {1}: {2}.", "Impossible d'ouvrir {1} : {2}."}});
  EXPECT_EQ(Tr("Cannot open {1}: {2}.", {"a.png", "cut short"}), "Impossible d'ouvrir a.png : cut short.");
  EXPECT_EQ(Tr("Not in the table"), "Not in the table");
  // The filled-in text is not searched again, so a file name that contains "{1}" comes out as it
  // is.
  EXPECT_EQ(Tr("Only {1}", {"one {1}"}), "Only one {1}");
}

TEST(Messages, ANameThatIsNoFileIsToldInTheLanguageAndAsRaisedInEnglish) {
  CatalogueReset reset;
  using Kind = ENotAFile::TKind;
  // In English the words are those the reader raised, for every kind.
  for (const Kind kind : {Kind::NamedPipe, Kind::Folder, Kind::Device, Kind::LinkLoop}) {
    const ENotAFile e("/tmp/x.png", kind);
    EXPECT_EQ(ErrorMessage(e), e.what());
  }
  EXPECT_EQ(ErrorMessage(EInOutError("x.png: cut short")), "x.png: cut short");
  // The table holds German from here on, so the checks of the English words have to come first.
  SetMessageLanguage(std::string(AM_RESOURCE_DIR) + "/messages", "German");
  EXPECT_EQ(ErrorMessage(ENotAFile("/tmp/x.png", Kind::NamedPipe)),
            "/tmp/x.png: eine benannte Pipe, keine Datei; sie wurde nicht geöffnet");
  EXPECT_EQ(
      ErrorMessage(ENotAFile("/tmp/x.png", Kind::LinkLoop)),
      "/tmp/x.png: eine Schleife symbolischer Verknüpfungen, die zu keiner Datei führt; es wurde nichts geschrieben");
}

TEST(Messages, APictureFileThatCannotBeReadIsToldInTheLanguageAndAsRaisedInEnglish) {
  CatalogueReset reset;
  using Kind = EPictureFile::TKind;
  // The kind chooses the German sentence. Empty drops the words it was raised with, NoPixels fills
  // in its numbers 0 and 5, and Unreadable quotes the raised reason in brackets.
  const struct {
    EPictureFile error;
    const char *raised, *german;
  } cases[] = {
      {{"a.png", Kind::Empty, "the file is empty"}, "a.png: the file is empty", "a.png: Die Datei ist leer"},
      {{"a.png", Kind::NoPixels, "the picture is 0 x 5 pixels, which holds nothing", 0, 5},
       "a.png: the picture is 0 x 5 pixels, which holds nothing",
       "a.png: Das Bild misst 0 x 5 Pixel und enthält somit nichts"},
      {{"a.jpg", Kind::Unreadable, "Premature end of JPEG file"},
       "a.jpg: Premature end of JPEG file",
       "a.jpg: Das Bild in dieser Datei kann nicht gelesen werden (Premature end of JPEG file)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.error.what()), c.raised);
    EXPECT_TRUE(dynamic_cast<const EInvalidGraphic*>(&c.error)) << "still caught as a broken picture";
  }
  SetMessageLanguage(std::string(AM_RESOURCE_DIR) + "/messages", "German");
  // The errors were built before the language was set. They are translated when told, so the same
  // objects now read in German.
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.error), c.german);
}

TEST(Messages, AFileTheSystemRefusedIsToldInTheLanguageAndAsTheSystemWordsItInEnglish) {
  CatalogueReset reset;
  using Action = EFileAccess::TAction;
  // The system's error number supplies the reason: ENOENT reads "No such file or directory" in
  // English and has its own German text. The action chooses the words before it.
  const struct {
    EFileAccess error;
    const char *english, *german;
  } cases[] = {
      {{"/a/b.png", Action::Open, ENOENT},
       "/a/b.png: cannot open the file: No such file or directory",
       "/a/b.png: Die Datei kann nicht geöffnet werden: Datei oder Ordner nicht vorhanden"},
      {{"b.png", Action::Write, EACCES},
       "b.png: cannot write the file: Permission denied",
       "b.png: Die Datei kann nicht geschrieben werden: Zugriff verweigert"},
      {{"b.png", Action::Replace, ENOSPC},
       "b.png: cannot replace the file: No space left on device",
       "b.png: Die Datei kann nicht ersetzt werden: Kein Speicherplatz mehr auf dem Datenträger"},
      // A rare reason stays in the system's words.
      {{"b.png", Action::Read, EIO},
       "b.png: cannot read the file: Input/output error",
       "b.png: Die Datei kann nicht gelesen werden: Input/output error"},
  };
  for (const auto& c : cases) {
    // With an empty table the raised text and the told one must be the same.
    EXPECT_EQ(std::string(c.error.what()), c.english);
    EXPECT_EQ(ErrorMessage(c.error), c.english);
  }
  SetMessageLanguage(std::string(AM_RESOURCE_DIR) + "/messages", "German");
  for (const auto& c : cases) EXPECT_EQ(ErrorMessage(c.error), c.german);
}

TEST(Messages, ABrokenTopicFileIsPassedOverAndTheOthersStillRead) {
  CatalogueReset reset;
  const auto dir = std::filesystem::path(ScratchFolder()) / "messages";
  // Files left by an earlier run in this folder would be read as topics too, so it is emptied
  // first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before they are read.
  std::ofstream(dir / "good.txt") << "English: Yes\nGerman: Ja\nFrench: Oui\n";
  // This file has a translation with no English line before it, so it adds no message. The next
  // one is well formed, but its extension is not .txt, so "No" stays untranslated.
  std::ofstream(dir / "broken.txt") << "German: Nein\n";
  std::ofstream(dir / "ignored.md") << "English: No\nGerman: Nein\n";
  SetMessageLanguage(dir.string(), "German");
  EXPECT_EQ(Tr("Yes"), "Ja");
  EXPECT_EQ(Tr("No"), "No");
  // Going back to English must also drop the German texts loaded before.
  SetMessageLanguage(dir.string(), "English");
  EXPECT_EQ(Tr("Yes"), "Yes");
  std::filesystem::remove_all(dir);
}

// Every committed message reads in every interface language, keeping the
// English text's placeholders.
TEST(Messages, TheCommittedTopicsCoverEveryLanguage) {
  const std::filesystem::path resources = AM_RESOURCE_DIR;
  std::set<std::string> languages;
  for (const auto& entry : std::filesystem::directory_iterator(resources / "languages"))
    if (entry.path().extension() == ".txt" && entry.path().stem() != "English")
      languages.insert(entry.path().stem().string());
  // An empty list of languages would let the checks below pass with nothing compared, so too few
  // of them ends the test.
  ASSERT_GE(languages.size(), 22u);
  if (!std::filesystem::exists(resources / "messages")) return;
  const std::regex placeholder(R"(\{[0-9]+\})");
  for (const auto& entry : std::filesystem::directory_iterator(resources / "messages")) {
    if (entry.path().extension() != ".txt") continue;
    const std::string file = entry.path().filename().string();
    const MessageTopic topic = ParseMessageTopic(ReadAll(entry.path()));
    EXPECT_EQ(topic.Problem, "") << file;
    for (const MessageBlock& block : topic.Blocks) {
      // A translation may reorder its placeholders but not lose or repeat one. A multiset ignores
      // the order and still counts, so a text with {1} twice needs it twice in each language.
      std::multiset<std::string> marks;
      for (std::sregex_iterator m(block.English.begin(), block.English.end(), placeholder), e; m != e; ++m)
        marks.insert(m->str());
      for (const std::string& language : languages) {
        const auto it = block.Translations.find(language);
        // An empty text counts as missing. The failure does not end the test, so one run lists all
        // the gaps, and continue keeps the missing entry from being read below.
        if (it == block.Translations.end() || it->second.empty()) {
          ADD_FAILURE() << file << " line " << block.Line << ": no " << language << " text for \"" << block.English
                        << "\"";
          continue;
        }
        std::multiset<std::string> theirs;
        for (std::sregex_iterator m(it->second.begin(), it->second.end(), placeholder), e; m != e; ++m)
          theirs.insert(m->str());
        EXPECT_EQ(theirs, marks) << file << " line " << block.Line << ", " << language << ": placeholders differ";
      }
      // This is the check the other way round: a misspelt language name would otherwise sit in the
      // file without being noticed.
      for (const auto& [language, text] : block.Translations)
        EXPECT_TRUE(languages.count(language)) << file << " line " << block.Line << ": unknown language " << language;
    }
  }
}

namespace {

// The text of the string literals that follow `at` in `code` (adjacent
// literals joined, "\n", "\"" and "\\" undone), or nothing when a
// literal does not follow.
std::optional<std::string> LiteralAt(const std::string& code, size_t at) {
  std::string text;
  // Tells an empty literal, which is a result, from no literal at all.
  bool any = false;
  // Each round adds one literal, so "One " followed by "two" on the next line gives "One two".
  // Anything but a quote after the spaces, such as a comma or a bracket, ends the loop.
  for (;;) {
    while (at < code.size() && std::isspace(static_cast<unsigned char>(code[at]))) ++at;
    if (at >= code.size() || code[at] != '"') break;
    any = true;
    for (++at; at < code.size() && code[at] != '"'; ++at) {
      // The character after a backslash is taken here, so an escaped quote does not end the
      // literal. An n becomes a line break and other characters stand for themselves.
      if (code[at] == '\\' && at + 1 < code.size()) {
        ++at;
        text += code[at] == 'n' ? '\n' : code[at];
      } else {
        text += code[at];
      }
    }
    // Steps over the closing quote, so the next round starts behind this literal.
    ++at;
  }
  return any ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// A message passed to Tr without a block in a topic file reads in English
// in every language: each one the program's code names has its block.
TEST(Messages, EveryMessageTheCodeNamesHasACatalogueEntry) {
  const std::filesystem::path resources = AM_RESOURCE_DIR;
  std::set<std::string> catalogue;
  for (const auto& entry : std::filesystem::directory_iterator(resources / "messages"))
    if (entry.path().extension() == ".txt")
      for (const MessageBlock& block : ParseMessageTopic(ReadAll(entry.path())).Blocks) catalogue.insert(block.English);
  int named = 0;
  for (const char* folder : {"app", "panel", "automation", "links", "platform", "imaging", "effects"}) {
    // The source folders are looked for beside the resource folder, and one that does not exist is
    // skipped.
    const std::filesystem::path root = resources.parent_path() / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".h") continue;
      const std::string code = ReadAll(entry.path());
      // The search goes on 3 characters later, just past the "Tr(" it found, so a call nested in
      // the arguments is found as well.
      for (size_t at = code.find("Tr("); at != std::string::npos; at = code.find("Tr(", at + 3)) {
        // A letter, digit or underscore in front means that this is the end of a longer name, as
        // in "FooTr(", and not a call of Tr.
        if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_')) continue;
        const std::optional<std::string> message = LiteralAt(code, at + 3);
        // A call given a variable has no literal to look up, and neither has the declaration of
        // Tr.
        if (!message) continue;
        ++named;
        EXPECT_TRUE(catalogue.count(*message))
            << entry.path().filename().string() << ": no topic file holds \"" << *message << "\"";
      }
    }
  }
  // If no calls were found, the loop would have checked nothing and passed, so a minimum is
  // required.
  EXPECT_GT(named, 20) << "the code's messages were not found";
}
