#pragma once
// The values the settings file holds, as the windows that own them give
// and take them.
#include <string>

#include "platform/graphics/canvas.h"

// Every value the file holds. The windows that own a value take it from
// here when it is read and give it back before it is written; values of
// windows that do not hold them keep living here between the two.
struct Settings {
  int SkinNumber = 3;
  // The main window's placement; Width -1 when maximised.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string LanguageName = "void";
  std::string OpenDir, CustomBrushDir;
  // Frames dialog.
  int FrameType = 1;
  int RealisticFrame = 1, ColouredFrame = 1, SpareFrame = 1;
  int TintRed = 0, TintGreen = 0, TintBlue = 0;
  int FrameFillColour = 0x000000, FrameLineColour = 0xFFFFFF;
  std::string FrameMargin = "150", PanelSpacing = "75";
  bool AddFrame = false;
  // Text dialog; -1 for "none remembered".
  std::string Text;
  int TextPreset = -1, TextUserX = -1, TextUserY = -1;
  std::string FontName = "Tahoma";
  int TextSize = -1;
  bool Bold = false, Italic = false, Underline = false, Strikeout = false;
  int TextColour = -1;
  // Paper texture of the effect panel; -1 for none.
  int TextureNumber = -1, TextureStrength = -1;
  bool CheckUpdateAtStart = true;
  bool ShowPreview = true;  // the effect sample pop-up
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The caption font's style bits (TFontStyle) of the stored values.
inline int CaptionFontStyle(const Settings& s) {
  return (s.Bold ? fsBold : 0) | (s.Italic ? fsItalic : 0) | (s.Underline ? fsUnderline : 0) |
         (s.Strikeout ? fsStrikeOut : 0);
}
