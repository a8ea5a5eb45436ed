/*
 * Reads and rewrites the density fields behind a JFIF identifier in raw bytes. Reading and
 * stamping both locate them through FindJfifIdentifier, so they agree on the place. The file
 * functions wrap the in-memory ones: reading loads just the head, while stamping loads the whole
 * file and writes it back only if the stamp went in.
 */
#include "platform/graphics/jfif.h"

#include <algorithm>
#include <cstring>

#include "platform/core/arith.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

namespace {

constexpr size_t kSearched = 50;
// From the identifier's start to the end of the Y density.
constexpr size_t kFieldsEnd = 12;
constexpr int kDefaultDpi = 300, kMinDpi = 72, kMaxDpi = 2400;

int BigEndian16(const uint8_t* p) { return p[0] << 8 | p[1]; }

}  // namespace

std::optional<size_t> FindJfifIdentifier(const uint8_t* data, size_t size) {
  static const uint8_t kId[5] = {'J', 'F', 'I', 'F', 0};
  const size_t end = std::min(size, kSearched);
  // Adding on the left keeps the unsigned arithmetic from wrapping when the data is shorter than
  // five bytes.
  for (size_t k = 0; k + 5 <= end; ++k)
    if (std::memcmp(data + k, kId, 5) == 0) {
      // The first place counts; its density fields must lie in the data.
      if (k + kFieldsEnd > size) return std::nullopt;
      return k;
    }
  return std::nullopt;
}

std::optional<JfifDensity> ReadJfifDensity(const uint8_t* data, size_t size) {
  const std::optional<size_t> k = FindJfifIdentifier(data, size);
  if (!k) return std::nullopt;
  // Five identifier bytes and two version bytes come first, which puts the units at 7, X at 8 and
  // Y at 10.
  return JfifDensity{data[*k + 7], BigEndian16(data + *k + 8), BigEndian16(data + *k + 10)};
}

bool StampJfifDensity(std::vector<uint8_t>& bytes, int dpi) {
  if (dpi < 0 || dpi > 65535)
    throw ERangeError("StampJfifDensity: resolution " + std::to_string(dpi) + " is out of range");
  const std::optional<size_t> k = FindJfifIdentifier(bytes.data(), bytes.size());
  if (!k) return false;
  uint8_t* p = bytes.data() + *k;
  p[7] = 1;
  // High byte first: 300 is stored as 1 and 44.
  p[8] = p[10] = static_cast<uint8_t>(dpi >> 8);
  p[9] = p[11] = static_cast<uint8_t>(dpi & 0xFF);
  return true;
}

int JpegResolutionDpi(const uint8_t* data, size_t size) {
  const std::optional<JfifDensity> density = ReadJfifDensity(data, size);
  if (!density) return kDefaultDpi;
  int x = density->X;
  // 118 dots per centimetre make 299.72, so 300 dpi.
  if (density->Units == 2) x = static_cast<int>(Round(x * 2.54L));
  if (x < kMinDpi) x = kDefaultDpi;
  return std::min(x, kMaxDpi);
}

int ReadJpegResolution(const std::string& fileName) {
  // A match starts at byte 45 at the latest and its fields end by 57, within these 62 bytes.
  const std::vector<uint8_t> head = ReadFileStart(fileName, kSearched + kFieldsEnd);
  return JpegResolutionDpi(head.data(), head.size());
}

void WriteJpegResolution(const std::string& fileName, int dpi) {
  std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  if (StampJfifDensity(bytes, dpi)) WriteFileAtomically(fileName, bytes);
}
