#include "effects/painting/tip_stamping.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "effects/painting/pencil_strokes.h"
#include "effects/painting/place_mask.h"
#include "effects/painting/tip_shape.h"
#include "effects/painting/tip_stamping_lanes.h"
#include "imaging/parallel.h"
#include "imaging/prefetch.h"
#include "imaging/progress.h"
#include "imaging/resample.h"
#include "imaging/rotate.h"
#include "platform/core/random.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr int StripCells = 38;
constexpr int CellSide = 250;
// The search for a place lets the event loop run this often.
constexpr int64_t SearchStep = 65536;

using tip_stamping::Footprint;
using tip_stamping::TipShape;
using tip_stamping::Window;

enum class Place { Found, Stopped, GaveUp };

// What a trial decides.
struct Verdict {
  bool lays = false;       // the stamp stays
  bool unlimited = false;  // refused for an error before under 1024
  int m[3] = {0, 0, 0};    // the paint
};

// Inclusive picture columns and rows.
struct Area {
  int x0, x1, y0, y1;
  bool Meets(const Area& a) const { return x0 <= a.x1 && a.x0 <= x1 && y0 <= a.y1 && a.y0 <= y1; }
  bool Holds(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
};

tip_stamping::JudgeAhead judgeAhead = tip_stamping::JudgeAhead::BySize;
bool searchInLanes = true;

class TipStamper {
 public:
  TipStamper(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules)
      : ctx_(ctx),
        src_(src),
        dst_(dst),
        rules_(rules),
        w_(src.Width()),
        h_(src.Height()),
        searchLimit_(tip_stamping::SearchLimit(w_, h_)),
        foresees_(2 * src.RowBytes() * static_cast<size_t>(h_) > ForeseenFrom),
        judgesAhead_(judgeAhead == tip_stamping::JudgeAhead::Always ||
                     static_cast<int64_t>(w_) * h_ >= JudgedAheadFrom) {
    mask_.Build(src, dst, rules.Threshold);
  }

  StampingEnd Run() {
    const int s0 = rules_.StartSize;
    StampLevel level = FirstStampLevel(rules_);
    int s = level.Size;
    half_ = s >> 1;
    bool opening = rules_.Opening;
    FirstTip(s0);
    TCanvas& preview = ctx_.PreviewPicture().Canvas();
    preview.MoveTo(0, 200);
    preview.Pen.Color = PreviewProgressColour;
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    int64_t c = pastel ? 0 : 1;

    while (MinSize() + 5 <= s) {
      if (!opening && judgesAhead_) c = TakeRefusals(c, level.Quota);
      const uint32_t from = RandSeed;
      if (opening) {
        if (Random(100) < 16) ++c;
      } else {
        ++c;
      }
      if (ctx_.StopRequested()) return Stop();
      int cx = 0, cy = 0;
      const Place place = KnownPlace(from, cx, cy) ? Place::Found : FindPlace(cx, cy);
      if (place == Place::Stopped) return Stop();
      if (place == Place::GaveUp) break;
      if (c >= level.Quota || c % 500 == 0) {
        Quiesce();
        Settle();
      }
      if (c >= level.Quota) {
        opening = false;
        level = NextStampLevel(rules_, level);
        s = level.Size;
        tip_.SetSize(s, s);
        patch_.SetSize(s, s);
        half_ = s >> 1;
        c = 0;
        ForgetSources();
        ChooseReads();
      }
      if (c % 500 == 0) {
        opening = false;
        ChangeTip(s0, s);
      }
      if (foresees_ && !judgesAhead_) Foresee(opening, s);
      const int margin = opening ? 300000 : rules_.Margin ? -(255 - rules_.Precision) * half_ : 0;
      Stamp({from, cx, cy}, margin, judgesAhead_ ? Coming{c, level.Quota, opening} : Coming{});
      Upkeep(c, s);
    }
    Quiesce();
    Settle();
    KeepBrushImage();
    return StampingEnd::Finished;
  }

 private:
  int MinSize() const {
    return rules_.Tips == StampTips::PencilPicture ? Slider(ctx_, OilPastelSlot::MinimumStrokeSize) : rules_.MinSize;
  }

  StampingEnd Stop() {
    Quiesce();
    Settle();
    KeepBrushImage();
    ShowProgress(ctx_, 101, 100, 1, 1);
    return StampingEnd::Stopped;
  }

  // The first tip, unturned, stretched from the whole tip picture.
  void FirstTip(int s0) {
    tip_.SetSize(s0, s0);
    tip_.Fill(clWhite);
    if (rules_.Tips == StampTips::BrushStrip) {
      lastCell_ = 0;
      lastCustom_ = false;
      TBitmap& brush = ctx_.Picture(Artwork::BrushImage);
      StripCell(brush, 0);
      tip_.Canvas().StretchDraw(Rect(0, 0, s0, s0), brush);
    } else {
      TBitmap& pencil = ctx_.Picture(Artwork::PencilTexture);
      pencil.SetPixelFormat(pf24bit);
      tip_.Canvas().StretchDraw(Rect(0, 0, s0, s0), pencil);
    }
    patch_.SetSize(s0, s0);
    patch_.Fill(clWhite);
    shape_.Build(tip_, w_, dst_.RowBytes() * static_cast<size_t>(h_));
  }

