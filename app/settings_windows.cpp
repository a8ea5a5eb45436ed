// The settings between the file and the windows that hold them.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "panel/frames_dialog.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

namespace {

// The windows that hold values of the file, in the order they take them
// and give them back (the frames dialog's colours go after the panel's).
std::array<SettingsHolder*, 3> HoldersOf(const Program& program) {
  return {program.Form9Ptr(), program.Form4Ptr(), program.Form5Ptr()};
}

}  // namespace

void ApplySettings(Program& program, const Settings& s) {
  TForm1& main = program.Form1();
  main.SkinNumber = s.SkinNumber;
  main.LanguageName = s.LanguageName;
  main.OpenDir = s.OpenDir;
  main.CustomBrushDir = s.CustomBrushDir;
  main.FrameType = s.FrameType;
  main.CheckUpdateAtStart = s.CheckUpdateAtStart;
  // The caption font of the result picture.
  TFont font = main.Image2.Canvas().Font;
  font.Name = s.FontName;
  if (s.TextSize > 0) {
    font.Size = s.TextSize;
    font.Height = 0;
  }
  font.Style = CaptionFontStyle(s);
  main.Image2.Canvas().Font = font;
  // The windows that hold values take theirs.
  for (SettingsHolder* holder : HoldersOf(program))
    if (holder) holder->TakeSettings(s);
}

Settings CollectSettings(Program& program, Settings s) {
  TForm1& main = program.Form1();
  s.SkinNumber = main.Carbon1.Checked ? 1 : main.Slate1.Checked ? 2 : 3;
  if (main.WindowState() == wsMaximized) {
    s.Left = s.Top = 0;
    s.Width = s.Height = -1;
  } else {
    s.Left = main.Left();
    s.Top = main.Top();
    s.Width = main.Width();
    s.Height = main.Height();
  }
  s.LanguageName = main.LanguageName;
  s.OpenDir = main.OpenDir;
  s.CustomBrushDir = main.CustomBrushDir;
  s.FrameType = main.FrameType;
  s.CheckUpdateAtStart = main.CheckUpdateAtStart;
  for (const SettingsHolder* holder : HoldersOf(program))
    if (holder) holder->GiveSettings(s);
  return s;
}

void TForm1::LoadIniFile(int& left, int& top, int& width, int& height) {
  TApplication& app = program_.App;
  // The reader's defaults; the other values start as the windows hold them.
  Settings defaults = CollectSettings(program_, StoredSettings);
  const Settings fresh;
  defaults.TextColour = defaults.TextPreset = defaults.TextUserX = defaults.TextUserY = defaults.TextSize = -1;
  defaults.TextureNumber = defaults.TextureStrength = -1;
  defaults.FrameFillColour = fresh.FrameFillColour;
  defaults.FrameLineColour = fresh.FrameLineColour;
  defaults.FrameType = fresh.FrameType;
  defaults.CheckUpdateAtStart = true;
  defaults.ShowPreview = true;
  defaults.SkinNumber = 3;
  defaults.Left = left;
  defaults.Top = top;
  defaults.Width = width;
  defaults.Height = height;
  StoredSettings = defaults;
  ApplySettings(program_, defaults);
  DesktopService* desktop = app.GetServices().Desktop;
  const std::string folder = desktop ? desktop->ConfigFolder() : std::string();
  const std::string path = folder.empty() ? std::string() : SettingsPath(folder);
  std::error_code missing;
  if (path.empty() || !std::filesystem::exists(path, missing)) {
    app.ShowMainForm = true;
    StatusLine();
    return;
  }
  SettingsReading reading;
  try {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, MaxSettingsFileBytes);
    reading = ParseSettings(std::string(bytes.begin(), bytes.end()), defaults);
  } catch (const std::exception& e) {
    reading.Values = defaults;
    reading.Problem = ErrorMessage(e);
  }
  Settings& s = reading.Values;
  const TScreen& screen = app.Screen();
  HoldInsideScreen(s, Rect(0, 0, screen.Width, screen.Height), MinWidth, MinHeight);
  StoredSettings = s;
  ApplySettings(program_, s);
  left = s.Left;
  top = s.Top;
  width = s.Width;
  height = s.Height;
  app.ShowMainForm = true;
  if (reading.Complete()) {
    StatusLine();
    return;
  }
  // What was read stays; the rest keeps its defaults. The user hears of
  // it, since the file will be written over at the end; it is kept aside
  // then, for what the program could not read.
  KeepDamagedSettings = true;
  app.ShowMessage(
      Tr("The settings file {1} could not be read to its end: {2}. The settings after it start from their "
         "defaults. When the program ends, the file is written anew and the old one is kept as {3}.",
         {path, reading.Problem, SettingsBackupPath(folder)}));
}

void TForm1::SaveIniFile() {
  TApplication& app = program_.App;
  DesktopService* desktop = app.GetServices().Desktop;
  const std::string folder = desktop ? desktop->ConfigFolder() : std::string();
  if (folder.empty()) return;
  try {
    StoredSettings = CollectSettings(program_, StoredSettings);
    std::filesystem::create_directories(folder);
    const std::string text = FormatSettings(StoredSettings);
    const std::string path = SettingsPath(folder);
    if (KeepDamagedSettings) {
      // Moved, not copied: whatever it is (a pipe too) stays as it was.
      if (::rename(path.c_str(), SettingsBackupPath(folder).c_str()) != 0 && errno != ENOENT)
        throw EInOutError(SettingsBackupPath(folder) + ": " + std::strerror(errno));
      KeepDamagedSettings = false;
    }
    WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const std::exception& e) {
    // The program still ends; the user learns that the settings are lost.
    app.ShowMessage(Tr("The settings could not be saved: {1}", {ErrorMessage(e)}));
  }
}
