// Draws the built-in pictures into a folder, or checks that the pictures
// in a folder are exactly what the drawing code makes.
//   make-artwork OUTDIR          writes every picture as PNG whose file is missing or differs
//   make-artwork --check DIR     compares the files' pictures, exit 1 on a difference
// Both compare decoded pixels (alpha included) where the bytes differ, so a
// change of the PNG encoder alone neither makes every file stale nor
// rewrites the committed ones.
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/graphics/codecs.h"
#include "tools/artwork/draw.h"
#include "tools/artwork/style_pictures.h"

namespace {

constexpr int CompressionLevel = 6;  // level 9 makes the files barely smaller and twice as slow

// Every picture with a file of its own: the built-in artwork by its id,
// then the visual styles' pictures by name, the window's pictures and the
// desktop icon at each size.
std::vector<NamedPicture> AllPictures() {
  std::vector<NamedPicture> list;
  for (Artwork id : DrawnArtworks()) list.push_back({ArtworkFileName(id), [id] { return DrawArtwork(id); }});
  for (NamedPicture& p : StylePictures()) list.push_back(std::move(p));
  for (WindowArt id : AllWindowArt()) list.push_back({WindowArtFileName(id), [id] { return DrawWindowArt(id); }});
  for (int size : AppIconSizes)
    list.push_back({"icon-" + std::to_string(size) + ".png", [size] { return DrawAppIcon(size); }});
  return list;
}

// Whether the file at `path` holds the picture `drawn` encodes: the same
// bytes, or other bytes of the same pixels. A file that cannot be read or
// decoded does not.
bool HoldsPicture(const std::string& path, const std::vector<uint8_t>& drawn, std::string& why) {
  try {
    const std::vector<uint8_t> stored = ReadWholeFile(path);
    if (stored == drawn) return true;
    const LoadOptions keepAlpha{.KeepAlpha = true};
    if (DecodePicture(stored.data(), stored.size(), path, nullptr, keepAlpha)
            .SamePixels(DecodePicture(drawn.data(), drawn.size(), path, nullptr, keepAlpha)))
      return true;
    why = "differs from what the drawing code makes (" + std::to_string(stored.size()) + " bytes stored, " +
          std::to_string(drawn.size()) + " drawn)";
  } catch (const std::exception& e) {
    why = e.what();
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (!(argc == 2 && argv[1][0] != '-') && !check) {
    std::fputs("usage: make-artwork OUTDIR | make-artwork --check DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  try {
    // The pictures are independent: draw them side by side.
    const std::vector<NamedPicture> ids = AllPictures();
    std::vector<std::future<std::vector<uint8_t>>> jobs;
    for (const NamedPicture& p : ids)
      jobs.push_back(std::async(std::launch::async, [&p] { return EncodePNG(p.Draw(), CompressionLevel); }));
    int differences = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::vector<uint8_t> bytes = jobs[i].get();
      const std::string path = dir + "/" + ids[i].FileName;
      std::string why;
      if (HoldsPicture(path, bytes, why)) continue;
      ++differences;
      if (check) {
        std::printf("%s: %s\n", path.c_str(), why.c_str());
        continue;
      }
      WriteFileAtomically(path, bytes);
      std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    }
    if (check) {
      std::printf("%zu pictures checked, %d differ\n", ids.size(), differences);
      return differences == 0 ? 0 : 1;
    }
    std::printf("%zu pictures drawn, %d written\n", ids.size(), differences);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-artwork: %s\n", e.what());
    return 1;
  }
}