  // Cell k of the brush strip into a 24-bit 250 x 250 picture.
  void StripCell(TBitmap& into, int k) const {
    into.SetPixelFormat(pf24bit);
    into.SetSize(CellSide, CellSide);
    ExtractTile(ctx_.Picture(Artwork::BrushTips), into, CellSide, CellSide, k % 5, k / 5);
  }

  // The working brush picture holds the last tip's source when the run
  // ends; during the run the scaled sources come from the level's cache.
  void KeepBrushImage() {
    if (rules_.Tips != StampTips::BrushStrip) return;
    TBitmap& brush = ctx_.Picture(Artwork::BrushImage);
    if (lastCustom_)
      brush.Assign(ctx_.Picture(Artwork::CustomBrush));
    else
      StripCell(brush, lastCell_);
  }

  void ForgetSources() {
    stripSources_.assign(StripCells, TBitmap());
    customSource_ = TBitmap();
    pencilSource_ = TBitmap();
  }

  // The tip's source scaled to s x s, made once per level and source.
  const TBitmap& ScaledSource(int s) {
    if (stripSources_.size() != StripCells) ForgetSources();
    if (rules_.Tips == StampTips::PencilPicture) {
      if (pencilSource_.Empty()) {
        TBitmap& pencil = ctx_.Picture(Artwork::PencilTexture);
        pencil.SetPixelFormat(pf24bit);
        pencilSource_.SetSize(s, s);
        ResampleBilinear15(pencil, pencilSource_);
      }
      return pencilSource_;
    }
    if (ctx_.UseCustomBrush()) {
      lastCustom_ = true;
      if (customSource_.Empty()) {
        TBitmap brush(ctx_.Picture(Artwork::CustomBrush));
        customSource_.SetSize(s, s);
        ResampleBilinear16(brush, customSource_);
      }
      return customSource_;
    }
    const int k = Random(StripCells);
    lastCustom_ = false;
    lastCell_ = k;
    TBitmap& scaled = stripSources_[k];
    if (scaled.Empty()) {
      // The cells are cut from the strip once a run.
      if (cells_.empty()) cells_.resize(StripCells);
      TBitmap& cell = cells_[k];
      if (cell.Empty()) StripCell(cell, k);
      scaled.SetSize(s, s);
      ResampleBilinear16(cell, scaled);
    }
    return scaled;
  }

  // A new tip: the source scaled to s x s, turned by a random angle about
  // its centre, the centred s x s square of the turn kept (a turn by 40
  // degrees gives the whole bounding box).
  void ChangeTip(int s0, int s) {
    {
      // Tens of microseconds of work, on this thread: the largest tips'
      // scaling and turn split in two bands, which on sixteen cores woke
      // fifteen of the task library's workers that then yielded the
      // processor over and over beside this stamping's threads (some
      // thirty thousand context switches in the first two levels).
      BandsOnCallingThread here;
      tip_.Assign(ScaledSource(s));
      const int angle = Random(360);
      RotateBitmapKeepSize(ctx_, tip_, patch_, angle);
    }
    const int left = (patch_.Width() - s) / 2, top = (patch_.Height() - s) / 2;
    for (int j = 0; j < s; ++j) {
      const uint8_t* from = patch_.ScanLine(top + j) + left * 3;
      std::copy(from, from + s * 3, tip_.ScanLine(j));
    }
    patch_.SetSize(tip_.Width(), tip_.Height());
    shape_.Build(tip_, w_, dst_.RowBytes() * static_cast<size_t>(h_));
    ctx_.ProcessMessages();
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    if (!ctx_.PanelVisible() && (pastel || !ctx_.Finalizing())) ShowProgress(ctx_, s0 - s, s0 - MinSize(), 2, 2);
  }

  // Trials land at random places all over the picture, so nearly every
  // one would wait for memory. The places the coming attempts will find
  // are known now, as far as the canvas tells: the generator's draws are
  // known ahead, so each place's square is asked for an attempt or two
  // before it is stamped. A stamp over a coming place, a tip change or a
  // new level only makes a guess wrong; the guesses follow the generator
  // again from there.
  void Foresee(bool opening, int s) {
    if (guesses_ > 0) {
      for (int k = 1; k < guesses_; ++k) guess_[k - 1] = guess_[k];
      --guesses_;
    }
    if (guesses_ > 0 && guess_[0].from != RandSeed) guesses_ = 0;
    if (guesses_ == 0) aheadSeed_ = RandSeed;
    while (guesses_ < Ahead) {
      Guess& g = guess_[guesses_];
      if (!Guessed(opening, g)) break;
      ++guesses_;
      FetchSquare(g.x, g.y, s);
    }
  }

  // The place of the attempt that starts at aheadSeed_, when the first
  // draws find it.
  struct Guess {
    int x, y;
    uint32_t from;  // the generator's state as the attempt starts
  };
  bool Guessed(bool opening, Guess& g) {
    g.from = aheadSeed_;
    uint32_t state = opening ? NextRandSeed(aheadSeed_) : aheadSeed_;
    for (int tries = 0; tries < 32; ++tries) {
      const uint32_t sx = NextRandSeed(state), sy = NextRandSeed(sx);
      state = sy;
      g.x = RandomValue(sx, w_);
      g.y = RandomValue(sy, h_);
      if (mask_.Differs(g.x, g.y)) {
        aheadSeed_ = state;
        return true;
      }
    }
    return false;
  }

