#pragma once
// The resolution stamp of JPEG files: the density fields of the JFIF
// header, found by searching the file's first 50 bytes for "JFIF\0" rather
// than by parsing its segments. Only the five bytes after the version are
// read or written; a file without the identifier there (one that begins
// with an Exif block, one that is not JPEG, one too short) is left alone.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct JfifDensity {
  int Units = 0;  // 0 aspect ratio only, 1 dots per inch, 2 dots per centimetre
  int X = 0;
  int Y = 0;
};

// Where "JFIF\0" first starts within the first 50 bytes, when the density
// fields after it lie within the data.
std::optional<size_t> FindJfifIdentifier(const uint8_t* data, size_t size);
std::optional<JfifDensity> ReadJfifDensity(const uint8_t* data, size_t size);
// Units 1 and `dpi` (0..65535) as X and Y density; false when the bytes
// hold no JFIF identifier, and then nothing changes.
bool StampJfifDensity(std::vector<uint8_t>& bytes, int dpi);

// The resolution the program takes from a JPEG file: 300 without a JFIF
// density, 300 for an X density below 72, at most 2400. A density in dots
// per centimetre is turned into dots per inch first.
int JpegResolutionDpi(const uint8_t* data, size_t size);
// The same for a file; reads only its first bytes. Throws EInOutError when
// the file cannot be opened, ENotAFile for a name that is no regular file.
int ReadJpegResolution(const std::string& fileName);
// Stamps `dpi` into the file, through a temporary file renamed over it so
// a failure never leaves half a file; a file without the identifier is not
// touched. Throws EInOutError.
void WriteJpegResolution(const std::string& fileName, int dpi);
