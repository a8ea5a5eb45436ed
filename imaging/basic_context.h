#pragma once
// A RenderContext with plain fields, for tools and tests: no windows, the
// panel hidden unless asked, the event loop a hook. It records what the
// routines did (progress steps, preview refreshes, messages) so tests can
// check them.
#include <functional>
#include <string>
#include <vector>

#include "imaging/render_context.h"

class BasicRenderContext : public RenderContext {
 public:
  explicit BasicRenderContext(std::string artworkDirectory = DefaultArtworkDirectory());

  // --- fields, freely set by the owner ---
  bool busy = true;
  bool stopRequested = false;
  bool batchCancelled = false;
  bool finalizing = false;
  bool manualBrushActive = false;
  int currentEffect = 0;
  bool panelVisible = false;
  int sliders[ParamSlotCount] = {0, 0, 0, 0, 0};
  int sliderMin[ParamSlotCount] = {0, 0, 0, 0, 0};
  int sliderMax[ParamSlotCount] = {255, 255, 100, 255, 255};
  std::string valueLabels[ParamSlotCount];
  // The "MAX" markers; a slider's move clears its own.
  bool maxMarked[ParamSlotCount] = {false, false, false, false, false};
  // A pair of slots whose minimum follows the maximum downward (-1: none).
  int pairMinSlot = -1;
  int pairMaxSlot = -1;
  bool softenEdges = false;
  bool paperTexture = false;
  int textureStrengthIndex = 0;
  bool useCustomBrush = false;
  bool doubleBrushSize = false;
  TColor frameFillColour = clBlack;
  TBitmap preview{200, 200};
  TBitmap source;
  TBitmap result;
  int64_t averageRed = 116, averageGreen = 149, averageBlue = 69;
  // Runs inside ProcessMessages (a test sets StopRequested here, say).
  std::function<void()> onProcessMessages;
  // Replaces the panel's change handler for SetSlider when set.
  std::function<void(int slot, int position)> onSetSlider;

  // --- what happened ---
  enum class ProgressStep { Open, Report, Close };
  struct ProgressEvent {
    ProgressStep step;
    int percent;
  };
  // Open, Close and each change of the reported percent.
  std::vector<ProgressEvent> progress;
  int progressReports = 0;
  bool progressShown = false;
  int lastPercent = -1;
  int processMessagesCalls = 0;
  int previewRefreshes = 0;
  int resultRefreshes = 0;
  int centerImagesCalls = 0;
  std::vector<std::string> messages;

  // Sets the sliders (and their labels) without running change handlers.
  void LoadSliders(const int values[ParamSlotCount]);

  // RenderContext
  bool Busy() const override { return busy; }
  void SetBusy(bool b) override { busy = b; }
  bool StopRequested() const override { return stopRequested; }
  void SetStopRequested(bool s) override { stopRequested = s; }
  bool BatchCancelled() const override { return batchCancelled; }
  void SetBatchCancelled(bool c) override { batchCancelled = c; }
  bool Finalizing() const override { return finalizing; }
  bool ManualBrushActive() const override { return manualBrushActive; }
  int CurrentEffect() const override { return currentEffect; }
  void SetCurrentEffect(int e) override { currentEffect = e; }
  bool PanelVisible() const override { return panelVisible; }
  void ShowPanel() override { panelVisible = true; }
  int Slider(int slot) const override { return sliders[slot]; }
  void SetSlider(int slot, int position) override;
  bool MaxMarked(int slot) const override { return maxMarked[slot]; }
  bool SoftenEdges() const override { return softenEdges; }
  bool PaperTexture() const override { return paperTexture; }
  int TextureStrengthIndex() const override { return textureStrengthIndex; }
  bool UseCustomBrush() const override { return useCustomBrush; }
  bool DoubleBrushSize() const override { return doubleBrushSize; }
  TColor FrameFillColour() const override { return frameFillColour; }
  TBitmap& PreviewPicture() override { return preview; }
  void RefreshPreview() override { ++previewRefreshes; }
  TBitmap& SourcePane() override { return source; }
  TBitmap& ResultPane() override { return result; }
  void RefreshResultPane() override { ++resultRefreshes; }
  void CenterImages() override { ++centerImagesCalls; }
  int ResultWidth() const override { return result.Width(); }
  int ResultHeight() const override { return result.Height(); }
  int64_t AverageRed() const override { return averageRed; }
  int64_t AverageGreen() const override { return averageGreen; }
  int64_t AverageBlue() const override { return averageBlue; }
  void SetAverageColour(int64_t r, int64_t g, int64_t b) override {
    averageRed = r;
    averageGreen = g;
    averageBlue = b;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  void ResetCursor() override {}
  void ProgressOpen() override;
  void ProgressReport(int percent) override;
  void ProgressClose() override;
  void ProcessMessages() override;
  TBitmap& Picture(Artwork id) override { return artwork_.Get(id); }
  ArtworkStore& Artworks() { return artwork_; }

 private:
  ArtworkStore artwork_;
};
