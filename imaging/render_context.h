#pragma once
// What the picture routines may touch of the rest of the program: the
// shared run flags, the effect panel's sliders and options and its preview
// picture, the main window's result pane and progress controls, the event
// loop and the built-in pictures. The program implements it over its forms;
// tests and tools use BasicRenderContext. Values are read live: a slider can
// change only while ProcessMessages runs.
#include <cstdint>
#include <string>
#include <type_traits>

#include "imaging/artwork.h"
#include "platform/graphics/bitmap.h"

constexpr int ParamSlotCount = 5;

class RenderContext {
 public:
  virtual ~RenderContext() = default;

  // Shared run flags.
  virtual bool Busy() const = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual bool StopRequested() const = 0;
  virtual void SetStopRequested(bool stop) = 0;
  virtual bool BatchCancelled() const = 0;
  virtual void SetBatchCancelled(bool cancelled) = 0;
  virtual bool Finalizing() const = 0;
  virtual bool ManualBrushActive() const = 0;

  // The effect panel.
  virtual int CurrentEffect() const = 0;
  virtual void SetCurrentEffect(int effect) = 0;
  virtual bool PanelVisible() const = 0;
  virtual void ShowPanel() = 0;
  // Position of slider `slot` (0..4 in slot order).
  virtual int Slider(int slot) const = 0;
  // Moves the slider; its change handler runs as it does for a user's move
  // (and may set StopRequested).
  virtual void SetSlider(int slot, int position) = 0;
  // The slot's "MAX" marker: its value label reads "MAX" (set by the
  // label's click, cleared by the slider's next move).
  virtual bool MaxMarked(int slot) const = 0;
  virtual bool SoftenEdges() const = 0;
  virtual bool PaperTexture() const = 0;
  // Selected item of the texture-strength list, -1 when none is selected.
  virtual int TextureStrengthIndex() const = 0;
  virtual bool UseCustomBrush() const = 0;
  virtual bool DoubleBrushSize() const = 0;  // "X 2"
  virtual TColor FrameFillColour() const = 0;
  // The panel's 200 x 200 preview picture and its repaint.
  virtual TBitmap& PreviewPicture() = 0;
  virtual void RefreshPreview() = 0;

  // The main window.
  virtual TBitmap& SourcePane() = 0;  // picture of the source pane
  virtual TBitmap& ResultPane() = 0;  // picture of the result pane
  // Repaints the result pane at once.
  virtual void RefreshResultPane() = 0;
  virtual void CenterImages() = 0;
  virtual int ResultWidth() const = 0;
  virtual int ResultHeight() const = 0;
  virtual int64_t AverageRed() const = 0;
  virtual int64_t AverageGreen() const = 0;
  virtual int64_t AverageBlue() const = 0;
  virtual void SetAverageColour(int64_t red, int64_t green, int64_t blue) = 0;
  // A plain notice ("Sorry, not enough memory to proceed. ...").
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ResetCursor() = 0;

  // Progress display steps, driven by ShowProgress: open (status line out,
  // bar and percent in, run-time bar in place of the menu bar), report a
  // percent already kept within 0..100, close.
  virtual void ProgressOpen() = 0;
  virtual void ProgressReport(int percent) = 0;
  virtual void ProgressClose() = 0;

  // Lets the event loop run once; cheap when nothing is waiting.
  virtual void ProcessMessages() = 0;

  // Built-in pictures.
  virtual TBitmap& Picture(Artwork id) = 0;
};

// Moves a slider to keep the running renderer's parameters consistent (a
// minimum above its maximum, say). The panel's change handler runs as for any
// move and asks running work to stop; that must not end the very run that
// made the correction, so the stop request is put back as it was.
inline void CorrectSlider(RenderContext& ctx, int slot, int position) {
  const bool stop = ctx.StopRequested();
  ctx.SetSlider(slot, position);
  ctx.SetStopRequested(stop);
}

// A renderer names the slots of its own effect with an enumeration and reads
// them through these, so no renderer reads a slot by its bare number.
template <class Slot>
concept NamedSlot = std::is_enum_v<Slot>;

template <NamedSlot Slot>
int Slider(const RenderContext& ctx, Slot slot) {
  return ctx.Slider(static_cast<int>(slot));
}

template <NamedSlot Slot>
bool MaxMarked(const RenderContext& ctx, Slot slot) {
  return ctx.MaxMarked(static_cast<int>(slot));
}

template <NamedSlot Slot>
void CorrectSlider(RenderContext& ctx, Slot slot, int position) {
  CorrectSlider(ctx, static_cast<int>(slot), position);
}