  void FetchSquare(int cx, int cy, int s) const {
    const int x0 = std::clamp(cx - half_, 0, w_ - 1), x1 = std::clamp(cx - half_ + s - 1, 0, w_ - 1);
    const int y0 = std::clamp(cy - half_, 0, h_ - 1), y1 = std::clamp(cy - half_ + s - 1, 0, h_ - 1);
    if (useMap_) FetchRows(errors_.Bits(), w_, x0, x1, y0, y1, 1);
    if (mapOnly_) return;
    FetchRows(src_.Bits(), w_, x0, x1, y0, y1, 3);
    FetchRows(dst_.Bits(), w_, x0, x1, y0, y1, 3);
  }

  // At a new level, from the last one's trials: the error map is read first
  // where it would have refused half the trials or more (made then, and
  // kept up to date from then on), and alone is asked for ahead where it
  // would have refused three in four.
  void ChooseReads() {
    useMap_ = trials_ > 0 && 2 * unlimited_ >= trials_;
    mapOnly_ = useMap_ && 4 * unlimited_ >= 3 * trials_;
    trials_ = unlimited_ = 0;
    if (useMap_ && !errors_.Ready()) errors_.Build(src_, dst_);
  }

  // Each line of the bytes of columns [x0, x1] of rows [y0, y1] once, in a
  // picture `width` pixels wide of `bytes` a pixel.
  static void FetchRows(const uint8_t* bits, int width, int x0, int x1, int y0, int y1, int bytes) {
    const size_t row = static_cast<size_t>(width) * bytes;
    for (int y = y0; y <= y1; ++y) {
      const uintptr_t from = reinterpret_cast<uintptr_t>(bits + y * row + static_cast<size_t>(x0) * bytes);
      const uintptr_t to = reinterpret_cast<uintptr_t>(bits + y * row + static_cast<size_t>(x1) * bytes + bytes - 1);
      for (uintptr_t line = from & ~uintptr_t{63}; line <= to; line += 64)
        Prefetch(reinterpret_cast<const void*>(line));
    }
  }

  // The forecast attempts from the next on that were refused, taken in one
  // go up to one that lays a stamp, takes a new tip (the event loop's turns
  // come at such attempts too) or is not judged yet, while no stamp was
  // laid since the forecast: all such an attempt does is move the generator
  // past its draws and count its trial. The stop request changes only in
  // the event loop. Returns the counter after them.
  int64_t TakeRefusals(int64_t c, int64_t quota) {
    if (!laid_.empty() || next_ >= judged_.size() || ctx_.StopRequested()) return c;
    const int64_t last = std::min(quota - 1, (c / 500 + 1) * 500 - 1);
    size_t k = next_;
    uint32_t seed = RandSeed;
    int64_t unlimited = 0;
    for (; k < judged_.size() && c < last && judged_[k].place.from == seed; ++k, ++c) {
      const uint32_t mark = judgements_[k].mark.load(std::memory_order_acquire);
      if (mark >> 2 != forecastMark_ || (mark & 2) != 0) break;
      unlimited += mark & 1;
      seed = judged_[k].to;
    }
    trials_ += static_cast<int64_t>(k - next_);
    unlimited_ += unlimited;
    next_ = k;
    RandSeed = seed;
    return c;
  }

  // The next forecast attempt's place when none of its draws fell where a
  // stamp was laid since it was found, the generator moved past its draws.
  bool KnownPlace(uint32_t from, int& cx, int& cy) {
    if (next_ >= judged_.size() || judged_[next_].place.from != from) return false;
    const Judged& j = judged_[next_];
    // Its draws again, from the state at its first pair: stamps are laid
    // far more seldom than places are drawn.
    if (!laid_.empty()) {
      uint32_t state = j.drawFrom;
      for (int k = 0; k < j.pairs; ++k) {
        const uint32_t sx = NextRandSeed(state), sy = NextRandSeed(sx);
        state = sy;
        const int x = RandomValue(sx, w_), y = RandomValue(sy, h_);
        for (const Area& laid : laid_)
          if (laid.Holds(x, y)) return false;
      }
    }
    cx = j.place.x;
    cy = j.place.y;
    RandSeed = j.to;
    return true;
  }

  // Random places until one differs from the canvas in red by Threshold or
  // more. On a picture that the canvas already matches everywhere no place
  // exists, so the search lets the event loop run and tests the stop
  // request now and then, and gives up after SearchLimit fruitless draws.
  Place FindPlace(int& cx, int& cy) {
    Settle();
    for (int64_t fruitless = 1;; ++fruitless) {
      cx = Random(w_);
      cy = Random(h_);
      if (mask_.Differs(cx, cy)) return Place::Found;
      if (fruitless % SearchStep == 0) {
        Quiesce();
        ctx_.ProcessMessages();
        if (ctx_.StopRequested()) return Place::Stopped;
        if (fruitless >= searchLimit_) return Place::GaveUp;
      }
    }
  }

  struct Spot {
    int x, y;
  };
  // An attempt's place, and the generator's state as the attempt starts.
  struct Attempt {
    uint32_t from;
    int x, y;
  };
  // What the coming attempts share with this one until the tip changes:
  // its counter, the level's quota, the opening phase.
  struct Coming {
    int64_t c = 0, quota = 0;
    bool opening = false;
  };

