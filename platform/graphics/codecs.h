#pragma once
// Picture files in and out. Readers tell the format from the first bytes,
// not the name; everything loads as pf24bit unless the caller asks to keep
// alpha. Damaged, unknown or oversized files raise EInvalidGraphic with a
// message naming the file and the reason, before any large allocation.
// Writers go through a temporary file in the target's folder renamed over
// the target, so a failed write never leaves half a file.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

// Row and column limits of every picture the program takes in.
constexpr int MaxPictureRows = 15001;
constexpr int MaxPictureColumns = 32768;

enum class PictureFormat { Unknown, Jpeg, Png, Bmp, Gif };

struct PictureInfo {
  PictureFormat Format = PictureFormat::Unknown;
  // Resolution stored in the file (JPEG JFIF density, PNG pHYs, BMP header)
  // in dots per inch; 0 when the file states none.
  int DpiX = 0;
  int DpiY = 0;
};

struct LoadOptions {
  // PNG with an alpha channel loads as pf32bit with afDefined.
  bool KeepAlpha = false;
};

PictureFormat DetectPictureFormat(const uint8_t* data, size_t size);

// `name` is used in error messages.
TBitmap DecodePicture(const uint8_t* data, size_t size, const std::string& name, PictureInfo* info = nullptr,
                      LoadOptions options = {});
TBitmap LoadPicture(const std::string& path, PictureInfo* info = nullptr, LoadOptions options = {});

// Baseline JPEG; dpi > 0 stamps the JFIF density in dots per inch.
std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, int quality = 95, int dpi = 0);
// RGB with an opaque alpha channel (RGBA when the bitmap is pf32bit with
// afDefined), 8 bits per channel.
std::vector<uint8_t> EncodePNG(const TBitmap& bitmap, int compressionLevel = 3);
// 24-bit, bottom-up.
std::vector<uint8_t> EncodeBMP(const TBitmap& bitmap, int dpi = 0);

void SaveJPEG(const TBitmap& bitmap, const std::string& path, int quality = 95, int dpi = 0);
void SavePNG(const TBitmap& bitmap, const std::string& path, int compressionLevel = 3);
void SaveBMP(const TBitmap& bitmap, const std::string& path, int dpi = 0);

// Writes through a temporary file renamed over `path` (over the file a
// symbolic link leads to, the link staying); throws EInOutError, and
// ENotAFile for a loop of links.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// A file beyond `maxBytes` raises EFileTooLarge before anything is read.
// Readers take regular files only: anything else (a named pipe, a folder, a
// device) raises ENotAFile before it can block or be read.
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);
// The file's first `count` bytes, or all of a shorter file.
std::vector<uint8_t> ReadFileStart(const std::string& path, size_t count);
