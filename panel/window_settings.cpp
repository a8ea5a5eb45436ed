// The settings the effect panel, the frames dialog and the text dialog
// hold, taken from the settings file's values and given back to them.
#include <algorithm>
#include <string>

#include "panel/effect_panel.h"
#include "panel/frames_dialog.h"
#include "panel/text_dialog.h"

void TForm4::TakeSettings(const Settings& s) {
  TextureNumber = s.TextureNumber;
  TextureStrength = s.TextureStrength;
  FrameFillColour = static_cast<TColor>(s.FrameFillColour);
  FrameLineColour = static_cast<TColor>(s.FrameLineColour);
}

void TForm4::GiveSettings(Settings& s) const {
  s.AddFrame = CheckBox1.Checked();
  s.TextureNumber = TextureNumber;
  s.TextureStrength = TextureStrength;
  // The mask keeps the low three bytes, so the stored colour lies in 0 to 16777215 whatever the
  // top byte of the TColor held.
  s.FrameFillColour = static_cast<int>(FrameFillColour & 0xFFFFFF);
  s.FrameLineColour = static_cast<int>(FrameLineColour & 0xFFFFFF);
}

void TForm5::TakeSettings(const Settings& s) {
  ComboBox1.SetItemIndex(s.FrameType);
  UpDown2.SetPosition(s.RealisticFrame);
  UpDown3.SetPosition(s.ColouredFrame);
  UpDown4.SetPosition(s.SpareFrame);
  TrackBar1.SetPosition(s.TintRed);
  TrackBar2.SetPosition(s.TintGreen);
  TrackBar3.SetPosition(s.TintBlue);
  Shape1.SetBrushColor(static_cast<TColor>(s.FrameFillColour));
  Shape2.SetBrushColor(static_cast<TColor>(s.FrameLineColour));
  Edit1.SetText(s.FrameMargin);
  // std::stoi needs the text to begin with a number and throws otherwise, which would leave the
  // controls set further down unchanged.
  UpDown1.SetPosition(std::stoi(s.FrameMargin));
  Edit2.SetText(s.PanelSpacing);
  UpDown5.SetPosition(std::stoi(s.PanelSpacing));
}

void TForm5::GiveSettings(Settings& s) const {
  // With nothing chosen the index is below 0, and s.FrameType keeps the value it came in with.
  if (ComboBox1.ItemIndex() >= 0) s.FrameType = ComboBox1.ItemIndex();
  s.RealisticFrame = UpDown2.Position();
  s.ColouredFrame = UpDown3.Position();
  s.SpareFrame = UpDown4.Position();
  s.TintRed = TrackBar1.Position();
  s.TintGreen = TrackBar2.Position();
  s.TintBlue = TrackBar3.Position();
  s.FrameFillColour = static_cast<int>(Shape1.Brush().Color & 0xFFFFFF);
  s.FrameLineColour = static_cast<int>(Shape2.Brush().Color & 0xFFFFFF);
  // The margin and spacing come from the up-down positions, not from the edit texts, so what is
  // given is a plain number that TakeSettings can parse again.
  s.FrameMargin = std::to_string(UpDown1.Position());
  s.PanelSpacing = std::to_string(UpDown5.Position());
}

// The preset, position and colour go only into the remembered fields here; the combo box, the bars
// and the picker's colour are not set.
void TForm9::TakeSettings(const Settings& s) {
  Edit1.SetText(s.Text);
  TextPreset = s.TextPreset;
  TextUserX = s.TextUserX;
  TextUserY = s.TextUserY;
  TextSize = s.TextSize;
  TextColour = s.TextColour;
  TFont& picker = FontDialog1.Font;
  picker.Name = s.FontName;
  // A size of 0 or -1, the mark for none, leaves the picker's own size and height alone.
  if (s.TextSize > 0) {
    picker.Size = s.TextSize;
    // GiveSettings hands the size back only while Height is 0, so a height left over here would
    // keep it from being given.
    picker.Height = 0;
  }
  picker.Style = CaptionFontStyle(s);
}

void TForm9::GiveSettings(Settings& s) const {
  const TFont& picker = FontDialog1.Font;
  s.Text = Edit1.Text();
  s.TextPreset = ComboBox1.ItemIndex();
  // A caption dragged past the left or top edge has a negative position,
  // which the file cannot hold: it is remembered as none.
  s.TextUserX = std::max(-1, ScrollBar1.Position());
  s.TextUserY = std::max(-1, ScrollBar2.Position());
  s.FontName = picker.Name;
  // With a height set, or a size outside 1 to 1000, s.TextSize keeps its earlier value.
  if (picker.Height == 0 && picker.Size >= 1 && picker.Size <= 1000) s.TextSize = picker.Size;
  s.Bold = picker.Style & fsBold;
  s.Italic = picker.Style & fsItalic;
  s.Underline = picker.Style & fsUnderline;
  s.Strikeout = picker.Style & fsStrikeOut;
  s.TextColour = static_cast<int>(picker.Color & 0xFFFFFF);
}