  // The attempt's trial, and its stamp when it stays. With `coming` given
  // (a quota above 0), the verdict may come from those judged ahead.
  void Stamp(const Attempt& a, int margin, const Coming& coming) {
    ++trials_;
    const Verdict v = coming.quota > 0 ? Foreseen(a, margin, coming) : Judge(a.x, a.y, margin);
    if (v.unlimited) ++unlimited_;
    if (!v.lays) return;
    if (!judgesAhead_) return Lay({a.x, a.y, {v.m[0], v.m[1], v.m[2]}});
    // Laid with the stamps before it that share no mask word and no byte
    // read with it: the paint's chunks and the mask's sixteen pixels at a
    // time reach up to 15 pixels past the end of a row.
    const Area laid = Laid(a.x, a.y);
    const Area words{laid.x0 & ~63, (laid.x1 + 15) | 63, laid.y0, laid.y1};
    for (const Area& w : pendingWords_)
      if (w.Meets(words)) {
        Settle();
        break;
      }
    pending_.push_back({a.x, a.y, {v.m[0], v.m[1], v.m[2]}});
    pendingWords_.push_back(words);
    laid_.push_back(laid);
  }

  // The stamps kept since the canvas was last brought up to date, all in
  // one go: they share no pixel, so on all threads where there are enough.
  void Settle() {
    if (pending_.empty()) return;
    Quiesce();
    const int s = tip_.Width();
    const int n = static_cast<int>(pending_.size());
    ParallelRowsQuick(
        RoundThreads(n, s), n, std::max(1, TrialsPixels / (s * s)),
        [&](int first, int end) {
          for (int k = first; k < end; ++k) Lay(pending_[k]);
        },
        Linger);
    pending_.clear();
    pendingWords_.clear();
  }

  // The trial stamp at (cx, cy): the footprint F is the tip's stamp pixels
  // over the picture's interior (all but the outer ring). E, the error
  // there before, and N, after painting the tip off its own outer ring in
  // F's mean source colour; kept when N < (E shr 10) * Factor. It only
  // reads the pictures and maps, so trials run on any thread.
  Verdict Judge(int cx, int cy, int margin, const Spot* next = nullptr) const {
    const int x0 = cx - half_, y0 = cy - half_;
    const ptrdiff_t corner = (static_cast<ptrdiff_t>(y0) * w_ + x0) * 3;
    const Window f = Clip(x0, y0, tip_.Width(), 1);
    // No limit for an error before under 1024.
    if (useMap_ && margin < 1024 && f.whole &&
        shape_.ErrorBelow(errors_.Bits(), static_cast<ptrdiff_t>(y0) * w_ + x0, 1024 - margin)) {
      Verdict v;
      v.unlimited = true;
      return v;
    }
    const ptrdiff_t ahead = next ? (static_cast<ptrdiff_t>(next->y - half_) * w_ + next->x - half_) * 3 : -1;
    return JudgeOn(src_.Bits(), dst_.Bits(), corner, f, margin, ahead);
  }

  // The trial's sums over `f` on pictures laid out as the source is, the
  // square's top-left pixel at byte `corner`.
  Verdict JudgeOn(const uint8_t* src, const uint8_t* dst, ptrdiff_t corner, const Window& f, int margin,
                  ptrdiff_t ahead) const {
    Verdict v;
    Footprint fp;
    shape_.Before(src, dst, corner, f, fp, ahead);
    if (fp.count > 0)
      for (int c = 0; c < 3; ++c) v.m[c] = static_cast<int>(fp.sum[c] / fp.count);
    const int64_t e = std::max<int64_t>(margin + fp.before, 0);
    const int64_t limit = (e >> 10) * rules_.Factor;
    v.unlimited = limit == 0;
    // The error after only grows as it is summed: at the limit the stamp is
    // refused without summing further.
    v.lays = limit > 0 && shape_.Closer(src, dst, corner, f, v.m, limit);
    return v;
  }

  // The trial at (cx, cy) on the canvas as the stamps kept would leave it,
  // without laying them, so that the threads judging ahead on the canvas
  // go on: the rows of its square are copied aside, in the pictures'
  // layout, and the stamps kept are painted over the copy where they meet
  // it. The error map does not know those stamps and is left alone; the
  // verdict is the same without it.
  Verdict JudgeOverKept(int cx, int cy, int margin) {
    const int x0 = cx - half_, y0 = cy - half_;
    const Window f = Clip(x0, y0, tip_.Width(), 1);
    if (f.jLow > f.jHigh || f.iLow > f.iHigh || pending_.empty()) return Judge(cx, cy, margin);
    const int top = y0 + f.jLow, bottom = y0 + f.jHigh, left = x0 + f.iLow, right = x0 + f.iHigh;
    const size_t row = static_cast<size_t>(w_) * 3;
    // A row more, and a chunk, for the chunks that reach past a row's end.
    const size_t bytes = (static_cast<size_t>(bottom - top) + 2) * row + 64;
    if (asideSrc_.size() < bytes) {
      asideSrc_.resize(bytes);
      asideDst_.resize(bytes);
    }
    for (int y = top; y <= bottom; ++y) {
      const size_t from = static_cast<size_t>(left) * 3, to = static_cast<size_t>(right + 1) * 3;
      const size_t at = static_cast<size_t>(y - top) * row;
      std::copy(src_.ScanLine(y) + from, src_.ScanLine(y) + to, asideSrc_.data() + at + from);
      std::copy(dst_.ScanLine(y) + from, dst_.ScanLine(y) + to, asideDst_.data() + at + from);
    }
    const int s = tip_.Width();
    for (const Kept& k : pending_) {
      const int kx = k.x - half_, ky = k.y - half_;
      const Window p = Clip(kx, ky, s, 0);
      const Window over{std::max(p.jLow, top - ky), std::min(p.jHigh, bottom - ky), std::max(p.iLow, left - kx),
                        std::min(p.iHigh, right - kx), false};
      if (over.jLow > over.jHigh || over.iLow > over.iHigh) continue;
      shape_.Paint(asideDst_.data(), (static_cast<ptrdiff_t>(ky - top) * w_ + kx) * 3, over, k.m);
    }
    return JudgeOn(asideSrc_.data(), asideDst_.data(), (static_cast<ptrdiff_t>(y0 - top) * w_ + x0) * 3, f, margin, -1);
  }

