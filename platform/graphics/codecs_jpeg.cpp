// JPEG through libjpeg: errors and data-losing warnings end the decode with
// EInvalidGraphic; a cut-short file is never passed off as a picture.
#include <cstdio>  // jpeglib.h needs FILE
#include <algorithm>
#include <cstdlib>

#include <jerror.h>

#include "platform/core/errors.h"
#include "platform/graphics/codecs_jpeg_internal.h"

namespace codecs_detail {
namespace {

// Reads JPEG data into bitmaps and writes bitmaps as JPEG, turning libjpeg's fatal errors into
// exceptions. Each library sequence runs inside RunGuarded: JpegErrorExit stores the message and
// jumps back there, and the caller then throws with that text. DecodeJPEG reads the header, tries
// the banded decoder where it applies and otherwise reads the rows itself. EncodeJPEG checks its
// arguments and passes the work to the banded encoder, which comes back to EncodeJpegRows for the
// rows.
struct DecompressGuard {
  jpeg_decompress_struct* cinfo;
  ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

// Holds the address of the buffer pointer, not its value, because jpeg_mem_dest sets the pointer
// after the guard is made. Destroying the compressor does not release that memory, hence the
// separate free.
struct CompressGuard {
  jpeg_compress_struct* cinfo;
  unsigned char** buffer;
  ~CompressGuard() {
    jpeg_destroy_compress(cinfo);
    std::free(*buffer);
  }
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  // The cast from the library's error manager holds only while pub sits at the very start of
  // JpegErrors.
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// libjpeg only warns when the data runs out or is corrupt and then fills
// the rest with grey; those warnings mean lost pixels, so they end the read.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  // The listed warnings take the same way out as fatal errors; others are counted and decoding
  // goes on.
  switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE: JpegErrorExit(cinfo);
    default: ++cinfo->err->num_warnings;
  }
}

// Adobe files store CMYK inverted (0 = full ink), which is how nearly all
// CMYK JPEGs come; others store it plainly.
void CmykRowToBgr(const JSAMPLE* cmyk, uint8_t* bgr, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    // From here 255 means no ink, so each colour is a plain product with black: plain c = 0 and k
    // = 55 become 255 and 200, giving red 200.
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    bgr[0] = static_cast<uint8_t>((y * k + 127) / 255);
    bgr[1] = static_cast<uint8_t>((m * k + 127) / 255);
    bgr[2] = static_cast<uint8_t>((c * k + 127) / 255);
  }
}

}  // namespace

void InstallErrors(JpegErrors& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegEmitMessage;
  errors.message[0] = '\0';
}

TBitmap DecodeJPEG(const uint8_t* data, size_t size, const std::string& name, PictureInfo& info, int bands) {
  jpeg_decompress_struct cinfo{};
  JpegErrors errors;
  InstallErrors(errors);
  cinfo.err = &errors.pub;
  DecompressGuard guard{&cinfo};
  auto fail = [&] { return EPictureFile(name, EPictureFile::TKind::Unreadable, errors.message); };

  if (!RunGuarded(errors.jump, [&] {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
      }))
    throw fail();
  // Must come before the bitmap is made, as the header's figures decide how much memory it takes.
  CheckPictureSize(cinfo.image_width, cinfo.image_height, name);

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (!cmyk && cinfo.num_components != 1 && cinfo.num_components != 3)
    throw EPictureFile(name, EPictureFile::TKind::Unreadable,
                       "JPEG with " + std::to_string(cinfo.num_components) + " colour components is not supported");
  // libjpeg turns YCCK into CMYK but neither into RGB, so those files need CmykRowToBgr. The
  // choice has to be made between reading the header and starting the decompressor.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;

  if (cinfo.saw_JFIF_marker) {
    // Unit 1 is dots per inch, 2 dots per centimetre. With unit 0 the densities give just an
    // aspect ratio, so info is left alone.
    if (cinfo.density_unit == 1) {
      info.DpiX = cinfo.X_density;
      info.DpiY = cinfo.Y_density;
    } else if (cinfo.density_unit == 2) {
      info.DpiX = DpiFromPerCentimetre(cinfo.X_density);
      info.DpiY = DpiFromPerCentimetre(cinfo.Y_density);
    }
  }

  TBitmap bitmap(static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height));
  // Files with restart markers at row boundaries decode in bands on all
  // cores; should a band fail, the plain reader below gives the error.
  const int threads = bands > 0 ? bands : JpegBandsForThreads();
  // Bands are decoded straight to BGR, which rules out CMYK. They use decompressors of their own,
  // so when they fail this one still stands just after the header, and the loop below overwrites
  // whatever rows they left.
  if (!cmyk && threads > 1)
    if (const std::optional<JpegLayout> layout = ScanJpegLayout(data, size))
      if (DecodeJpegBands(data, *layout, threads, bitmap)) return bitmap;
  // Allocated outside the guarded call, since a longjmp out of it would skip the vector's
  // destructor.
  std::vector<JSAMPLE> cmykRow(cmyk ? static_cast<size_t>(cinfo.image_width) * 4 : 0);
  const bool inverted = cinfo.saw_Adobe_marker;
  if (!RunGuarded(errors.jump, [&] {
        jpeg_start_decompress(&cinfo);
        // libjpeg advances output_scanline by the rows it delivered, so a call that returns fewer
        // than asked is simply continued from there.
        while (cinfo.output_scanline < cinfo.output_height) {
          const int y = static_cast<int>(cinfo.output_scanline);
          if (cmyk) {
            JSAMPROW row = cmykRow.data();
            if (jpeg_read_scanlines(&cinfo, &row, 1) == 1)
              CmykRowToBgr(cmykRow.data(), bitmap.ScanLine(y), bitmap.Width(), inverted);
            continue;
          }
          // Several rows a call spare libjpeg a copy through its own buffer.
          JSAMPROW rows[16];
          // The last group is cut to the rows left: a height of 20 is read as 16 and then 4.
          const int n = std::min<int>(16, bitmap.Height() - y);
          for (int i = 0; i < n; ++i) rows[i] = bitmap.ScanLine(y + i);
          jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
        }
        jpeg_finish_decompress(&cinfo);
      }))
    throw fail();
  return bitmap;
}

}  // namespace codecs_detail

