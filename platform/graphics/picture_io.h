#pragma once
// Helpers of the picture commands that need no window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

// The extension with its dot, lower-cased ("" when there is none).
std::string LowerExtension(const std::string& path);
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
// A downloaded body as a picture: BMP, GIF, PNG or JPEG told apart by its
// first bytes; anything else (an HTML page) raises EInvalidGraphic
// "Unrecognized file format!".
TBitmap DownloadedPicture(const std::vector<uint8_t>& body, const std::string& url);
