// Text through FreeType, with fonts found by fontconfig, shaped by HarfBuzz
// (joining, ligatures, kerning, marks) after FriBidi has put a line of mixed
// directions in display order. The library, the faces, the name look-ups and
// the rendered glyphs are kept for the life of the process, so a caption
// costs little more than its shaping and blending.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/canvas_raster.h"
#include "platform/graphics/text_direction.h"

using namespace canvas_raster;

namespace {

constexpr const char* kFallbackFamily = "DejaVu Sans";

struct Face {
  FT_Face face = nullptr;
  mutable hb_font_t* shaper = nullptr;  // made on first use, scaled to each call's size
  bool embolden = false;                // the family has no bold face: thicken the outlines
  bool slant = false;                   // no italic face: shear by `shear`
  FcMatrix shear{1, 0, 0, 1};
};

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;
};

struct GlyphKey {
  const Face* face;
  int pixels, orientation;
  FT_UInt index;
  bool operator<(const GlyphKey& o) const {
    return std::tie(face, pixels, orientation, index) < std::tie(o.face, o.pixels, o.orientation, o.index);
  }
};

// Unrotated glyph metrics: the advance in whole pixels, as the system's
// text layout uses.
struct AdvanceKey {
  const Face* face;
  int pixels;
  FT_UInt index;
  bool operator<(const AdvanceKey& o) const {
    return std::tie(face, pixels, index) < std::tie(o.face, o.pixels, o.index);
  }
};

class TextEngine {
 public:
  static TextEngine& Get() {
    static TextEngine engine;
    return engine;
  }
  std::mutex lock;

  const Face& Resolve(const TFont& font) {
    const bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
    const std::string name = font.Name.empty() ? kFallbackFamily : font.Name;
    const auto key = std::make_tuple(name, bold, italic);
    auto it = resolved_.find(key);
    if (it != resolved_.end()) return *it->second;
    Face* face = Match(name, bold, italic, false);
    if (!face) face = Match(kFallbackFamily, bold, italic, true);
    if (!face) throw EInvalidGraphic("TCanvas.TextOut: no font found for \"" + name + "\"");
    resolved_[key] = face;
    return *face;
  }

