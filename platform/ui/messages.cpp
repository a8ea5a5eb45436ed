/*
 * Translates the program's messages through one shared table that maps English text to the chosen
 * language. ReadMessages fills such a table from topic files by way of ParseMessageTopic,
 * SetMessageTable installs it, and Tr looks texts up in it, falling back to the English key.
 * ErrorMessage finds out an exception's kind and builds its sentence with Tr, so it follows the
 * language set at the time of the call.
 */
#include "platform/ui/messages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

namespace {

// Being a function's static, the table is built on first use, so Tr works even while other globals
// are still being constructed.
std::map<std::string, std::string>& Table() {
  static std::map<std::string, std::string> table;
  return table;
}

// A topic file is a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kLargestTopicFile = 1 << 20;

// Only backslash-n and a doubled backslash are escapes; a backslash before another character, or
// at the very end, stays as it is. Stepping over both characters matters: two backslashes and an n
// give one backslash and an n, not a line break.
std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsLanguageName(std::string_view name) {
  // std::all_of is true for an empty range, hence the separate test for an empty name.
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

std::string Tr(std::string_view english) {
  const auto& table = Table();
  const auto it = table.find(std::string(english));
  return it == table.end() ? std::string(english) : it->second;
}

std::string Tr(std::string_view english, std::initializer_list<std::string> args) {
  // The lookup comes before the arguments go in, so the table's key is the text with its marks,
  // and a translation may put "{2}" before "{1}" or repeat a mark.
  std::string text = Tr(english);
  int n = 1;
  for (const std::string& arg : args) {
    const std::string mark = "{" + std::to_string(n++) + "}";
    // Left to right, never inside an argument already put in.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + arg.size()))
      text.replace(at, mark.size(), arg);
  }
  return text;
}

namespace {

std::string PictureFileMessage(const EPictureFile& e) {
  const std::string w = std::to_string(e.Width), h = std::to_string(e.Height);
  switch (e.Kind) {
    case EPictureFile::TKind::Empty: return Tr("{1}: the file is empty", {e.Path});
    case EPictureFile::TKind::UnknownFormat:
      return Tr("{1}: not a picture file in a known format (JPEG, PNG, BMP or GIF)", {e.Path});
    case EPictureFile::TKind::NoPixels:
      return Tr("{1}: the picture is {2} x {3} pixels, which holds nothing", {e.Path, w, h});
    case EPictureFile::TKind::TooLarge:
      return Tr("{1}: a picture of {2} x {3} pixels is beyond the supported {4} x {5}",
                {e.Path, w, h, std::to_string(MaxPictureColumns), std::to_string(MaxPictureRows)});
    case EPictureFile::TKind::Unreadable:
      // The reader's own words, in English, are for whoever looks into the file.
      return Tr("{1}: the picture in this file cannot be read ({2})", {e.Path, e.Detail});
  }
  return e.what();
}

// The reasons a user can act on in their language, the rarer ones in the
// system's English; in English, the words are the system's.
std::string FileAccessReason(int error) {
  switch (error) {
    case ENOENT: return Tr("No such file or directory");
    case EACCES: return Tr("Permission denied");
    case ENOSPC: return Tr("No space left on device");
    case EROFS: return Tr("Read-only file system");
  }
  return std::strerror(error);
}

std::string FileAccessMessage(const EFileAccess& e) {
  // The reason is translated on its own and then put in as "{2}", so the table needs one sentence
  // per action and one phrase per reason, not one for each pair.
  const std::string reason = FileAccessReason(e.Error);
  switch (e.Action) {
    case EFileAccess::TAction::Open: return Tr("{1}: cannot open the file: {2}", {e.Path, reason});
    case EFileAccess::TAction::Read: return Tr("{1}: cannot read the file: {2}", {e.Path, reason});
    case EFileAccess::TAction::Write: return Tr("{1}: cannot write the file: {2}", {e.Path, reason});
    case EFileAccess::TAction::Replace: return Tr("{1}: cannot replace the file: {2}", {e.Path, reason});
  }
  return e.what();
}

}  // namespace

std::string ErrorMessage(const std::exception& error) {
  // Each cast gives null unless the error is of that class or derived from it; an error that
  // matches none ends with its own what().
  if (const auto* picture = dynamic_cast<const EPictureFile*>(&error)) return PictureFileMessage(*picture);
  if (const auto* access = dynamic_cast<const EFileAccess*>(&error)) return FileAccessMessage(*access);
  if (const auto* number = dynamic_cast<const ENotAnInteger*>(&error))
    return Tr("'{1}' is not a valid integer value", {number->Text});
  const auto* notAFile = dynamic_cast<const ENotAFile*>(&error);
  if (!notAFile) return error.what();
  const std::string& path = notAFile->Path;
  switch (notAFile->Kind) {
    case ENotAFile::TKind::NamedPipe: return Tr("{1}: a named pipe, not a file; it was not opened", {path});
    case ENotAFile::TKind::Folder: return Tr("{1}: a folder, not a file; it was not opened", {path});
    case ENotAFile::TKind::Device: return Tr("{1}: a device or a socket, not a file; it was not opened", {path});
    case ENotAFile::TKind::LinkLoop:
      return Tr("{1}: a loop of symbolic links that leads to no file; nothing was written", {path});
  }
  return error.what();
}

MessageTopic ParseMessageTopic(std::string_view text) {
  MessageTopic topic;
  // A UTF-8 byte order mark would otherwise become part of the first line's language name and make
  // it invalid.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  bool open = false;
  int lineNumber = 0;
  // The second condition lets an empty text through once; it then leaves at the break below, with
  // no blocks and no problem.
  while (!text.empty() || lineNumber == 0) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      // A blank line ends the block, so a translation after it needs a new "English:" line first.
      // A comment line does not end it.
      open = false;
      if (text.empty()) break;
      continue;
    }
    if (line[0] == '#') continue;
    // The space belongs to the separator: "French:" with nothing after it is a problem, while
    // "French: " gives an empty translation.
    const size_t colon = line.find(": ");
    const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
    if (colon == std::string_view::npos || !IsLanguageName(name)) {
      topic.Problem = "line " + std::to_string(lineNumber) + " is not \"Language: text\"";
      return topic;
    }
    const std::string value = Unescape(line.substr(colon + 2));
    if (name == "English") {
      // An "English:" line starts a new block even without a blank line before it.
      topic.Blocks.push_back({value, {}, lineNumber});
      open = true;
    } else if (!open) {
      topic.Problem = "line " + std::to_string(lineNumber) + " comes before its \"English:\" line";
      return topic;
    } else if (!topic.Blocks.back().Translations.emplace(std::string(name), value).second) {
      // emplace returned false: the name is already in this block, and its first text was kept.
      topic.Problem = "line " + std::to_string(lineNumber) + " gives " + std::string(name) + " twice";
      return topic;
    }
  }
  return topic;
}

