#pragma once
// The JPEG reader's and writer's shared pieces (codecs_jpeg*.cpp only).
#include <cstdio>  // jpeglib.h needs FILE
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Errors and the warnings that mean lost pixels jump to `jump`.
void InstallErrors(JpegErrors& errors);

// Where the parts of a sequential JPEG with one scan of all its components
// and restart markers lie.
struct JpegLayout {
  int width = 0, height = 0;
  size_t heightField = 0;        // offset of the frame header's row count
  size_t scanData = 0;           // the first byte after the scan header
  std::vector<size_t> restarts;  // offsets of the restart markers, in order
  size_t end = 0;                // offset of the end marker
  int restartInterval = 0;       // blocks of the scan between markers
  int mcuWidth = 0, mcuHeight = 0;
  bool verticalContext = false;  // colour rows upsampled from the rows beside them
};

// The layout of a baseline or extended sequential Huffman JPEG with one
// interleaved scan and restart markers; nothing for anything else
// (progressive, arithmetic, several scans, no restarts, damaged), which the
// plain reader handles.
std::optional<JpegLayout> ScanJpegLayout(const uint8_t* data, size_t size);

// How many bands the threads of the process take.
int JpegBandsForThreads();

// Decodes the file into `bitmap` (its size, pf24bit) in `bands` bands run
// on all threads, each from the restart marker a row of blocks above it so
// the colour rows at its edges come out as in one pass. False when the
// layout has too few rows or far-apart markers, or a band fails.
bool DecodeJpegBands(const uint8_t* data, const JpegLayout& layout, int bands, TBitmap& bitmap);

// The whole picture as EncodeJpegRows(bitmap, 0, height, ..., true) gives
// it, byte for byte: bands of eight rows of blocks encoded on all threads
// and joined at restart markers.
std::vector<uint8_t> EncodeJpegBands(const TBitmap& bitmap, int quality, int dpi);

}  // namespace codecs_detail
