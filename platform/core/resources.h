#pragma once
// Where the program's own files are (its pictures, languages, styles,
// messages and samples), wherever the program was installed or built.
#include <string>
#include <vector>

// The folders that may hold them, in the order they are tried:
// $ARTIMORPHICA_RESOURCES when set (and then only it); else the running
// program's own folder, then ../share/artimorphica beside it (an installed
// program), then, for a program that runs in its build folder, the
// resources/ of the source tree it was built from.
std::vector<std::string> ResourceCandidates();
// The first candidate that holds the files, else the first candidate.
std::string ResourceDirectory();
// "" when ResourceDirectory() holds the files; else a message naming every
// folder looked in.
std::string MissingResourcesMessage();
