#pragma once
// The program's own text files (settings, parameter files) are read whole
// and split here, so that each reader takes CR LF and LF alike.
#include <string>
#include <vector>

// Lines of `text` without their line ends; a last line without an end
// counts, an end at the very end adds no empty line.
std::vector<std::string> SplitTextLines(const std::string& text);