  // A face that has `cp` when the font's own has not (Chinese, Japanese,
  // Korean, Arabic in a Latin family): fontconfig's best family for the
  // character; null when no installed font has it.
  const Face* ForCharacter(char32_t cp, bool bold, bool italic) {
    const auto key = std::make_tuple(cp, bold, italic);
    if (auto it = byCharacter_.find(key); it != byCharacter_.end()) return it->second;
    const Face* found = nullptr;
    if (library_) {
      FcPattern* pattern = FcPatternCreate();
      FcCharSet* set = FcCharSetCreate();
      FcCharSetAddChar(set, cp);
      FcPatternAddCharSet(pattern, FC_CHARSET, set);
      FcCharSetDestroy(set);
      FcPattern* match = BestMatch(pattern, bold, italic);
      FcChar8* family = nullptr;
      if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch) {
        const Face* face = Match(reinterpret_cast<const char*>(family), bold, italic, true);
        if (face && FT_Get_Char_Index(face->face, cp) != 0) found = face;
      }
      if (match) FcPatternDestroy(match);
    }
    if (byCharacter_.size() > kMaxEntries) byCharacter_.clear();
    byCharacter_[key] = found;
    return found;
  }

  // Sets the face's size for `font`; returns the em size in pixels.
  int SetSize(const Face& f, const TFont& font) {
    int pixels = font.PixelHeight();
    if (pixels <= 0) pixels = TFont().PixelHeight();
    // A positive Height is the cell height (ascender + descender).
    if (font.Height > 0 && f.face->units_per_EM > 0 && f.face->ascender - f.face->descender > 0) {
      pixels = static_cast<int>(std::lround(static_cast<double>(font.Height) * f.face->units_per_EM /
                                            (f.face->ascender - f.face->descender)));
      pixels = std::max(pixels, 1);
    }
    if (pixels != size_[&f]) {
      if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixels)) != 0)
        throw EInvalidGraphic("TCanvas.TextOut: the font cannot be scaled to " + std::to_string(pixels) + " pixels");
      size_[&f] = pixels;
    }
    return pixels;
  }

  int Advance(const Face& f, int pixels, FT_UInt index) {
    const AdvanceKey key{&f, pixels, index};
    auto it = advances_.find(key);
    if (it != advances_.end()) return it->second;
    FT_Set_Transform(f.face, nullptr, nullptr);
    int advance = 0;
    if (FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT) == 0) {
      if (f.embolden) FT_GlyphSlot_Embolden(f.face->glyph);
      advance = static_cast<int>((f.face->glyph->metrics.horiAdvance + 32) >> 6);
    }
    if (advances_.size() > kMaxEntries) advances_.clear();
    advances_[key] = advance;
    return advance;
  }

  const Glyph& Render(const Face& f, int pixels, int orientation, FT_UInt index) {
    const GlyphKey key{&f, pixels, orientation, index};
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    if (glyphs_.size() > kMaxEntries) glyphs_.clear();
    Glyph& g = glyphs_[key];
    // Rotation counter-clockwise on screen, after the synthetic slant.
    const double a = orientation * std::numbers::pi / 1800.0;
    const double c = orientation % 3600 == 0 ? 1 : std::cos(a), s = orientation % 3600 == 0 ? 0 : std::sin(a);
    const FcMatrix& k = f.slant ? f.shear : FcMatrix{1, 0, 0, 1};
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); };
    FT_Matrix m;
    m.xx = fixed(c * k.xx - s * k.yx);
    m.xy = fixed(c * k.xy - s * k.yy);
    m.yx = fixed(s * k.xx + c * k.yx);
    m.yy = fixed(s * k.xy + c * k.yy);
    FT_Set_Transform(f.face, &m, nullptr);
    const FT_Int32 flags = orientation % 3600 == 0 ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(f.face, index, flags) != 0) return g;
    FT_GlyphSlot slot = f.face->glyph;
    if (f.embolden) FT_GlyphSlot_Embolden(slot);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.rows = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      uint8_t* dst = g.coverage.data() + static_cast<size_t>(y) * g.width;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        for (int x = 0; x < g.width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
      } else {
        std::memcpy(dst, src, static_cast<size_t>(g.width));
      }
    }
    return g;
  }

  // One shaped glyph: the face's glyph index, and in 26.6 pixels its
  // advance and its offset from the pen (y up).
  struct Shaped {
    FT_UInt index;
    int64_t advance, dx, dy;
  };

  // Shapes text[start, start + count) in one face, direction and script; the
  // rest of the line is context, so letters join across a change of font.
  // The glyphs come in display order. A glyph's advance is the whole-pixel
  // one the face gives unshaped plus what the shaping adds (kerning, a mark
  // set on its base), so text the shaping leaves alone lies as before.
  void Shape(const Face& f, int pixels, const std::vector<uint32_t>& text, size_t start, size_t count, bool rtl,
             hb_script_t script, std::vector<Shaped>& out) {
    if (!f.shaper) {
      hb_face_t* face = hb_ft_face_create_referenced(f.face);
      f.shaper = hb_font_create(face);
      hb_face_destroy(face);
    }
    hb_font_t* font = f.shaper;
    const int scale = pixels * 64;
    int x = 0, y = 0;
    hb_font_get_scale(font, &x, &y);
    if (x != scale || y != scale) {
      hb_font_set_scale(font, scale, scale);
      hb_font_set_ppem(font, static_cast<unsigned>(pixels), static_cast<unsigned>(pixels));
    }
    if (!buffer_) buffer_ = hb_buffer_create();
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_codepoints(buffer_, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                             static_cast<int>(count));
    hb_buffer_set_direction(buffer_, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer_, script);
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(font, buffer_, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &n);
    for (unsigned i = 0; i < n; ++i) {
      const FT_UInt index = info[i].codepoint;
      int64_t advance = 0;
      if (pos[i].x_advance != 0)
        advance = int64_t{Advance(f, pixels, index)} * 64 + pos[i].x_advance - hb_font_get_glyph_h_advance(font, index);
      out.push_back({index, advance, pos[i].x_offset, pos[i].y_offset});
    }
  }

 private:
  static constexpr size_t kMaxEntries = 20000;

  TextEngine() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~TextEngine() {
    if (buffer_) hb_buffer_destroy(buffer_);
    for (auto& f : faces_) {
      if (f->shaper) hb_font_destroy(f->shaper);
      if (f->face) FT_Done_Face(f->face);
    }
    if (library_) FT_Done_FreeType(library_);
  }

  // The family fontconfig gives for `name`; unless `any`, only when that is
  // the family asked for, so an unknown name falls back to one fixed family
  // rather than to whatever the machine's defaults pick.
  Face* Match(const std::string& name, bool bold, bool italic, bool any) {
    if (!library_) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPattern* match = BestMatch(pattern, bold, italic);
    if (!match) return nullptr;
    Face* face = nullptr;
    bool sameFamily = any;
    FcChar8* family = nullptr;
    for (int i = 0; !sameFamily && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
      sameFamily = FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(name.c_str())) == 0;
    FcChar8* file = nullptr;
    int index = 0;
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      // One face a font file and style, however many names and characters
      // lead to it: a run of text in one font is shaped as one.
      const auto fileKey = std::make_tuple(std::string(reinterpret_cast<const char*>(file)), index, bold, italic);
      FT_Face ft = nullptr;
      if (auto known = byFile_.find(fileKey); known != byFile_.end()) {
        face = known->second;
      } else if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &ft) == 0 && FT_IS_SCALABLE(ft)) {
        auto f = std::make_unique<Face>();
        f->face = ft;
        FcBool embolden = FcFalse;
        f->embolden = bold && FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
        FcMatrix* shear = nullptr;
        if (italic && !(ft->style_flags & FT_STYLE_FLAG_ITALIC)) {
          f->slant = true;
          // fontconfig's own synthetic oblique when it gives one, else about 12 degrees.
          f->shear = FcPatternGetMatrix(match, FC_MATRIX, 0, &shear) == FcResultMatch ? *shear : FcMatrix{1, 0.2, 0, 1};
        }
        face = f.get();
        faces_.push_back(std::move(f));
        byFile_[fileKey] = face;
      } else if (ft) {
        FT_Done_Face(ft);
      }
    }
    FcPatternDestroy(match);
    return face;
  }

  // fontconfig's best scalable font for `pattern` in the weight and slant;
  // takes the pattern, the caller owns the match.
  static FcPattern* BestMatch(FcPattern* pattern, bool bold, bool italic) {
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
  }

  FT_Library library_ = nullptr;
  hb_buffer_t* buffer_ = nullptr;
  std::vector<std::unique_ptr<Face>> faces_;
  std::map<std::tuple<std::string, bool, bool>, Face*> resolved_;
  std::map<std::tuple<std::string, int, bool, bool>, Face*> byFile_;
  std::map<std::tuple<char32_t, bool, bool>, const Face*> byCharacter_;
  std::map<const Face*, int> size_;
  std::map<AdvanceKey, int> advances_;
  std::map<GlyphKey, Glyph> glyphs_;
};

