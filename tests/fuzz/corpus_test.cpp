// Every committed corpus file through the entry of its folder, as the fuzz
// targets run them: the cases found once stay found in every ordinary run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/entries.h"

namespace fs = std::filesystem;

class FuzzCorpus : public ::testing::TestWithParam<FuzzEntry> {};

TEST_P(FuzzCorpus, EveryCaseIsReadOrRefusedCleanly) {
  const fs::path folder = fs::path(AM_FUZZ_CORPUS) / GetParam().name;
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  int cases = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().filename().string());
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    GetParam().run(bytes.data(), bytes.size());
    ++cases;
  }
  EXPECT_GT(cases, 0) << "an empty corpus replays nothing";
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzCorpus, ::testing::ValuesIn(FuzzEntries()),
                         [](const ::testing::TestParamInfo<FuzzEntry>& info) { return std::string(info.param.name); });
