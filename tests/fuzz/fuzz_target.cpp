// One libFuzzer target; AM_FUZZ_ENTRY names its entry (tests/fuzz/entries.h).
#include <cstdlib>
#include <cstring>

#include "tests/fuzz/entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FuzzEntry* entry = [] {
    for (const FuzzEntry& e : FuzzEntries())
      if (std::strcmp(e.name, AM_FUZZ_ENTRY) == 0) return &e;
    std::abort();
  }();
  entry->run(data, size);
  return 0;
}