// UTF-8 to code points; a malformed sequence gives U+FFFD for its first byte.
std::vector<uint32_t> Decode(const std::string& s) {
  std::vector<uint32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      ok = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

struct Layout {
  const Face* face = nullptr;
  int pixels = 0, ascent = 0, descent = 0;
  // In 64 bits: a long text in a large font reaches past the int range.
  int64_t width = 0;
  std::vector<FT_UInt> glyphs;
  std::vector<const Face*> faces;  // each glyph's face (the font's, or a fallback)
  std::vector<int> sizes;          // each glyph's em size in pixels
  std::vector<int64_t> offsets;    // pen position of each glyph along the baseline
  std::vector<int> rises;          // each glyph's offset above the baseline
};

// The bidirectional embedding level of each character, with a paragraph
// direction taken from the first strong character; white space at the end
// goes with the paragraph.
std::vector<FriBidiLevel> Levels(const std::vector<uint32_t>& text) {
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiLevel> levels(text.size(), 0);
  std::vector<FriBidiCharType> types(text.size());
  fribidi_get_bidi_types(text.data(), n, types.data());
  if (std::none_of(types.begin(), types.end(), [](FriBidiCharType t) { return FRIBIDI_IS_RTL(t); })) return levels;
  std::vector<FriBidiBracketType> brackets(text.size());
  fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0 ||
      fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, direction, levels.data(), nullptr, nullptr) == 0)
    std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
  return levels;
}

// Characters that belong to the one before them whatever font has them:
// marks, joiners and the other invisible format characters.
bool Clings(uint32_t cp) {
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return false;
  }
}

