/*
 * Fades a sample picture of an effect in, on a pop-up that hands the keyboard back to the panel
 * when it goes. Showing the form starts a timer whose first wait is long and whose later steps are
 * short, each raising the form's alpha; hiding it stops the timer and makes the form fully
 * transparent for the next show. ShowSample changes the picture and leaves the fade alone.
 */
#include "panel/sample_popup.h"

#include "imaging/resample.h"
#include "panel/effect_panel.h"
#include "panel/panel_effects.h"

namespace {
constexpr int kPause = 750;
constexpr int kStep = 30;
// The alpha stops short of opaque: the sample stays slightly translucent.
constexpr int kLastAlpha = 224;
}  // namespace

TForm16::TForm16(PanelHost& program) : TForm("Form16"), program_(program) {
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  ShowInTaskbar = false;
  SetClientWidth(201);
  SetClientHeight(201);
  // The 3-pixel margin around the sample is its white frame.
  SetColor(clWhite);
  SetAlphaBlend(true);
  SetAlphaBlendValue(0);
  KeyPreview = true;
  Image1.SetBounds(3, 3, EffectSampleSide, EffectSampleSide);
  Image1.SetPicture(TBitmap(EffectSampleSide, EffectSampleSide));
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kPause);
  Timer1.SetOnTimer([this] { Timer1Timer(); });
  OnShow = [this] { FormShow(); };
  OnHide = [this] { FormHide(); };
  OnClose = [this](TCloseAction&) { FocusPanel(); };
  OnKeyDown = [this](TKey& key, TShiftState shift) { FormKeyDown(key, shift); };
}

void TForm16::ShowSample(int index) {
  if (index < 0 || index >= panel_effects::Count() || index == sample_) return;
  const TBitmap& strip = program_.Artwork().Get(Artwork::EffectSamples);
  TBitmap cell(EffectSampleSide, EffectSampleSide);
  // The strip holds five samples a row: index 12 is column 2, row 2.
  ExtractTile(strip, cell, EffectSampleSide, EffectSampleSide, index % 5, index / 5);
  Image1.SetPicture(std::move(cell));
  sample_ = index;
  Image1.Repaint();
}

void TForm16::FormShow() { Timer1.SetEnabled(true); }

// Alpha climbs from 0 by 5: 220 still passes the test and becomes 225, where the next tick ends
// the fade and restores the long pause.
void TForm16::Timer1Timer() {
  if (AlphaBlendValue() <= kLastAlpha) {
    Timer1.SetInterval(kStep);
    SetAlphaBlendValue(AlphaBlendValue() + 5);
  } else {
    Timer1.SetInterval(kPause);
    Timer1.SetEnabled(false);
  }
}

void TForm16::FormHide() {
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kPause);
  SetAlphaBlendValue(0);
  FocusPanel();
}

void TForm16::FocusPanel() {
  if (TForm4* panel = program_.Form4Ptr(); panel && panel->Visible()) panel->Activate();
}

void TForm16::FormKeyDown(TKey& key, TShiftState shift) {
  // The user keeps walking the list while the pop-up has the keyboard.
  if (key != VK_UP && key != VK_DOWN) return;
  if (TForm4* panel = program_.Form4Ptr(); panel && panel->Visible()) panel->FormKeyDown(key, shift);
}