  struct Kept {
    int x, y;
    int m[3];
  };
  // The stamp at (x, y) in `m`; the paint reaches the outer ring too.
  void Lay(const Kept& k) {
    const int x0 = k.x - half_, y0 = k.y - half_;
    const ptrdiff_t corner = (static_cast<ptrdiff_t>(y0) * w_ + x0) * 3;
    const Window p = Clip(x0, y0, tip_.Width(), 0);
    shape_.Paint(dst_.Bits(), corner, p, k.m);
    // The maps change only where the paint went.
    for (int j = p.jLow; j <= p.jHigh; ++j) {
      const int low = x0 + std::max(shape_.PaintedLow(j), p.iLow), high = x0 + std::min(shape_.PaintedHigh(j), p.iHigh);
      if (low > high) continue;
      mask_.Update(src_, dst_, low, high, y0 + j, y0 + j);
      if (errors_.Ready()) errors_.Update(src_, dst_, low, high, y0 + j, y0 + j);
    }
  }

  // The pixels the stamp at (x, y) may change.
  Area Laid(int x, int y) const {
    const int x0 = x - half_, y0 = y - half_;
    const Window p = Clip(x0, y0, tip_.Width(), 0);
    return {x0 + p.iLow, x0 + p.iHigh, y0 + p.jLow, y0 + p.jHigh};
  }

  // Most trials are refused and leave the canvas as it is, and those that
  // stay change only their square. So the attempts to come with this tip
  // are found ahead on the canvas as it stands (the generator's draws are
  // known) and judged on all threads. A place holds while none of its
  // attempt's draws fell where a stamp was laid since (else the real
  // search finds it again), and a verdict while no stamp laid since touches
  // its square; otherwise the attempts from there are found and judged
  // again on the canvas as it is, so the pixels are those of one trial
  // after the other. The stamps kept wait to be laid together.
  Verdict Foreseen(const Attempt& a, int margin, const Coming& coming) {
    const bool placed = next_ < judged_.size() && judged_[next_].place.from == a.from &&
                        judged_[next_].place.x == a.x && judged_[next_].place.y == a.y;
    if (placed && Untouched(a)) return VerdictOf(next_++);
    // A small trial under a stamp is judged again alone, over the stamps
    // kept, and the forecast after it goes on; large ones, which stamps
    // often cover, are forecast anew, where the threads share their trials.
    const int s = tip_.Width();
    if (placed && s * s <= AloneUpTo) {
      ++next_;
      return JudgeOverKept(a.x, a.y, margin);
    }
    // The event loop runs right after this attempt, and a forecast begun
    // now would end there.
    if (coming.c % UpkeepEvery() == 0) {
      Settle();
      return Judge(a.x, a.y, margin);
    }
    // How much of the last forecast held says how far to look next.
    ahead_ = std::clamp(next_ >= judged_.size() ? 2 * ahead_ : 2 * next_, LeastAhead, MostAhead);
    Forecast(a, margin, coming);
    return VerdictOf(next_++);
  }

  // No stamp laid since the forecast touches the attempt's square.
  bool Untouched(const Attempt& a) const {
    const int s = tip_.Width();
    const Area square{a.x - half_, a.x - half_ + s - 1, a.y - half_, a.y - half_ + s - 1};
    for (const Area& laid : laid_)
      if (laid.Meets(square)) return false;
    return true;
  }