Layout Lay(TextEngine& engine, const TFont& font, const std::string& text) {
  Layout l;
  const Face& f = engine.Resolve(font);
  l.face = &f;
  l.pixels = engine.SetSize(f, font);
  const FT_Size_Metrics& m = f.face->size->metrics;
  l.ascent = static_cast<int>((m.ascender + 63) >> 6);
  l.descent = static_cast<int>((-m.descender + 63) >> 6);
  const bool bold = font.Style & fsBold, italic = font.Style & fsItalic;
  const std::vector<uint32_t> cps = Decode(text);
  if (cps.empty()) return l;
  const size_t n = cps.size();

  // Each character's face, and its script with the common and inherited
  // characters (spaces, digits, marks) taking that of their neighbours.
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<const Face*> faces(n, &f);
  std::vector<hb_script_t> scripts(n);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t cp = cps[i];
    if (i > 0 && faces[i - 1] != &f && Clings(cp)) {
      faces[i] = faces[i - 1];
    } else if (cp >= 0x20 && FT_Get_Char_Index(f.face, cp) == 0) {
      if (const Face* other = engine.ForCharacter(cp, bold, italic)) faces[i] = other;
    }
    scripts[i] = hb_unicode_script(unicode, cp);
  }
  auto real = [](hb_script_t s) { return s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN; };
  hb_script_t last = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < n; ++i)
    if (real(scripts[i]))
      last = scripts[i];
    else
      scripts[i] = last;
  for (size_t i = n; i-- > 0;)
    if (real(scripts[i]))
      last = scripts[i];
    else if (scripts[i] == HB_SCRIPT_COMMON)
      scripts[i] = last;
  const std::vector<FriBidiLevel> levels = Levels(cps);

  // Runs of one face, script and level, laid in display order: from the
  // highest level down to the lowest odd one, each stretch of runs at that
  // level or above turns round.
  struct Run {
    size_t start, count;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && faces[i] == faces[i - 1] && scripts[i] == scripts[i - 1] && levels[i] == levels[i - 1])
      ++runs.back().count;
    else
      runs.push_back({i, 1});
  }
  const auto levelOf = [&](const Run& r) { return levels[r.start]; };
  FriBidiLevel highest = 0, lowestOdd = 255;
  for (const Run& r : runs) {
    highest = std::max(highest, levelOf(r));
    if (levelOf(r) % 2) lowestOdd = std::min(lowestOdd, levelOf(r));
  }
  for (FriBidiLevel level = highest; level >= lowestOdd && level > 0; --level)
    for (size_t i = 0; i < runs.size();) {
      if (levelOf(runs[i]) < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < runs.size() && levelOf(runs[j]) >= level) ++j;
      std::reverse(runs.begin() + static_cast<ptrdiff_t>(i), runs.begin() + static_cast<ptrdiff_t>(j));
      i = j;
    }

  std::vector<TextEngine::Shaped> shaped;
  int64_t pen = 0;  // 26.6 pixels
  for (const Run& r : runs) {
    const Face* face = faces[r.start];
    const int pixels = engine.SetSize(*face, font);
    shaped.clear();
    engine.Shape(*face, pixels, cps, r.start, r.count, levels[r.start] % 2 != 0, scripts[r.start], shaped);
    for (const TextEngine::Shaped& g : shaped) {
      l.glyphs.push_back(g.index);
      l.faces.push_back(face);
      l.sizes.push_back(pixels);
      l.offsets.push_back((pen + g.dx + 32) >> 6);
      l.rises.push_back(static_cast<int>((g.dy + 32) >> 6));
      pen += g.advance;
    }
  }
  l.width = (pen + 32) >> 6;
  return l;
}

// Blends coverage onto the target: d = (c cov + d (255 - cov) + 127) / 255.
// The glyph's top-left corner may lie anywhere, however far outside: the
// clipping runs in 64 bits, where no corner overflows.
void Blit(const Target& t, const Glyph& g, int64_t x0, int64_t y0, const Ink& ink) {
  const int gx0 = static_cast<int>(std::clamp<int64_t>(-x0, 0, g.width));
  const int gx1 = static_cast<int>(std::clamp<int64_t>(t.w - x0, 0, g.width));
  const int gy0 = static_cast<int>(std::clamp<int64_t>(-y0, 0, g.rows));
  const int gy1 = static_cast<int>(std::clamp<int64_t>(t.h - y0, 0, g.rows));
  const uint8_t colour[3] = {ink.b, ink.g, ink.r};
  for (int gy = gy0; gy < gy1; ++gy) {
    const uint8_t* cov = g.coverage.data() + static_cast<size_t>(gy) * g.width;
    uint8_t* p = t.At(x0 + gx0, y0 + gy);
    for (int gx = gx0; gx < gx1; ++gx, p += t.bpp) {
      const int a = cov[gx];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((colour[c] * a + p[c] * (255 - a) + 127) / 255);
      if (t.bpp == 4) p[3] = 255;
    }
  }
}

}  // namespace

