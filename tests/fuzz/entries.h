#pragma once
// The program's readers of outside input, each as one entry that takes any
// bytes: what the fuzz targets drive and the corpus test replays. A reader
// may refuse the bytes with the program's own error (which the entry
// swallows); anything else escaping, a crash or a sanitizer report is a
// fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FuzzEntry {
  const char* name;  // also the corpus folder's name
  void (*run)(const uint8_t* data, size_t size);
};

// Picture files (every decoder and each of its row readers), parameter
// files, script files, the settings file, and a downloaded answer.
const std::vector<FuzzEntry>& FuzzEntries();