std::map<std::string, std::string> ReadMessages(const std::string& folder, const std::string& language) {
  std::map<std::string, std::string> table;
  // An empty table is enough for English, as Tr returns the key when it finds no entry.
  if (language == "English") return table;
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  // With the error code passed in, a folder that cannot be opened ends the loop with no files
  // instead of throwing.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".txt") files.push_back(it->path());
  // Directory order is unspecified. Sorting settles which file wins when two translate the same
  // English text: the later path overwrites the earlier.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kLargestTopicFile) continue;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const MessageTopic topic = ParseMessageTopic(text.str());
    // One problem drops the whole file, including the blocks parsed before it.
    if (!topic.Problem.empty()) continue;
    // Empty translations are left out, so those messages show in English rather than as blank
    // text.
    for (const MessageBlock& block : topic.Blocks)
      if (const auto it = block.Translations.find(language); it != block.Translations.end() && !it->second.empty())
        table[block.English] = it->second;
  }
  return table;
}

void SetMessageLanguage(const std::string& folder, const std::string& language) {
  SetMessageTable(ReadMessages(folder, language));
}

// Replaces the whole table, so nothing of the previous language remains. Tr returns copies, so
// texts already handed out keep their old wording.
void SetMessageTable(std::map<std::string, std::string> table) { Table() = std::move(table); }