void TCanvas::TextOut(int x, int y, const std::string& text) {
  TextEngine& engine = TextEngine::Get();
  std::lock_guard<std::mutex> hold(engine.lock);
  const Layout l = Lay(engine, Font, text);
  const Target t(*bitmap_);
  if (t.Empty()) return;
  // Text space: u along the baseline, v down from the cell's top; (x, y) is
  // the cell's top-left corner, and the whole cell turns about it.
  const int orientation = ((Font.Orientation % 3600) + 3600) % 3600;
  const double a = orientation * std::numbers::pi / 1800.0;
  const double c = orientation == 0 ? 1 : std::cos(a), s = orientation == 0 ? 0 : std::sin(a);
  // A point of the cell in 64 bits, where a cell near the ends of the int
  // range still fits.
  auto at64 = [&](double u, double v) {
    return std::pair<int64_t, int64_t>{static_cast<int64_t>(std::floor(x + u * c + v * s + 0.5)),
                                       static_cast<int64_t>(std::floor(y - u * s + v * c + 0.5))};
  };
  // The polygon filler takes ints; a corner further out than any picture
  // reaches is pulled in, which leaves the picture's pixels as they are.
  auto at = [&](double u, double v) {
    constexpr int64_t kFar = int64_t{1} << 30;
    const auto [px, py] = at64(u, v);
    return TPoint{static_cast<int>(std::clamp(px, -kFar, kFar)), static_cast<int>(std::clamp(py, -kFar, kFar))};
  };
  auto band = [&](double v0, double v1, const Ink& ink) {
    const TPoint p[4] = {at(0, v0), at(l.width, v0), at(l.width, v1), at(0, v1)};
    FillPolygon(t, p, 4, ink);
  };
  const int height = l.ascent + l.descent;
  if (Brush.Style == bsSolid) band(0, height, Ink(Brush.Color, pmCopy));
  const Ink ink(Font.Color, pmCopy);
  for (size_t i = 0; i < l.glyphs.size(); ++i) {
    const Glyph& g = engine.Render(*l.faces[i], l.sizes[i], orientation, l.glyphs[i]);
    if (g.coverage.empty()) continue;
    const auto [penX, penY] = at64(l.offsets[i], l.ascent - l.rises[i]);
    Blit(t, g, penX + g.left, penY - g.top, ink);
  }
  if (Font.Style & (fsUnderline | fsStrikeOut)) {
    FT_Face ft = l.face->face;
    const double scale = static_cast<double>(l.pixels) / std::max<int>(ft->units_per_EM, 1);
    auto thickness = [&](double units) { return std::max(1.0, std::round(units * scale)); };
    if (Font.Style & fsUnderline) {
      // Offset below the baseline to the top of the stroke.
      const double h = thickness(ft->underline_thickness);
      const double top = l.ascent + std::max(1.0, std::round(-ft->underline_position * scale - h / 2));
      band(top, top + h, ink);
    }
    if (Font.Style & fsStrikeOut) {
      const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
      const double h = thickness(os2 ? os2->yStrikeoutSize : ft->underline_thickness);
      const double rise = os2 ? os2->yStrikeoutPosition * scale : l.ascent * 0.3;
      const double top = l.ascent - std::round(rise);
      band(top, top + h, ink);
    }
  }
}

TSize TCanvas::TextExtent(const std::string& text) {
  TextEngine& engine = TextEngine::Get();
  std::lock_guard<std::mutex> hold(engine.lock);
  const Layout l = Lay(engine, Font, text);
  // Wider than an int holds: held at the largest.
  return {static_cast<int>(std::min<int64_t>(l.width, INT_MAX)), l.ascent + l.descent};
}

bool TextRightToLeft(const std::string& text) {
  const std::vector<uint32_t> cps = Decode(text);
  std::vector<FriBidiCharType> types(cps.size());
  fribidi_get_bidi_types(cps.data(), static_cast<FriBidiStrIndex>(cps.size()), types.data());
  return fribidi_get_par_direction(types.data(), static_cast<FriBidiStrIndex>(cps.size())) == FRIBIDI_PAR_RTL;
}
