// Where the program's files are found: the environment's folder alone when
// set, else beside the program, and the source tree only from the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/resources.h"
#include "tests/support/scratch.h"

namespace {

// Sets the variable for one scope. The destructor also runs when an ASSERT leaves the test early,
// so later tests do not see the value; one set before is removed, not restored.
struct Environment {
  explicit Environment(const std::string& value) { setenv("ARTIMORPHICA_RESOURCES", value.c_str(), 1); }
  ~Environment() { unsetenv("ARTIMORPHICA_RESOURCES"); }
};

}  // namespace

TEST(Resources, TheBuildFindsTheSourceTreeAfterTheFoldersBesideTheProgram) {
  // A value inherited from the shell would replace the whole list.
  unsetenv("ARTIMORPHICA_RESOURCES");
  const std::vector<std::string> list = ResourceCandidates();
  ASSERT_EQ(list.size(), 3u);
  const std::filesystem::path own = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(list[0], own.string());
  // An installed program in prefix/bin finds its files in prefix/share/artimorphica.
  EXPECT_EQ(list[1], (own.parent_path() / "share/artimorphica").string());
  EXPECT_EQ(list[2], AM_RESOURCE_DIR);
  // The source tree comes last, so this holds only while the two folders before it lack the
  // program's files.
  EXPECT_EQ(ResourceDirectory(), AM_RESOURCE_DIR);
  EXPECT_EQ(MissingResourcesMessage(), "");
}

TEST(Resources, AFolderWithoutTheFilesIsNamedInTheMessage) {
  const auto empty = std::filesystem::path(ScratchFolder()) / "resources-empty";
  std::filesystem::create_directories(empty);
  Environment env(empty.string());
  EXPECT_EQ(ResourceCandidates(), std::vector<std::string>{empty.string()});
  // The folder is returned although it is empty, with no fallback to the source tree.
  EXPECT_EQ(ResourceDirectory(), empty.string());
  const std::string message = MissingResourcesMessage();
  EXPECT_NE(message.find("cannot find its own files"), std::string::npos) << message;
  EXPECT_NE(message.find(empty.string()), std::string::npos) << message;
  std::filesystem::remove_all(empty);
}