namespace codecs_detail {

std::vector<uint8_t> EncodeJpegRows(const TBitmap& bitmap, int first, int end, int quality, int dpi, bool restarts) {
  jpeg_compress_struct cinfo{};
  JpegErrors errors;
  InstallErrors(errors);
  cinfo.err = &errors.pub;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  CompressGuard guard{&cinfo, &buffer};
  const bool four = bitmap.PixelFormat() == pf32bit;
  if (!RunGuarded(errors.jump, [&] {
        jpeg_create_compress(&cinfo);
        jpeg_mem_dest(&cinfo, &buffer, &length);
        cinfo.image_width = static_cast<JDIMENSION>(bitmap.Width());
        // The header describes the band alone: rows 128 to 256 make a picture 128 high, and
        // next_scanline counts from 0 within it.
        cinfo.image_height = static_cast<JDIMENSION>(end - first);
        cinfo.input_components = four ? 4 : 3;
        cinfo.in_color_space = four ? JCS_EXT_BGRX : JCS_EXT_BGR;
        // Needs in_color_space set beforehand, and resets quality, restart and density settings,
        // so those must follow it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (restarts) cinfo.restart_in_rows = 1;
        if (dpi > 0) {
          cinfo.density_unit = 1;
          cinfo.X_density = cinfo.Y_density = static_cast<UINT16>(dpi);
        }
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
          JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(first + static_cast<int>(cinfo.next_scanline)));
          jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
      }))
    throw EInvalidGraphic(std::string("EncodeJPEG: ") + errors.message);
  // The bytes are copied out before the guard frees the buffer; length is valid once
  // jpeg_finish_compress has run.
  return std::vector<uint8_t>(buffer, buffer + length);
}

}  // namespace codecs_detail

std::vector<uint8_t> EncodeJPEG(const TBitmap& bitmap, int quality, int dpi) {
  using namespace codecs_detail;
  if (bitmap.Empty()) throw EInvalidGraphic("EncodeJPEG: the picture is empty");
  if (quality < 1 || quality > 100)
    throw ERangeError("EncodeJPEG: quality " + std::to_string(quality) + " is outside 1..100");
  // The density fields are 16 bits wide, and EncodeJpegRows narrows dpi to that without checking.
  // Zero is allowed and leaves the resolution unstated.
  if (dpi < 0 || dpi > 65535)
    throw ERangeError("EncodeJPEG: resolution " + std::to_string(dpi) + " dpi is out of range");
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION)
    throw EInvalidGraphic("EncodeJPEG: the picture is too large for JPEG");
  return EncodeJpegBands(bitmap, quality, dpi);
}