  // The attempts from `a` on with the current tip, up to ahead_ of them,
  // their verdicts on the canvas as it is, reached on the threads while
  // this one searches for the places after them.
  void Forecast(const Attempt& a, int margin, Coming coming) {
    Quiesce();
    Settle();
    judged_.clear();
    // Places are added while the threads judge those before: the entries
    // stay where they are.
    judged_.reserve(MostAhead);
    laid_.clear();
    next_ = 0;
    Add({a, RandSeed, RandSeed, 0});
    const int s = tip_.Width();
    const int most = static_cast<int>(ahead_);
    if (++forecastMark_ == MostMark) {
      for (size_t k = 0; k < MostAhead; ++k) judgements_[k].mark.store(0, std::memory_order_relaxed);
      forecastMark_ = 1;
    }
    places_ = spots_.get();
    verdicts_ = judgements_.get();
    found_.store(1, std::memory_order_release);
    searched_.store(false, std::memory_order_release);
    abandoned_.store(false, std::memory_order_relaxed);
    // The threads judge the places as the search finds them; the caller
    // takes the verdicts as they come and helps with the trials left when
    // one is late.
    forecastMargin_ = margin;
    forecastGrain_ = std::max(1, TrialsPixels / (s * s));
    lateUntil_ = 0;
    behind_.Start(
        std::min(RoundThreads(most, s) + 1, MostRoundThreads), most, static_cast<int>(forecastGrain_),
        [this, margin](int first, int end) { JudgeFound(first, end, margin); }, Linger);
    uint32_t state = RandSeed;
    // The draws to come are known whatever the canvas: their mask words
    // are asked for some pairs ahead.
    uint32_t lead = state;
    for (int k = 0; k < 2 * PairsAhead; ++k) lead = NextRandSeed(lead);
    const bool lanes = searchInLanes && !coming.opening && tip_stamping_lanes::Available();
    while (judged_.size() < ahead_) {
      if (lanes) {
        // The attempts up to the next tip change, a stretch at a time.
        int n = 0;
        while (n < SearchStretch && judged_.size() + n < ahead_ && !NewTip(coming.c + n + 1, coming.quota)) ++n;
        tip_stamping_lanes::FoundPlace places[SearchStretch];
        const int got =
            tip_stamping_lanes::FindPlaces(mask_.Words(), mask_.Stride(), w_, h_, SearchTries, state, n, places);
        for (int k = 0; k < got; ++k) {
          const tip_stamping_lanes::FoundPlace& p = places[k];
          Add({{p.from, p.x, p.y}, p.to, p.from, p.pairs});
        }
        coming.c += got;
        found_.store(static_cast<int>(judged_.size()), std::memory_order_release);
        if (n == 0 || got < n) break;
        continue;
      }
      const uint32_t from = state;
      if (coming.opening) {
        state = NextRandSeed(state);
        if (RandomValue(state, 100) < 16) ++coming.c;
      } else {
        ++coming.c;
      }
      // That attempt takes a new tip.
      if (NewTip(coming.c, coming.quota)) break;
      Attempt next{from, 0, 0};
      const uint32_t drawFrom = state;
      int pairs = 0;
      if (!PlaceAhead(state, lead, next, pairs)) break;
      Add({next, state, drawFrom, pairs});
      // Told now and then: the threads that wait for it read the line.
      if (judged_.size() % FoundStep == 0) found_.store(static_cast<int>(judged_.size()), std::memory_order_release);
    }
    found_.store(static_cast<int>(judged_.size()), std::memory_order_release);
    searched_.store(true, std::memory_order_release);
  }

  // Forecasts [first, end) as the search finds them, those it finds.
  // The trials are judged as their places come, so that the caller, once
  // its search is done, finds most verdicts waiting; a forecast given up
  // leaves the rest.
  void JudgeFound(int first, int end, int margin) {
    const int s = tip_.Width();
    int found = Found(first, end);
    // The squares are asked for a few trials ahead, more of the small ones,
    // whose memory takes longer to come than they to judge. Larger ones ask
    // for the next trial's rows as they go.
    const int lead = s <= FetchedUpTo ? std::clamp(4096 / (s * s), 1, 16) : 0;
    for (int k = first; k < std::min(first + lead, found); ++k) FetchSquare(places_[k].x, places_[k].y, s);
    for (int k = first; k < found; ++k) {
      if (abandoned_.load(std::memory_order_relaxed)) return;
      if (lead > 0 && k + lead < found) FetchSquare(places_[k + lead].x, places_[k + lead].y, s);
      const Spot* next = lead == 0 && k + 1 < found ? &places_[k + 1] : nullptr;
      const Verdict v = Judge(places_[k].x, places_[k].y, margin, next);
      Judgement& out = verdicts_[k];
      for (int c = 0; c < 3; ++c) out.m[c] = static_cast<uint8_t>(v.m[c]);
      out.mark.store(forecastMark_ << 2 | (v.lays ? 2u : 0u) | (v.unlimited ? 1u : 0u), std::memory_order_release);
      if (k + 1 == found && found < end) found = Found(found, end);
    }
  }

  // Waits until the search found place k, or ended short of it; the places
  // found, up to `end`. The thread holds trials the caller will wait for, and
  // the search takes some tens of microseconds.
  int Found(int k, int end) const {
    for (SpinWaitFor wait(FoundSpin);; wait.Once()) {
      const bool searched = searched_.load(std::memory_order_acquire);
      const int found = found_.load(std::memory_order_acquire);
      if (found > k || searched) return std::min(found, end);
    }
  }

  // Forecast k's verdict. A trial that a thread took and has not ended
  // may be on a thread the machine lent elsewhere, for a time slice of
  // milliseconds on a loaded one: after a moment this thread judges it
  // too, and the trials after it in that thread's share at once. The
  // canvas stays as it is until the threads have ended, so the verdict is
  // the same.
  Verdict VerdictOf(size_t k) {
    for (int spins = 0; !Reached(k);) {
      if (behind_.Help()) continue;
      if (k < lateUntil_ || ++spins > LateSpins) {
        lateUntil_ = (k / forecastGrain_ + 1) * forecastGrain_;
        return Judge(judged_[k].place.x, judged_[k].place.y, forecastMargin_);
      }
      SpinPause();
    }
    const Judgement& j = judgements_[k];
    const uint32_t mark = j.mark.load(std::memory_order_acquire);
    Verdict v;
    v.lays = (mark & 2) != 0;
    v.unlimited = (mark & 1) != 0;
    for (int c = 0; c < 3; ++c) v.m[c] = j.m[c];
    return v;
  }

  bool Reached(size_t k) const { return judgements_[k].mark.load(std::memory_order_acquire) >> 2 == forecastMark_; }

