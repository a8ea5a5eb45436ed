#pragma once
// Painting 10's kernels: a stamp's rows laid onto the box copy of the canvas
// or counted against the stroke's budget, the pixels of a stamp row side by
// side in 16-bit lanes, 8 at a time (SSE2) or 16 (AVX2, where the processor
// has it). Each wide form gives the same pixels and counts as its narrow one.
#include <cstddef>
#include <cstdint>

namespace painting10_lanes {

enum Field { kAlpha, kValid, kShade, kColour, kFields = kColour + 3 };
constexpr int kNarrowest = 8, kWidest = 16;
enum class Weakening { Gentle, Small, Normal };

// What a stroke's rows share: the weakening, whether the stroke has a
// budget and its size, and S3.
struct Stroke {
  Weakening weakening;
  bool budgeted;
  int64_t budget;
  int s3;
};
// A stamp row's lanes, from its first counting pixel: for each field a run
// of `stride` values (the row's span rounded up to the widest lane group);
// lanes that do not count have alpha 0 and are not valid.
struct StampRow {
  // The first and the last counting pixel's offset from the centre, the
  // row's place in the kernel, its lanes (the span rounded up to the
  // narrowest group) and the length of each field's run.
  int dx = 0, last = 0, first = 0, lanes = 0, stride = 0;
};
// One stamp's window rows oy0 .. oy1, laid in one call: the stamp's rows
// (`rows[oy]`) and kernel; the source's planes at row oy0 and column 0 of
// the picture, and the box copy's at row oy0 and column 0 of the box, with
// their strides; the centre's column in the box and the box's left column;
// and whether the stamp reaches past a side of the picture.
struct Stamp {
  const StampRow* rows;
  const uint16_t* kernel;
  int oy0, oy1;
  const uint8_t* src[3];
  ptrdiff_t srcStride;
  uint16_t* dst[3];
  ptrdiff_t dstStride;
  int centre, left, boxW;
  bool edge;
};

// Lays the stamp's rows oy0 .. oy1 in turn; a budgeted stroke's row stops
// at the pixel whose count takes `over` past the budget.
void LayNarrow(const Stamp& stamp, const Stroke& stroke, int64_t over);
void LayWide(const Stamp& stamp, const Stroke& stroke, int64_t over);
// The stamp's rows oy0 .. oy1 counted in turn against a budget, each over
// the lanes whose column in the box lies in its box row's lo .. hi (`lo`
// and `hi` from row oy0 on): the first row whose count takes `over` past
// `budget`, `over` then holding the count before it; else oy1 + 1.
int CountNarrow(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over);
int CountWide(const Stamp& stamp, const int* lo, const int* hi, int64_t budget, int64_t& over);
// Whether the wide forms run here (and painting10::ForceNarrowLanes has
// not asked for the narrow ones).
bool WideAvailable();

}  // namespace painting10_lanes
