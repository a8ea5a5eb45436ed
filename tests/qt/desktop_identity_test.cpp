// How the desktop knows the program: its window class and desktop entry,
// and its windows' icon from the sizes installed into the icon theme.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <filesystem>
#include <fstream>

#include "platform/qt/qt_services.h"
#include "tests/qt/widgets_application.h"
#include "tests/support/scratch.h"

namespace {

// An installed prefix: the program's files under share/artimorphica and
// its icon in share/icons/hicolor, at the sizes given.
std::string Prefix(const std::string& id, std::initializer_list<int> sizes) {
  const std::filesystem::path prefix = std::filesystem::path(ScratchFolder()) / "identity";
  std::filesystem::remove_all(prefix);
  std::filesystem::create_directories(prefix / "share/artimorphica/artwork");
  for (int n : sizes) {
    const std::filesystem::path apps =
        prefix / ("share/icons/hicolor/" + std::to_string(n) + "x" + std::to_string(n) + "/apps");
    std::filesystem::create_directories(apps);
    QImage icon(n, n, QImage::Format_ARGB32);
    icon.fill(Qt::darkCyan);
    icon.save(QString::fromStdString((apps / (id + ".png")).string()));
  }
  // Not an icon of the theme's size folders.
  std::filesystem::create_directories(prefix / "share/icons/hicolor/scalable/apps");
  std::ofstream(prefix / "share/icons/hicolor/scalable/apps" / (id + ".svg")) << "<svg/>";
  return (prefix / "share/artimorphica").lexically_normal().string();
}

}  // namespace

TEST(DesktopIdentity, TheIconComesFromTheThemeFoldersBesideTheProgramsFiles) {
  const std::string id = "net.artimorphica.IdentityTest";
  const std::string resources = Prefix(id, {256, 16, 48});
  const std::string hicolor = std::filesystem::path(resources).parent_path().string() + "/icons/hicolor/";
  EXPECT_EQ(ProgramIconFiles(resources, id),
            (std::vector<std::string>{hicolor + "16x16/apps/" + id + ".png", hicolor + "48x48/apps/" + id + ".png",
                                      hicolor + "256x256/apps/" + id + ".png"}));
  EXPECT_TRUE(ProgramIconFiles(resources, "net.artimorphica.Other").empty()) << "another program's icon";

  // In the build folder the artwork's own icons stand in.
  const std::vector<std::string> built = ProgramIconFiles(AM_RESOURCE_DIR, id);
  ASSERT_FALSE(built.empty());
  EXPECT_EQ(built.front(), std::string(AM_RESOURCE_DIR) + "/artwork/icon-16.png");
  EXPECT_EQ(built.back(), std::string(AM_RESOURCE_DIR) + "/artwork/icon-256.png");
}

TEST(DesktopIdentity, TheWindowsTakeTheInstalledIconAndTheEntrysNames) {
  ASSERT_TRUE(WidgetsApplication());
  const std::string id = "net.artimorphica.IdentityTest";
  SetDesktopIdentity("artimorphica", id, Prefix(id, {16, 48}));
  EXPECT_EQ(QCoreApplication::applicationName(), "artimorphica");
  EXPECT_EQ(QGuiApplication::desktopFileName(), QString::fromStdString(id));
  const QIcon icon = QGuiApplication::windowIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(48, 48)}));
  EXPECT_EQ(icon.pixmap(48, 48).toImage().pixelColor(20, 20), QColor(Qt::darkCyan));
}
