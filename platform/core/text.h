#pragma once
// The program's own text files (settings, parameter files) are read whole
// and split here, so that each reader takes CR LF and LF alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines of `text` without their line ends; a last line without an end
// counts, an end at the very end adds no empty line. A UTF-8 byte-order
// mark at the start (what some editors write) is not part of the first
// line. At most `maxLines` lines are made: the rest of the text is left.
std::vector<std::string> SplitTextLines(const std::string& text, size_t maxLines = SIZE_MAX);

// A line of a file as a message quotes it: cut after `keep` characters
// (marked by "..."), and bytes that are no printable text shown as \xNN,
// so that a long or binary line makes a short message.
std::string QuotedLine(std::string_view line, size_t keep = 40);
