/*
 * Feeds raw bytes to the program's readers and lets only their own refusals pass unnoticed. Each
 * entry turns the bytes into what its reader takes, calls it and drops the result, as only an
 * escaping error or a crash counts. FuzzEntries pairs the entries with their names.
 */
#include "tests/fuzz/entries.h"

#include "platform/graphics/picture_io.h"
#include "app/settings.h"
#include "automation/script_file.h"
#include "panel/parameter_file.h"
#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/codecs_internal.h"

namespace {

// Swallows Exception alone; a standard library exception or another type still escapes to the
// caller.
template <class Fn>
void Refusable(Fn fn) {
  try {
    fn();
  } catch (const Exception&) {
    // A clear refusal is what bad input should get.
  }
}

// The explicit length keeps zero bytes inside the text.
std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Each decode has its own Refusable, so a refusal by one does not keep the next from running on
// the same bytes.
void Picture(const uint8_t* data, size_t size) {
  Refusable([&] { DecodePicture(data, size, "fuzz"); });
  Refusable([&] { DecodePicture(data, size, "fuzz", nullptr, LoadOptions{.KeepAlpha = true}); });
  // The reference row readers, which the usual files do not reach.
  PictureInfo info;
  if (DetectPictureFormat(data, size) == PictureFormat::Png)
    Refusable([&] { codecs_detail::DecodePNG(data, size, "fuzz", info, {}, codecs_detail::PngRowReader::Libpng); });
  if (DetectPictureFormat(data, size) == PictureFormat::Jpeg)
    Refusable([&] { codecs_detail::DecodeJPEG(data, size, "fuzz", info, 1); });
}

void ParameterFile(const uint8_t* data, size_t size) {
  Refusable([&] { ParseParameterFile(Text(data, size), "fuzz.amk"); });
}

void ScriptFile(const uint8_t* data, size_t size) {
  Refusable([&] { ParseScriptFile(Text(data, size), "fuzz.ams"); });
}

// Not wrapped in Refusable: settings are expected to parse from any bytes, so even an Exception
// counts as a failure here.
void SettingsFile(const uint8_t* data, size_t size) { ParseSettings(Text(data, size), Settings{}); }

void DownloadAnswer(const uint8_t* data, size_t size) {
  Refusable([&] { DownloadedPicture(std::vector<uint8_t>(data, data + size), "http://fuzz.test/picture"); });
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep
// pointers to its entries.
const std::vector<FuzzEntry>& FuzzEntries() {
  static const std::vector<FuzzEntry> entries = {
      {"picture", Picture},       {"parameter_file", ParameterFile},   {"script_file", ScriptFile},
      {"settings", SettingsFile}, {"download_answer", DownloadAnswer},
  };
  return entries;
}
