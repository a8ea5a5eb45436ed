// The settings between the file and the windows that hold them.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/main_window.h"
#include "app/program.h"
#include "app/settings.h"
#include "panel/dialogs.h"
#include "panel/effect_panel.h"
#include "panel/frames_dialog.h"
#include "platform/graphics/codecs.h"
#include "platform/ui/messages.h"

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
  font.Style = (s.Bold ? fsBold : 0) | (s.Italic ? fsItalic : 0) | (s.Underline ? fsUnderline : 0) |
               (s.Strikeout ? fsStrikeOut : 0);
  main.Image2.Canvas().Font = font;
  if (TForm9* text = program.Form9Ptr()) {
    text->Edit1.SetText(s.Text);
    text->TextPreset = s.TextPreset;
    text->TextUserX = s.TextUserX;
    text->TextUserY = s.TextUserY;
    text->TextSize = s.TextSize;
    text->TextColour = s.TextColour;
    TFont& picker = text->FontDialog1.Font;
    picker.Name = font.Name;
    if (s.TextSize > 0) {
      picker.Size = s.TextSize;
      picker.Height = 0;
    }
    picker.Style = font.Style;
  }

  if (TForm4* panel = program.Form4Ptr()) {
    panel->TextureNumber = s.TextureNumber;
    panel->TextureStrength = s.TextureStrength;
    panel->FrameFillColour = static_cast<TColor>(s.FrameFillColour);
    panel->FrameLineColour = static_cast<TColor>(s.FrameLineColour);
  }
  if (TForm5* frames = program.Form5Ptr()) {
    frames->ComboBox1.SetItemIndex(s.FrameType);
    frames->UpDown2.SetPosition(s.RealisticFrame);
    frames->UpDown3.SetPosition(s.ColouredFrame);
    frames->UpDown4.SetPosition(s.SpareFrame);
    frames->TrackBar1.SetPosition(s.TintRed);
    frames->TrackBar2.SetPosition(s.TintGreen);
    frames->TrackBar3.SetPosition(s.TintBlue);
    frames->Shape1.SetBrushColor(static_cast<TColor>(s.FrameFillColour));
    frames->Shape2.SetBrushColor(static_cast<TColor>(s.FrameLineColour));
    frames->Edit1.SetText(s.FrameMargin);
    frames->UpDown1.SetPosition(std::stoi(s.FrameMargin));
    frames->Edit2.SetText(s.PanelSpacing);
    frames->UpDown5.SetPosition(std::stoi(s.PanelSpacing));
  }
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
  if (TForm4* panel = program.Form4Ptr()) {
    s.AddFrame = panel->CheckBox1.Checked();
    s.TextureNumber = panel->TextureNumber;
    s.TextureStrength = panel->TextureStrength;
    s.FrameFillColour = static_cast<int>(panel->FrameFillColour & 0xFFFFFF);
    s.FrameLineColour = static_cast<int>(panel->FrameLineColour & 0xFFFFFF);
  }
  if (TForm9* text = program.Form9Ptr()) {
    const TFont& picker = text->FontDialog1.Font;
    s.Text = text->Edit1.Text();
    s.TextPreset = text->ComboBox1.ItemIndex();
    // A caption dragged past the left or top edge has a negative position,
    // which the file cannot hold: it is remembered as none.
    s.TextUserX = std::max(-1, text->ScrollBar1.Position());
    s.TextUserY = std::max(-1, text->ScrollBar2.Position());
    s.FontName = picker.Name;
    if (picker.Height == 0 && picker.Size >= 1 && picker.Size <= 1000) s.TextSize = picker.Size;
    s.Bold = picker.Style & fsBold;
    s.Italic = picker.Style & fsItalic;
    s.Underline = picker.Style & fsUnderline;
    s.Strikeout = picker.Style & fsStrikeOut;
    s.TextColour = static_cast<int>(picker.Color & 0xFFFFFF);
  }
  if (TForm5* frames = program.Form5Ptr()) {
    if (frames->ComboBox1.ItemIndex() >= 0) s.FrameType = frames->ComboBox1.ItemIndex();
    s.RealisticFrame = frames->UpDown2.Position();
    s.ColouredFrame = frames->UpDown3.Position();
    s.SpareFrame = frames->UpDown4.Position();
    s.TintRed = frames->TrackBar1.Position();
    s.TintGreen = frames->TrackBar2.Position();
    s.TintBlue = frames->TrackBar3.Position();
    s.FrameFillColour = static_cast<int>(frames->Shape1.Brush().Color & 0xFFFFFF);
    s.FrameLineColour = static_cast<int>(frames->Shape2.Brush().Color & 0xFFFFFF);
    s.FrameMargin = std::to_string(frames->UpDown1.Position());
    s.PanelSpacing = std::to_string(frames->UpDown5.Position());
  }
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
    reading.Problem = e.what();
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
  // it, since those settings will be written over at the end.
  app.ShowMessage(Tr("The settings file {1} could not be read to its end: {2}. The settings after it start from their "
                     "defaults.",
                     {path, reading.Problem}));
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
    WriteFileAtomically(SettingsPath(folder), std::vector<uint8_t>(text.begin(), text.end()));
  } catch (const std::exception& e) {
    // The program still ends; the user learns that the settings are lost.
    app.ShowMessage(Tr("The settings could not be saved: {1}", {e.what()}));
  }
}
