#pragma once
// The coarse-to-fine tip stamping that painting 7 (effect 15, and the
// brushstroke frame) and the oil pastel sketch (effect 16) share: at every
// attempt a random place where the canvas still differs from the source,
// the tip filled with the source's mean colour under it, kept only when it
// brings the canvas closer to the source; the tip shrinks by a tenth at
// each level and is turned anew every 500 attempts.
#include <cstdint>

#include "imaging/render_context.h"

enum class StampTips {
  BrushStrip,     // painting 7: a cell of the brush strip, or the custom brush
  PencilPicture,  // oil pastel: the pencil texture
};

struct StampingRules {
  StampTips Tips;
  int Threshold;  // a place differs from the canvas in red by at least this
  int Factor;     // a stamp stays when its error N < (E shr 10) * Factor
  // Painting 7 outside its opening phase lowers E by (255 - precision) * h;
  // the oil pastel has no margin.
  bool Margin;
  int Precision;
  int StartSize;   // S0
  int64_t Budget;  // pixel area per level: quota = Budget div S^2
  // Painting 7's smallest size; the oil pastel reads slot 0 at each use.
  int MinSize;
  bool Opening;  // painting 7's opening phase (effect 15 only)
};

enum class StampingEnd { Finished, Stopped };

// A level of the stamping: the tip's size and the number of attempts that
// end it (at least one is made).
struct StampLevel {
  int Size;
  int64_t Quota;
};
StampLevel FirstStampLevel(const StampingRules& rules);
// A tenth smaller, its quota from the budget.
StampLevel NextStampLevel(const StampingRules& rules, const StampLevel& level);

// Paints `dst` (already src's size, pf24bit, filled with the paper) from
// `src`. Stops (after ShowProgress (101, 100, 1, 1)) when StopRequested is
// seen at an attempt or while a place is searched; the search gives up,
// ending the levels as finished, when it finds no place in four times the
// picture's area of draws. Leaves the last tip's source in
// Artwork::BrushImage for the brush strip.
StampingEnd RunTipStamping(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules);

// The closing pass over all pixels but the last column and row: each
// channel darkens by v * intensity div 300, v the mean over the channels of
// (|dst - src| + 2 (255 - edges)) div 3.
void DarkenAlongEdges(const TBitmap& src, const TBitmap& edges, TBitmap& dst, int intensity);

namespace tip_stamping {

// Fruitless draws after which the search for a place gives up.
int64_t SearchLimit(int width, int height);

// Whether the coming attempts' trials are judged ahead on all threads: on
// large pictures (the default), or always, so that tests reach it on small
// pictures.
enum class JudgeAhead { BySize, Always };
void UseJudgeAhead(JudgeAhead mode);

// Whether whole squares are judged 32 bytes at a time where the processor
// can (the default), or always 16 at a time, so that tests reach both.
enum class Chunks { Widest, Narrow };
void UseChunks(Chunks chunks);

// Whether the places of judged-ahead attempts are searched sixteen draws at
// a time where the processor can (the default), or one draw after another.
enum class PlaceSearch { Lanes, OneByOne };
void UsePlaceSearch(PlaceSearch search);

}  // namespace tip_stamping
