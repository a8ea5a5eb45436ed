#include "platform/graphics/bitmap.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"

static void CheckSize(int width, int height) {
  if (width < 0 || height < 0)
    throw EInvalidGraphic("TBitmap: invalid size " + std::to_string(width) + " x " + std::to_string(height));
}

namespace {

// Whole pictures: 2 MiB aligned so the system can back them with large pages.
constexpr size_t LargePage = size_t{2} << 20;
constexpr size_t LargeFrom = 4 * LargePage;

size_t InLargePages(size_t n) { return (n + LargePage - 1) / LargePage * LargePage; }

// Large copies and fills go over all cores in slices of a few large pages.
template <class Fn>
void InSlices(size_t bytes, Fn fn) {
  constexpr size_t Slice = 2 * LargePage;
  if (bytes == 0) return;  // an empty picture's store has no memory, not even a pointer to give
  if (bytes < LargeFrom) {
    fn(size_t{0}, bytes);
    return;
  }
  const size_t slices = (bytes + Slice - 1) / Slice;
  tbb::parallel_for(size_t{0}, slices, [&](size_t i) { fn(i * Slice, std::min(bytes, (i + 1) * Slice)); });
}

PixelStore AllocateWhite(size_t bytes) {
  try {
    PixelStore store(bytes);
    InSlices(bytes, [&](size_t from, size_t to) { std::memset(store.data() + from, 0xFF, to - from); });
    return store;
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

PixelStore CopyOf(const PixelStore& from) {
  PixelStore store(from.size());
  InSlices(from.size(), [&](size_t a, size_t b) { std::memcpy(store.data() + a, from.data() + a, b - a); });
  return store;
}

}  // namespace

uint8_t* AllocateInLargePages(size_t n) {
  const size_t rounded = InLargePages(n);
  void* p = std::aligned_alloc(LargePage, rounded);
  if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(p, rounded, MADV_HUGEPAGE);
#endif
  return static_cast<uint8_t*>(p);
}

namespace {

// Whole-picture blocks freed, kept for the next picture of their size:
// effect chains make and drop working copies and tables of a few sizes over
// and over, and a block fresh from the system costs the zeroing of every
// page on its first touch, as much as a pass over the picture. Blocks of
// every size asked for are kept, the least recently freed going back first,
// up to KeptPictureBytesAtMost in all: a request none fits hands back only
// as many as it takes for what is kept and the new block to stay within
// that, so a run that asks for one new size still finds its others, and a
// picture as large as the cap (or larger) is asked of the system with
// nothing kept.
class FreedBlocks {
 public:
  static FreedBlocks& Instance() {
    static FreedBlocks* blocks = new FreedBlocks;  // never destroyed: pictures may outlive static destruction
    return *blocks;
  }

  // A kept block of exactly `rounded` bytes, or null.
  uint8_t* Take(size_t rounded) {
    std::vector<uint8_t*> release;
    {
      std::lock_guard lock(mutex_);
      for (size_t i = blocks_.size(); i-- > 0;)  // the latest first: likeliest to be in cache
        if (blocks_[i].second == rounded) {
          uint8_t* p = blocks_[i].first;
          held_ -= rounded;
          blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
          return p;
        }
      while (!blocks_.empty() && held_ + rounded > KeptPictureBytesAtMost) release.push_back(DropOldest());
    }
    for (uint8_t* p : release) std::free(p);
    return nullptr;
  }

  void Keep(uint8_t* p, size_t rounded) {
    std::vector<uint8_t*> release;
    {
      std::lock_guard lock(mutex_);
      if (rounded > KeptPictureBytesAtMost) {
        release.push_back(p);
      } else {
        blocks_.emplace_back(p, rounded);
        held_ += rounded;
        while (held_ > KeptPictureBytesAtMost || blocks_.size() > MaxBlocks) release.push_back(DropOldest());
      }
    }
    for (uint8_t* q : release) std::free(q);
  }

  size_t Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }

 private:
  static constexpr size_t MaxBlocks = 16;
  uint8_t* DropOldest() {
    uint8_t* p = blocks_.front().first;
    held_ -= blocks_.front().second;
    blocks_.erase(blocks_.begin());
    return p;
  }
  std::mutex mutex_;
  std::vector<std::pair<uint8_t*, size_t>> blocks_;  // oldest first
  size_t held_ = 0;
};

// Pictures below whole-picture size (the preview's windows, tips, patches)
// freed, kept a while for the next of their size: the system hands blocks
// of this size out fresh from its own pages and takes them back when freed,
// so each new one pays a fault and the zeroing for every 4 KiB page, which
// costs more than the routines that fill them. Blocks are kept up to a small
// total; the oldest go back first.
constexpr size_t MidFrom = size_t{64} << 10;
size_t InMidGranules(size_t n) { return (n + MidFrom - 1) / MidFrom * MidFrom; }

class FreedMidBlocks {
 public:
  static FreedMidBlocks& Instance() {
    static FreedMidBlocks* blocks = new FreedMidBlocks;  // never destroyed, as FreedBlocks
    return *blocks;
  }

  uint8_t* Take(size_t rounded) {
    std::lock_guard lock(mutex_);
    for (size_t i = blocks_.size(); i-- > 0;)
      if (blocks_[i].second == rounded) {
        uint8_t* p = blocks_[i].first;
        held_ -= rounded;
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
      }
    return nullptr;
  }

  void Keep(uint8_t* p, size_t rounded) {
    std::vector<uint8_t*> release;
    {
      std::lock_guard lock(mutex_);
      blocks_.emplace_back(p, rounded);
      held_ += rounded;
      while (blocks_.size() > MaxBlocks || held_ > MaxHeld) {
        release.push_back(blocks_.front().first);
        held_ -= blocks_.front().second;
        blocks_.erase(blocks_.begin());
      }
    }
    for (uint8_t* q : release) ::operator delete(q);
  }

 private:
  static constexpr size_t MaxBlocks = 48;
  static constexpr size_t MaxHeld = size_t{96} << 20;
  std::mutex mutex_;
  std::vector<std::pair<uint8_t*, size_t>> blocks_;
  size_t held_ = 0;
};

}  // namespace

size_t KeptPictureBytes() { return FreedBlocks::Instance().Held(); }

template <>
uint8_t* PixelAllocator<uint8_t>::allocate(size_t n) {
  if (n >= LargeFrom) {
    if (uint8_t* kept = FreedBlocks::Instance().Take(InLargePages(n))) return kept;
    return AllocateInLargePages(n);
  }
  if (n >= MidFrom) {
    const size_t rounded = InMidGranules(n);
    if (uint8_t* kept = FreedMidBlocks::Instance().Take(rounded)) return kept;
    return static_cast<uint8_t*>(::operator new(rounded));
  }
  return static_cast<uint8_t*>(::operator new(n));
}

template <>
void PixelAllocator<uint8_t>::deallocate(uint8_t* p, size_t n) {
  if (n >= LargeFrom)
    FreedBlocks::Instance().Keep(p, InLargePages(n));
  else if (n >= MidFrom)
    FreedMidBlocks::Instance().Keep(p, InMidGranules(n));
  else
    ::operator delete(p);
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) : format_(format) {
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  data_ = AllocateWhite(RowBytes() * static_cast<size_t>(height));
}

TBitmap TBitmap::Uncleared(int width, int height, TPixelFormat format) {
  return TBitmap(width, height, format, UnclearedTag{});
}

TBitmap::TBitmap(int width, int height, TPixelFormat format, UnclearedTag) : format_(format) {
  CheckSize(width, height);
  width_ = width;
  height_ = height;
  try {
    data_ = PixelStore(RowBytes() * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }
}

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      alpha_(other.alpha_),
      data_(CopyOf(other.data_)) {}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      alpha_(other.alpha_),
      data_(std::move(other.data_)),
      canvas_(std::move(other.canvas_)) {
  if (canvas_) canvas_->Rebind(*this);
  other.width_ = other.height_ = 0;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  alpha_ = other.alpha_;
  data_ = std::move(other.data_);
  // Keep our own canvas (and its pen, brush, font); the other's goes with it.
  other.width_ = other.height_ = 0;
  other.data_.clear();
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  CheckSize(width, height);
  if (width == width_ && height == height_) return;
  const int bpp = BytesPerPixel();
  PixelStore fresh = AllocateWhite(static_cast<size_t>(width) * bpp * static_cast<size_t>(height));
  const size_t keep = static_cast<size_t>(std::min(width, width_)) * bpp;
  const int rows = keep > 0 ? std::min(height, height_) : 0;
  for (int y = 0; y < rows; ++y)
    std::memcpy(fresh.data() + static_cast<size_t>(y) * width * bpp, data_.data() + y * RowBytes(), keep);
  width_ = width;
  height_ = height;
  data_ = std::move(fresh);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_) return;
  const size_t n = static_cast<size_t>(width_) * height_;
  PixelStore fresh = AllocateWhite(n * (format == pf32bit ? 4 : 3));
  if (format == pf32bit) {
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(&fresh[i * 4], &data_[i * 3], 3);
      fresh[i * 4 + 3] = 255;
    }
  } else {
    for (size_t i = 0; i < n; ++i) std::memcpy(&fresh[i * 3], &data_[i * 4], 3);
    alpha_ = afIgnored;
  }
  format_ = format;
  data_ = std::move(fresh);
}

uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= height_) throw ERangeError("Scan line index out of range: " + std::to_string(y));
  return data_.data() + static_cast<size_t>(y) * RowBytes();
}

const uint8_t* TBitmap::ScanLine(int y) const {
  if (y < 0 || y >= height_) throw ERangeError("Scan line index out of range: " + std::to_string(y));
  return data_.data() + static_cast<size_t>(y) * RowBytes();
}

void TBitmap::Assign(const TBitmap& other) {
  if (this == &other) return;
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  alpha_ = other.alpha_;
  if (data_.size() == other.data_.size())
    InSlices(data_.size(), [&](size_t a, size_t b) { std::memcpy(data_.data() + a, other.data_.data() + a, b - a); });
  else
    data_ = CopyOf(other.data_);
}

void TBitmap::Fill(TColor color) {
  const uint8_t b = static_cast<uint8_t>(GetBValue(color)), g = static_cast<uint8_t>(GetGValue(color)),
                r = static_cast<uint8_t>(GetRValue(color));
  const int bpp = BytesPerPixel();
  // Slices of whole pixels.
  const size_t pixels = static_cast<size_t>(width_) * height_;
  InSlices(pixels, [&](size_t from, size_t to) {
    uint8_t* p = data_.data() + from * bpp;
    for (size_t i = from; i < to; ++i, p += bpp) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
      if (bpp == 4) p[3] = 255;
    }
  });
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(*this);
  return *canvas_;
}

bool TBitmap::SamePixels(const TBitmap& other) const {
  return width_ == other.width_ && height_ == other.height_ && format_ == other.format_ && data_ == other.data_;
}