  // The trials judged behind the caller end before the pictures, the maps
  // or the tip change, or the event loop runs: the forecast keeps the
  // verdicts reached in order up to there.
  void Quiesce() {
    if (!behind_.Running()) return;
    abandoned_.store(true, std::memory_order_relaxed);
    searched_.store(true, std::memory_order_release);
    behind_.Stop();
    size_t k = next_;
    while (k < judged_.size() && Reached(k)) ++k;
    judged_.resize(k);
  }

  // The place the search would find from `state` on the canvas as it is,
  // when a few draws find it; `state` moves past them, and `lead` as far.
  bool PlaceAhead(uint32_t& state, uint32_t& lead, Attempt& a, int& pairs) {
    for (int tries = 0; tries < SearchTries; ++tries) {
      const uint32_t lx = NextRandSeed(lead), ly = NextRandSeed(lx);
      lead = ly;
      Prefetch(mask_.Line(RandomValue(lx, w_), RandomValue(ly, h_)));
      const uint32_t sx = NextRandSeed(state), sy = NextRandSeed(sx);
      state = sy;
      a.x = RandomValue(sx, w_);
      a.y = RandomValue(sy, h_);
      pairs = tries + 1;
      if (mask_.Differs(a.x, a.y)) return true;
    }
    return false;
  }

  // The tip rows and columns over the picture less `ring` pixels each side.
  Window Clip(int x0, int y0, int s, int ring) const {
    Window w;
    w.jLow = std::max(0, ring - y0);
    w.jHigh = std::min(s - 1, h_ - 1 - ring - y0);
    w.iLow = std::max(0, ring - x0);
    w.iHigh = std::min(s - 1, w_ - 1 - ring - x0);
    w.whole = w.jLow == 0 && w.iLow == 0 && w.jHigh == s - 1 && w.iHigh == s - 1;
    return w;
  }

  // Now and then the event loop, and in the panel the painting so far with
  // the level's progress line.
  int64_t UpkeepEvery() const { return rules_.Tips == StampTips::PencilPicture ? 10000 : 2000; }
  void Upkeep(int64_t c, int s) {
    const bool pastel = rules_.Tips == StampTips::PencilPicture;
    if (c % UpkeepEvery() != 0) return;
    Quiesce();
    Settle();
    if (!pastel) ctx_.ProcessMessages();
    if (ctx_.PanelVisible() && c % 25000 == 0) {
      ShowEffectPreview(ctx_, dst_);
      TCanvas& preview = ctx_.PreviewPicture().Canvas();
      const int end = 200 - (s - MinSize());
      preview.MoveTo(0, 198);
      preview.LineTo(end, 198);
      preview.MoveTo(0, 199);
      preview.LineTo(end, 199);
      ctx_.RefreshPreview();
    }
    if (pastel) ctx_.ProcessMessages();
  }

