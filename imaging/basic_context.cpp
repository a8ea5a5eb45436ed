#include "imaging/basic_context.h"

#include <algorithm>

BasicRenderContext::BasicRenderContext(std::string artworkDirectory) : artwork_(std::move(artworkDirectory)) {
  for (int s = 0; s < ParamSlotCount; ++s) valueLabels[s] = std::to_string(sliders[s]);
}

void BasicRenderContext::LoadSliders(const int values[ParamSlotCount]) {
  for (int s = 0; s < ParamSlotCount; ++s) {
    sliders[s] = std::clamp(values[s], sliderMin[s], sliderMax[s]);
    valueLabels[s] = std::to_string(sliders[s]);
    maxMarked[s] = false;
  }
}

void BasicRenderContext::SetSlider(int slot, int position) {
  if (onSetSlider) {
    onSetSlider(slot, position);
    return;
  }
  // As the panel's handler with the mouse button up: the slider clamps, the
  // value label shows the number, running work is asked to stop. The
  // minimum slot of a pair follows its maximum downward.
  position = std::clamp(position, sliderMin[slot], sliderMax[slot]);
  if (position == sliders[slot]) return;
  sliders[slot] = position;
  if (pairMinSlot >= 0 && (slot == pairMinSlot || slot == pairMaxSlot) && sliders[pairMaxSlot] < sliders[pairMinSlot]) {
    sliders[pairMinSlot] = sliders[pairMaxSlot];
    valueLabels[pairMinSlot] = std::to_string(sliders[pairMinSlot]);
  }
  valueLabels[slot] = std::to_string(sliders[slot]);
  maxMarked[slot] = false;
  stopRequested = true;
}

void BasicRenderContext::ProgressOpen() {
  progressShown = true;
  progress.push_back({ProgressStep::Open, 0});
}

void BasicRenderContext::ProgressReport(int percent) {
  ++progressReports;
  // A run reports per row or per stroke; keep the list to the changes.
  if (progress.empty() || progress.back().step != ProgressStep::Report || percent != lastPercent)
    progress.push_back({ProgressStep::Report, percent});
  lastPercent = percent;
}

void BasicRenderContext::ProgressClose() {
  progressShown = false;
  progress.push_back({ProgressStep::Close, 0});
}

void BasicRenderContext::ProcessMessages() {
  ++processMessagesCalls;
  if (onProcessMessages) onProcessMessages();
}
