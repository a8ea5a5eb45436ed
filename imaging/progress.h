#pragma once
// The one progress channel of long operations, and the work-in-progress
// step renderers take at each progress point of their loops.
#include <chrono>

#include "imaging/render_context.h"

// Does nothing unless Busy is set, passes is not 0 and Finalizing is clear.
// Position 0 of pass 1 opens the display; a call with position >= maximum
// on the last pass closes it; any other call reports
// ((pass - 1) * 100 + position * 101 div maximum) div passes percent.
// A zero maximum reports nothing (there is nothing to measure against).
void ShowProgress(RenderContext& ctx, int position, int maximum, int pass, int passes);

// Draws `work` scaled into (1, 1)-(w - 1, h - 1) of the panel's preview
// picture while the panel is visible; neither refreshes nor pumps events.
void ShowEffectPreview(RenderContext& ctx, const TBitmap& work);

// Paces the work-in-progress shows of a renderer that could show its work
// after every small step: the first call says yes, then one an interval.
// A show scales the whole work into the preview and repaints it, and on a
// zoomed-out window a step-by-step show would cost more than the painting;
// the panel draws the finished preview itself, so nothing is lost.
class PreviewPace {
 public:
  explicit PreviewPace(std::chrono::milliseconds interval = std::chrono::milliseconds(25)) : interval_(interval) {}
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < interval_) return false;
    shown_ = true;
    last_ = now;
    return true;
  }

 private:
  std::chrono::milliseconds interval_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

// Colour of the progress line on the preview.
constexpr TColor PreviewProgressColour = 0xFFBE80;

// The progress line alone on rows 198 and 199 of the preview, from column 0
// to done * 200 div total (end column excluded).
void DrawPreviewProgressLine(RenderContext& ctx, int64_t done, int64_t total);

enum class PreviewShow { WorkAndLine, LineOnly };

// One progress point: ShowProgress(done, total, pass, passes); let the event
// loop run; while the panel is visible show `work` and the progress line and
// refresh the preview. Returns StopRequested; a renderer that gets true frees
// its temporaries and returns.
bool ProgressPoint(RenderContext& ctx, const TBitmap& work, int done, int total, int pass = 1, int passes = 1,
                   PreviewShow show = PreviewShow::WorkAndLine);
