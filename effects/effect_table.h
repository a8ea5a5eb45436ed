#pragma once
// The effects and their parameters: one table that the effect panel, the
// full-size run, render-effect and the tests all read.
#include <string>

constexpr int EffectCount = 29;
constexpr int EffectSlots = 5;

struct EffectInfo {
  int Row;               // row of the effect list
  const char* ListText;  // English list text
};
extern const EffectInfo Effects[EffectCount];

// Built-in slider values per effect, slots 0..4.
extern const int DefaultEffectParams[EffectCount][EffectSlots];

// English slot captions ("" where the slot has none).
extern const char* const EffectParamCaptionsEnglish[EffectCount][EffectSlots];

struct SlotRange {
  int Min;
  int Max;
  int Frequency;
};
SlotRange EffectSlotRange(int effect, int slot);

bool EffectSlotVisible(int effect, int slot);

bool ValidEffect(int effect);
