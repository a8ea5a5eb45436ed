/*
 * Cuts text into lines and makes single lines fit to quote in a message. QuotedLine walks its
 * input once, copying printable ASCII and well-formed UTF-8 characters and escaping other bytes;
 * Utf8Length decides which bytes from 0x80 up form a character.
 */
#include "platform/core/text.h"

#include <cstdint>
#include <cstdio>

std::vector<std::string> SplitTextLines(const std::string& text, size_t maxLines) {
  std::vector<std::string> lines;
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (start < text.size() && lines.size() < maxLines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // Steps past the line feed: "a\n" ends the loop after one line, while "a\n\nb" gives "a", ""
    // and "b".
    start = end + 1;
  }
  return lines;
}

namespace {

// Length of the well-formed UTF-8 character of two bytes or more starting
// at line[at]; 0 when there is none.
size_t Utf8Length(std::string_view line, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(line[i]); };
  const uint8_t lead = byte(at);
  // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 would pass U+10FFFF, so
  // none of them counts as a lead.
  const size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
  if (n == 0 || at + n > line.size()) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // No overlong forms, surrogates or code points beyond U+10FFFF.
  const uint8_t second = byte(at + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return n;
}

}  // namespace

std::string QuotedLine(std::string_view line, size_t keep) {
  std::string out;
  size_t at = 0;
  // The limit counts characters, not bytes: a three-byte character and an escape such as \x07 each
  // use up one of `keep`.
  for (size_t shown = 0; at < line.size() && shown < keep; ++shown) {
    const uint8_t c = static_cast<uint8_t>(line[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
    } else if (const size_t n = c >= 0x80 ? Utf8Length(line, at) : 0) {
      out.append(line.substr(at, n));
      at += n;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
      ++at;
    }
  }
  // Bytes are left over only when `keep` stopped the loop.
  if (at < line.size()) out += "...";
  return out;
}