  RenderContext& ctx_;
  const TBitmap& src_;
  TBitmap& dst_;
  const StampingRules& rules_;
  const int w_, h_;
  const int64_t searchLimit_;
  int half_ = 0;
  TBitmap tip_, patch_;
  TipShape shape_;
  PlaceMask mask_;
  // Pictures that stay in the processor's caches (the preview's window)
  // gain nothing from fetching ahead, and pay for the requests.
  static constexpr size_t ForeseenFrom = size_t{16} << 20;
  const bool foresees_;
  ErrorMap errors_;
  bool useMap_ = false, mapOnly_ = false;
  static constexpr int Ahead = 2;
  // Pictures from this size on judge trials ahead: even on one thread the
  // stamps laid together and the places found in one go pay for the
  // forecasts that fail.
  static constexpr int64_t JudgedAheadFrom = int64_t{1} << 20;
  const bool judgesAhead_;
  // A forecast trial's verdict, apart from its place: the threads write
  // them while the search writes the places after. Eight to a line, as the
  // calling thread reads them one after another from the threads' caches;
  // the mark tells the forecast they were reached in, so that nothing needs
  // clearing between forecasts.
  struct Judgement {
    std::atomic<uint32_t> mark{0};  // the forecast's mark << 2, lays << 1, unlimited
    uint8_t m[3];                   // the paint, each a mean of bytes
  };
  static constexpr uint32_t MostMark = uint32_t{1} << 30;
  struct Judged {
    Attempt place;
    uint32_t to;        // the generator's state after the place's draws
    uint32_t drawFrom;  // before its first pair
    int pairs;          // the pairs it drew
  };
  // A forecast place, for this thread and for the threads.
  void Add(const Judged& j) {
    spots_[judged_.size()] = {j.place.x, j.place.y};
    judged_.push_back(j);
  }
  // Stamps kept and not yet laid, and the mask words and byte chunks each
  // may touch.
  std::vector<Kept> pending_;
  std::vector<Area> pendingWords_;
  // The threads read the places through places_, on a line of its own
  // (judged_'s end moves with every place the search adds), and only
  // where they lie: each line of places the search writes that a thread
  // read in the forecast before is taken back from that thread's cache.
  std::unique_ptr<Spot[]> spots_{new Spot[MostAhead]};
  alignas(64) const Spot* places_ = nullptr;
  Judgement* verdicts_ = nullptr;
  // The forecast the verdicts written now belong to.
  uint32_t forecastMark_ = 0;
  // From here on what only this thread writes, and often: a line the
  // threads read for every trial would come and go between the cores.
  alignas(64) std::vector<Judged> judged_;
  size_t next_ = 0;
  // The level's trials, and those refused for an error before under 1024.
  int64_t trials_ = 0, unlimited_ = 0;
  // What was laid since the verdicts were reached.
  std::vector<Area> laid_;
  // How many attempts a forecast covers.
  static constexpr size_t LeastAhead = 16, MostAhead = 500;
  static constexpr int PairsAhead = 32;
  // The pairs a forecast place may take, and the places found in lanes at
  // a time.
  static constexpr int SearchTries = 64, SearchStretch = 64;
  // Attempt c takes a new tip.
  static bool NewTip(int64_t c, int64_t quota) { return c >= quota || c % 500 == 0; }
  static constexpr int AloneUpTo = 64 * 64;
  static constexpr int FetchedUpTo = 24;
  size_t ahead_ = 64;
  // How many places the search found, and whether it has ended.
  static constexpr size_t FoundStep = 8;
  // The forecast's margin and the trials a thread takes at once; the
  // trials before lateUntil_ are judged here when they are late.
  int forecastMargin_ = 0;
  size_t forecastGrain_ = 1, lateUntil_ = 0;
  static constexpr int LateSpins = 500;
  static constexpr std::chrono::microseconds FoundSpin{200};
  alignas(64) std::atomic<int> found_{0};
  std::atomic<bool> searched_{true}, abandoned_{false};
  std::unique_ptr<Judgement[]> judgements_{new Judgement[MostAhead]};
  // Tip pixels of trials that a thread takes at once, at least one trial.
  static constexpr int TrialsPixels = 1 << 13;
  // The threads for a round of n trials or stamps of s x s: one for each
  // RoundPixels tip pixels. At the small tips a round's trials take
  // microseconds while the search that feeds them runs on this thread
  // alone: threads beyond what the work keeps busy only wait, burning
  // processor time that a loaded machine needs elsewhere. Some fifty
  // thousand rounds come in a run, and beyond MostRoundThreads the threads
  // add too little to such short rounds to pay for their waiting: a run on
  // all of a large machine's cores went slower and less steadily than on
  // eight.
  static constexpr int64_t RoundPixels = 1 << 15;
  // The rounds' threads spin this long after their part before they sleep.
  // Rounds follow each other within 25 microseconds nine times in ten, but
  // a thread out of rows waits for the round's tail too: at the usual 50
  // the threads slept some fourteen thousand times a run (the 12-megapixel
  // deep field on sixteen cores), each woken late for a round whose trials
  // the caller meanwhile judged alone, most of them at the large tips. At
  // 100 they slept some 3500 times and the stamping took 1.82-1.96 s
  // against 1.96-2.12 s, in the same processor time; 200 (a thousand
  // sleeps) was no faster and, on a loaded machine, spun away more
  // processor time.
  static constexpr std::chrono::microseconds Linger{100};
  static constexpr int MostRoundThreads = 8;
  static int RoundThreads(int n, int s) {
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(n) * s * s / RoundPixels, 1, MostRoundThreads));
  }
  Guess guess_[Ahead];
  int guesses_ = 0;
  uint32_t aheadSeed_ = 0;
  // The rows of a trial's square, copied aside.
  std::vector<uint8_t> asideSrc_, asideDst_;
  std::vector<TBitmap> cells_, stripSources_;
  TBitmap customSource_, pencilSource_;
  int lastCell_ = 0;
  bool lastCustom_ = false;
  // Last, so that it ends first: its trials read the members above.
  RowsBehind behind_;
};

}  // namespace

StampLevel FirstStampLevel(const StampingRules& rules) {
  const int s = rules.StartSize;
  return {s, rules.Budget / (static_cast<int64_t>(s) * s)};
}

StampLevel NextStampLevel(const StampingRules& rules, const StampLevel& level) {
  const int s = level.Size * 90 / 100;
  return {s, rules.Budget / (static_cast<int64_t>(s) * s)};
}

namespace tip_stamping {

int64_t SearchLimit(int width, int height) { return 4 * static_cast<int64_t>(width) * height + SearchStep; }

void UseJudgeAhead(JudgeAhead mode) { judgeAhead = mode; }

void UseChunks(Chunks chunks) { wideChunks = chunks == Chunks::Widest; }

void UsePlaceSearch(PlaceSearch search) { searchInLanes = search == PlaceSearch::Lanes; }

}  // namespace tip_stamping

StampingEnd RunTipStamping(RenderContext& ctx, const TBitmap& src, TBitmap& dst, const StampingRules& rules) {
  if (src.Empty()) return StampingEnd::Finished;
  return TipStamper(ctx, src, dst, rules).Run();
}

void DarkenAlongEdges(const TBitmap& src, const TBitmap& edges, TBitmap& dst, int intensity) {
  const int w = dst.Width();
  // Each pixel on its own: the rows go to all threads.
  ParallelRows(std::max(0, dst.Height() - 1), BandRows(w, 16), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const uint8_t* s = src.ScanLine(y);
      const uint8_t* e = edges.ScanLine(y);
      uint8_t* d = dst.ScanLine(y);
      for (int x = 0; x <= w - 2; ++x, s += 3, e += 3, d += 3) {
        int v = 0;
        for (int c = 0; c < 3; ++c) v += (std::abs(d[c] - s[c]) + 2 * (255 - e[c])) / 3;
        const int darken = v / 3 * intensity / 300;
        for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::clamp(d[c] - darken, 0, 255));
      }
    }
  });
}
