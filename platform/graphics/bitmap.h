#pragma once
// A picture in memory. pf24bit rows hold B,G,R triples; pf32bit rows hold
// B,G,R,A. Rows are top-down and tightly packed. New bitmaps and the areas a
// resize adds are white (and opaque): blank canvases and padded copies rely
// on it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/color.h"

enum TPixelFormat { pf24bit, pf32bit };
enum TAlphaFormat { afIgnored, afDefined };

class TCanvas;

// Pixel memory: not cleared when made (every constructor fills or copies
// it), and for whole pictures in large pages on Linux where the system gives
// them, so a new picture costs a few page faults instead of thousands. Whole
// pictures freed are kept for the next one of the same size, up to
// KeptPictureBytesAtMost in all (see bitmap.cpp).
template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t n);
  template <class U>
  void construct(U*) {}  // left as it is: the bitmap writes every byte
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  bool operator==(const PixelAllocator&) const { return true; }
};
// Defined in bitmap.cpp; declared before any use, as the language asks.
template <>
uint8_t* PixelAllocator<uint8_t>::allocate(size_t n);
template <>
void PixelAllocator<uint8_t>::deallocate(uint8_t* p, size_t n);
using PixelStore = std::vector<uint8_t, PixelAllocator<uint8_t>>;

// `n` bytes (n > 0), not cleared, 2 MiB aligned and on Linux backed by
// large pages where the system gives them; freed with std::free. Throws
// std::bad_alloc.
uint8_t* AllocateInLargePages(size_t n);

// The most memory of freed whole pictures kept for the next ones, and what is
// kept now.
inline constexpr size_t KeptPictureBytesAtMost = size_t{512} << 20;
size_t KeptPictureBytes();

class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  // For routines that write every byte themselves: the pixels are whatever
  // the memory held, which saves a whole pass over a large picture.
  static TBitmap Uncleared(int width, int height, TPixelFormat format = pf24bit);
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(const TBitmap& other);
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // Keeps the overlapping top-left content; added areas are white.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, height_); }
  void SetHeight(int height) { SetSize(width_, height); }

  TPixelFormat PixelFormat() const { return format_; }
  // Converts in place; 24 -> 32 makes every pixel opaque.
  void SetPixelFormat(TPixelFormat format);
  TAlphaFormat AlphaFormat() const { return alpha_; }
  void SetAlphaFormat(TAlphaFormat alpha) { alpha_ = alpha; }
  int BytesPerPixel() const { return format_ == pf32bit ? 4 : 3; }
  size_t RowBytes() const { return static_cast<size_t>(width_) * BytesPerPixel(); }

  // Row y; throws ERangeError outside 0..Height-1.
  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  uint8_t* Bits() { return data_.data(); }
  const uint8_t* Bits() const { return data_.data(); }

  // Deep copy of size, format and pixels; the canvas keeps its pen, brush, font.
  void Assign(const TBitmap& other);
  // Every pixel to one colour (alpha opaque on pf32bit).
  void Fill(TColor color);

  TCanvas& Canvas();

  bool SamePixels(const TBitmap& other) const;

 private:
  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = pf24bit;
  TAlphaFormat alpha_ = afIgnored;
  PixelStore data_;
  std::unique_ptr<TCanvas> canvas_;

  struct UnclearedTag {};
  TBitmap(int width, int height, TPixelFormat format, UnclearedTag);
};
