// The wallpaper through the desktop's own settings tool, with stand-ins
// for the tools on the PATH that write down the arguments they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/qt/qt_services.h"

namespace {

struct WallpaperTest : ::testing::Test {
  std::string folder, log;
  std::string oldPath, oldDesktop;
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char name[] = "/tmp/am_wallpaper_test.XXXXXX";
    folder = mkdtemp(name);
    log = folder + "/calls.log";
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    oldDesktop = std::getenv("XDG_CURRENT_DESKTOP") ? std::getenv("XDG_CURRENT_DESKTOP") : "";
    setenv("PATH", folder.c_str(), 1);
  }
  void TearDown() override {
    // The old PATH comes back first, because the shell command below has to find rm.
    setenv("PATH", oldPath.c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", oldDesktop.c_str(), 1);
    std::system(("rm -rf '" + folder + "'").c_str());
  }
  // A tool that logs its name and each argument on a line of its own.
  void Tool(const std::string& name, const std::string& output = "") {
    const std::string path = folder + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run. The script needs nothing from the PATH but what the shell has built in.
    // `output` is printf's format, so a backslash and n in it come out as a line break.
    std::ofstream(path) << "#!/bin/sh\necho \"" << name << "\" >> '" << log
                        << "'\nfor a in \"$@\"; do echo \"[$a]\" >> '" << log << "'; done\nprintf '" << output << "'\n";
    chmod(path.c_str(), 0755);
  }
  // Empty when no tool has run, as the log does not exist until then.
  std::string Calls() {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

TEST_F(WallpaperTest, GnomeTakesThePictureThroughGsettingsAsPlainArguments) {
  Tool("gsettings");
  setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
  QtDesktop desktop;
  // Quotes and a command substitution: a shell parsing this name would run $(true) and leave
  // nothing in its place.
  const std::string picture = folder + "/it's \"mine\" $(true).bmp";
  ASSERT_TRUE(desktop.SetWallpaper(picture));
  const std::string calls = Calls();
  // Each argument stands in brackets on its own line, so this matches three separate arguments in
  // this order.
  EXPECT_NE(calls.find("[org.gnome.desktop.background]\n[picture-uri]\n[file://"), std::string::npos) << calls;
  EXPECT_NE(calls.find("[picture-options]\n[stretched]"), std::string::npos) << calls;
  EXPECT_NE(calls.find("$(true)"), std::string::npos) << "the name reached the tool untouched: " << calls;
}

TEST_F(WallpaperTest, XfceSetsEveryMonitorsPicture) {
  Tool("xfconf-query",
       "/backdrop/screen0/monitor0/workspace0/last-image\\n/backdrop/screen0/monitor1/workspace0/last-image\\n");
  setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  QtDesktop desktop;
  ASSERT_TRUE(desktop.SetWallpaper(folder + "/Artimorphica.bmp"));
  const std::string calls = Calls();
  EXPECT_NE(calls.find("[/backdrop/screen0/monitor1/workspace0/last-image]\n[-s]\n[" + folder + "/Artimorphica.bmp]"),
            std::string::npos)
      << calls;
}

TEST_F(WallpaperTest, NoKnownDesktopSaysSo) {
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);  // but no gsettings to ask
  QtDesktop desktop;
  EXPECT_FALSE(desktop.SetWallpaper(folder + "/Artimorphica.bmp"));
  setenv("XDG_CURRENT_DESKTOP", "", 1);
  // The reverse of the case above: the tool can now be found, but no desktop is named.
  Tool("gsettings");
  EXPECT_FALSE(desktop.SetWallpaper(folder + "/Artimorphica.bmp"));
}

TEST_F(WallpaperTest, TheDocumentsFolderIsMadeWhenTheAccountHasNone) {
  // The fixture does not keep these two variables, so the test saves them and puts them back
  // before its checks. With both pointing into the scratch folder, TearDown also removes whatever
  // folder gets made.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
  QtDesktop desktop;
  const std::string documents = desktop.DocumentsFolder();
  setenv("HOME", oldHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(documents.rfind(folder + "/", 0), 0u) << documents;
  struct stat info {};
  EXPECT_TRUE(stat(documents.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) << documents;
}
