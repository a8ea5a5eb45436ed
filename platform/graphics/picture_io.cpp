/*
 * Splits paths at their last slash and dot, and checks a downloaded body's leading bytes before it
 * reaches the decoder.
 */
#include "platform/graphics/picture_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/errors.h"
#include "platform/graphics/codecs.h"

std::string LowerExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  // Taking unsigned char matters, as tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The root keeps its slash, so "/a" gives "/" while "b/a" gives "b".
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

TBitmap DownloadedPicture(const std::vector<uint8_t>& body, const std::string& url) {
  // The size test comes first, so short or empty bodies simply fail to match.
  auto at = [&](size_t i, char c) { return body.size() > i && body[i] == static_cast<uint8_t>(c); };
  const bool known = (at(0, 'B') && at(1, 'M')) || (at(0, 'G') && at(1, 'I') && at(2, 'F')) ||
                     (at(1, 'P') && at(2, 'N') && at(3, 'G')) ||
                     (body.size() > 1 && body[0] == 0xFF && body[1] == 0xD8);
  if (!known) throw EInvalidGraphic("Unrecognized file format!");
  return DecodePicture(body.data(), body.size(), url);
}
