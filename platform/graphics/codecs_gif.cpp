// GIF through giflib: the first frame on its logical screen; transparent
// pixels and the screen outside the frame are white.
#include <gif_lib.h>

#include <cstring>

#include "platform/core/errors.h"
#include "platform/graphics/codecs_internal.h"

namespace codecs_detail {
namespace {

// Decodes a GIF held in memory into a bitmap. giflib pulls its bytes through ReadGif, which
// advances the position in a GifSource that must outlive the giflib handle. DecodeGIF walks the
// records in file order, noting the transparent index from extensions, until the first image
// descriptor; it then paints that frame and returns, leaving later frames unread.
struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadGif(GifFileType* gif, GifByteType* dest, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  // Near the end fewer bytes than asked are copied; the short count is how giflib learns that the
  // data ran out. The subtraction cannot wrap, as pos never passes size.
  const size_t n = std::min(static_cast<size_t>(length), src->size - src->pos);
  std::memcpy(dest, src->data + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

std::string GifReason(int code) {
  if (code == D_GIF_ERR_READ_FAILED) return "the GIF file is cut short";
  const char* text = GifErrorString(code);
  return text ? text : "damaged GIF data";
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

}  // namespace

TBitmap DecodeGIF(const uint8_t* data, size_t size, const std::string& name, PictureInfo&) {
  GifSource source{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, ReadGif, &error);
  if (!gif) throw EPictureFile(name, EPictureFile::TKind::Unreadable, GifReason(error));
  GifCloser closer{gif};
  // The exception is built before unwinding runs GifCloser, so gif->Error is still readable.
  auto fail = [&] { return EPictureFile(name, EPictureFile::TKind::Unreadable, GifReason(gif->Error)); };
  // Turns down an oversized screen before any record is read. A screen of 0 passes here, since the
  // frame may still enlarge it.
  if (gif->SWidth > MaxPictureColumns || gif->SHeight > MaxPictureRows)
    CheckPictureSize(gif->SWidth, gif->SHeight, name);

  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) throw fail();
    if (type == TERMINATE_RECORD_TYPE)
      throw EPictureFile(name, EPictureFile::TKind::Unreadable, "the GIF file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) throw fail();
      // Graphic control: flags, delay (2 bytes), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
      // The remaining sub-blocks must be drained to the null block before the next record type can
      // be read.
      while (block)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) throw fail();
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif) == GIF_ERROR) throw fail();
    const GifImageDesc& frame = gif->Image;
    // The screen, grown to hold the frame where a file understates it.
    const int64_t right = static_cast<int64_t>(frame.Left) + frame.Width;
    const int64_t bottom = static_cast<int64_t>(frame.Top) + frame.Height;
    // A 10-wide screen with a frame at Left 8, Width 5 gives w = 13, so readRow stays inside the
    // bitmap.
    const int64_t w = std::max<int64_t>(gif->SWidth, right), h = std::max<int64_t>(gif->SHeight, bottom);
    CheckPictureSize(w, h, name);
    if (frame.Width <= 0 || frame.Height <= 0)
      throw EPictureFile(name, EPictureFile::TKind::Unreadable, "the GIF picture is empty");
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map || !map->Colors)
      throw EPictureFile(name, EPictureFile::TKind::Unreadable, "the GIF file has no colour table");

    TBitmap bitmap(static_cast<int>(w), static_cast<int>(h));
    std::vector<GifPixelType> line(frame.Width);
    auto readRow = [&](int row) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) throw fail();
      uint8_t* dst = bitmap.ScanLine(frame.Top + row) + 3 * frame.Left;
      for (int x = 0; x < frame.Width; ++x, dst += 3) {
        const int index = line[x];
        // Tested before the table's range, so a transparent index beyond the table still leaves
        // the background. With transparent at -1 nothing matches.
        if (index == transparent) continue;
        if (index >= map->ColorCount) {
          dst[0] = dst[1] = dst[2] = 0;
          continue;
        }
        const GifColorType& c = map->Colors[index];
        dst[0] = c.Blue, dst[1] = c.Green, dst[2] = c.Red;
      }
    };
    if (frame.Interlace) {
      // Interlaced rows arrive in four passes: a 10-row frame comes as 0, 8, then 4, then 2, 6,
      // then 1, 3, 5, 7, 9.
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < frame.Height; row += step[pass]) readRow(row);
    } else {
      for (int row = 0; row < frame.Height; ++row) readRow(row);
    }
    return bitmap;
  }
}

}  // namespace codecs_detail
