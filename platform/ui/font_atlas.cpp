/*
 * Supplies the interface font's distance atlas, either from a baked pair in the content folder
 * (JSON metrics and a PNG) or by baking it from the font in memory. LoadFontAtlas reads the font,
 * tries the pair first and bakes only if the pair fails a check. The metrics carry the font's size
 * and hash, the bake settings and a hash of the pixels, so a stale or mismatched pair is noticed.
 * FontAtlasMetricsText writes what ParseMetrics reads back, so a field changed in one must change
 * in the other. Both ways of getting an atlas fill a local one and move it to the caller's only on
 * success.
 */
#include "platform/ui/font_atlas.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/core/fnv1a.h"
#include "platform/io/atomic_file.h"
#include "platform/io/json_util.h"

namespace platform {

namespace {

// The most a font file may hold: the shipped one is under a megabyte, the largest common fonts a
// few tens.
constexpr size_t kMaxFontBytes = size_t{32} << 20;
// The baked pair is a few hundred kilobytes; an atlas far past the shipped one is not the bake.
constexpr size_t kMaxMetricsBytes = size_t{4} << 20;
// Also keeps the image size well within the int that stb takes.
constexpr size_t kMaxImageBytes = size_t{8} << 20;
// Bounds the height the metrics may claim. The picture must match that height before it is
// decoded, so this limits the decoded pixels too.
constexpr int kMaxAtlasHeight = 4096;
constexpr size_t kMaxGlyphs = 4096;
// The stored value changes by 128, half a byte's range, over kPadding pixels of distance from the
// outline.
constexpr float kDistScale = 128.0f / FontAtlas::kPadding;
// Side of the solid patch in the top left corner, and the empty pixels left between neighbours in
// the atlas.
constexpr int kSolid = 4, kGap = 1;

// Beyond Latin-1, the punctuation text tends to carry.
constexpr uint32_t kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                         0x2022, 0x2026, 0x20AC, 0x2212, 0x2605, 0x2606};

// The font reader trusts the file's table offsets; a single font whose tables all lie inside
// the file is safe to hand to it.
bool TableDirectoryFits(std::string_view f) {
  // Fonts store numbers high byte first: bytes 01 02 read as 258. The cast through unsigned char
  // matters, since a byte above 0x7F could otherwise turn negative and fill the upper bits. These
  // readers do not check the range; the size tests below must come before each use.
  auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>(f[at])); };
  auto u16 = [&](size_t at) { return byte(at) << 8 | byte(at + 1); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  if (f.size() < 12) return false;
  const uint32_t tag = u32(0);
  // A font collection starts with another tag and is refused here.
  if (tag != 0x00010000 && tag != 0x74727565 /* true */ && tag != 0x4F54544F /* OTTO */)
    return false;
  const size_t tables = u16(4);
  // A 12-byte header, then 16 bytes for each table: ten tables need at least 172 bytes.
  if (tables == 0 || f.size() < 12 + 16 * tables) return false;
  for (size_t i = 0; i < tables; ++i) {
    // Within a record the offset is at byte 8 and the length at byte 12. They are added in 64 bits
    // because a 32-bit sum could wrap: 0xFFFFFFF0 + 0x20 would come out as 0x10 and pass.
    const uint64_t offset = u32(12 + 16 * i + 8), length = u32(12 + 16 * i + 12);
    if (offset + length > f.size()) return false;
  }
  return true;
}

// Padded with zeros to 16 digits, the only length MetricsReader::Hash accepts: 255 becomes
// 00000000000000ff. The 17th byte of the buffer is for the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof(buf), "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Field readers for the metrics: each says which field is wrong and how.
struct MetricsReader {
  // The caller's string, written only when a check fails.
  std::string& error;

  // The pointer leads into `in`, so it is good only while that document lives. `where` is put
  // directly before the message and must end with its own space.
  const Json* Field(const Json& in, const char* name, const char* where) {
    if (!in.is_object() || !in.contains(name)) {
      error = std::string(where) + "has no \"" + name + "\"";
      return nullptr;
    }
    return &in[name];
  }
  // Both bounds are included. A number written with a fraction, such as 12.0, is refused even when
  // it is whole.
  bool Int(const Json& in, const char* name, long long lo, long long hi, long long& out,
           const char* where = "") {
    const Json* j = Field(in, name, where);
    if (!j) return false;
    if (!j->is_number_integer() || j->get<long long>() < lo || j->get<long long>() > hi) {
      error = std::string(where) + "\"" + name + "\" is " + JsonPreview(*j) +
              ", not a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
      return false;
    }
    out = j->get<long long>();
    return true;
  }
  bool Hash(const Json& in, const char* name, uint64_t& out, const char* where) {
    const Json* j = Field(in, name, where);
    if (!j) return false;
    // Anything but a string becomes empty text and fails the length test, giving the same message
    // as a malformed hash.
    const std::string s = j->is_string() ? j->get<std::string>() : "";
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdef") != std::string::npos) {
      error = std::string(where) + "\"" + name + "\" is " + JsonPreview(*j) +
              ", not 16 lower-case hexadecimal digits";
      return false;
    }
    // Cannot throw: the text is known to be 16 hexadecimal digits, which fit 64 bits exactly.
    out = std::stoull(s, nullptr, 16);
    return true;
  }
  bool Text(const Json& in, const char* name, const char* expected, const char* where) {
    const Json* j = Field(in, name, where);
    if (!j) return false;
    if (!j->is_string() || j->get<std::string>() != expected) {
      error = std::string(where) + "\"" + name + "\" is " + JsonPreview(*j) + ", not \"" +
              expected + "\"";
      return false;
    }
    return true;
  }
};

// The metrics into `a` (all but its pixels) and the hash its pixels must have.
bool ParseMetrics(const Json& doc, std::string_view font, FontAtlas& a, uint64_t& pixelHash,
                  std::string& error) {
  // The checks run in file order and stop at the first failure, leaving `a` partly filled; the
  // caller must drop it then.
  MetricsReader r{error};
  long long v = 0;
  const Json* fontInfo = r.Field(doc, "font", "");
  if (!fontInfo || !r.Text(*fontInfo, "file", kUiFontFile, "\"font\" ")) return false;
  uint64_t hash = 0;
  if (!r.Int(*fontInfo, "bytes", 0, 1LL << 40, v, "\"font\" ") ||
      !r.Hash(*fontInfo, "fnv1a64", hash, "\"font\" "))
    return false;
  a.fontBytes = static_cast<size_t>(v);
  a.fontHash = hash;
  // The sizes are compared first, so the whole font is hashed only when they agree.
  if (a.fontBytes != font.size() || a.fontHash != Fnv1a64(font)) {
    error = std::string("it was baked from another ") + kUiFontFile +
            " (a stale bake: run tools/bake_font again)";
    return false;
  }
  const Json* bake = r.Field(doc, "bake", "");
  if (!bake) return false;
  long long px = 0, padding = 0, onEdge = 0;
  if (!r.Int(*bake, "px", 1, 1024, px, "\"bake\" ") ||
      !r.Int(*bake, "padding", 0, 255, padding, "\"bake\" ") ||
      !r.Int(*bake, "onEdge", 0, 255, onEdge, "\"bake\" "))
    return false;
  // The numbers must be this build's own constants, so changing one of those makes every earlier
  // bake stale.
  if (px != static_cast<long long>(FontAtlas::kBakePx) || padding != FontAtlas::kPadding ||
      onEdge != FontAtlas::kOnEdge) {
    error = "it was baked at " + std::to_string(px) + " px, padding " + std::to_string(padding) +
            ", edge " + std::to_string(onEdge) + "; this game bakes at " +
            std::to_string(static_cast<int>(FontAtlas::kBakePx)) + ", " +
            std::to_string(FontAtlas::kPadding) + ", " + std::to_string(FontAtlas::kOnEdge) +
            " (a stale bake: run tools/bake_font again)";
    return false;
  }
  const Json* scale = r.Field(doc, "scale", "");
  // Written as !(scale > 0) so that NaN fails too. When the field is absent, Field has already set
  // the error, so it is not overwritten.
  if (!scale || !JsonToFloat(*scale, a.scale) || !(a.scale > 0) || a.scale > 1) {
    if (scale) error = "\"scale\" is " + JsonPreview(*scale) + ", not a number in (0, 1]";
    return false;
  }
  // Bound on font units either way; it also makes the casts to int below exact.
  constexpr long long kUnits = 1 << 16;
  long long ascent = 0, descent = 0, lineGap = 0;
  if (!r.Int(doc, "ascent", -kUnits, kUnits, ascent) ||
      !r.Int(doc, "descent", -kUnits, kUnits, descent) ||
      !r.Int(doc, "lineGap", -kUnits, kUnits, lineGap))
    return false;
  a.ascent = static_cast<int>(ascent);
  a.descent = static_cast<int>(descent);
  a.lineGap = static_cast<int>(lineGap);
  const Json* atlas = r.Field(doc, "atlas", "");
  if (!atlas || !r.Text(*atlas, "file", kUiFontAtlasImage, "\"atlas\" ")) return false;
  long long width = 0, height = 0, solid = 0;
  // Low and high bound are the same, so only the fixed width passes.
  if (!r.Int(*atlas, "width", FontAtlas::kWidth, FontAtlas::kWidth, width, "\"atlas\" ") ||
      !r.Int(*atlas, "height", 1, kMaxAtlasHeight, height, "\"atlas\" ") ||
      !r.Int(*atlas, "solid", 1, 64, solid, "\"atlas\" "))
    return false;
  a.width = static_cast<int>(width);
  a.height = static_cast<int>(height);
  a.solid = static_cast<int>(solid);
  // The patch starts at the top row, so the atlas needs at least that many rows.
  if (a.solid > a.height) {
    error = "\"atlas\" \"solid\" is larger than the atlas";
    return false;
  }

  const Json* glyphs = r.Field(doc, "glyphs", "");
  if (!glyphs) return false;
  if (!glyphs->is_array() || glyphs->empty() || glyphs->size() > kMaxGlyphs) {
    error = "\"glyphs\" is not a list of 1 to " + std::to_string(kMaxGlyphs) + " glyphs";
    return false;
  }
  a.glyphs.clear();
  a.glyphs.reserve(glyphs->size());
  bool question = false;
  for (size_t i = 0; i < glyphs->size(); ++i) {
    const Json& g = (*glyphs)[i];
    const std::string at = "glyph " + std::to_string(i) + " ";
    long long f[8];
    // The columns are codepoint, advance, x, y, w, h, xoff and yoff, in the order
    // FontAtlasMetricsText writes them. The first entry that is not a whole number ends the loop,
    // and `f` is then not read.
    bool ok = g.is_array() && g.size() == 8;
    for (size_t k = 0; ok && k < 8; ++k) {
      ok = g[k].is_number_integer();
      if (ok) f[k] = g[k].get<long long>();
    }
    if (!ok) {
      error = at + "is " + JsonPreview(g) + ", not 8 whole numbers";
      return false;
    }
    // A width or height of 0 is allowed: a space has an advance but no picture.
    const bool inside = f[0] >= 0 && f[0] < 0x110000 && f[1] >= -kUnits && f[1] <= kUnits &&
                        f[4] >= 0 && f[5] >= 0 && f[2] >= 0 && f[3] >= 0 && f[2] + f[4] <= width &&
                        f[3] + f[5] <= height && f[6] >= -kUnits && f[6] <= kUnits &&
                        f[7] >= -kUnits && f[7] <= kUnits;
    if (!inside) {
      error = at + JsonPreview(g) + " lies outside the atlas or past a font's ranges";
      return false;
    }
    FontAtlas::Glyph glyph;
    glyph.codepoint = static_cast<uint32_t>(f[0]);
    glyph.advance = static_cast<int>(f[1]);
    glyph.x = static_cast<int>(f[2]);
    glyph.y = static_cast<int>(f[3]);
    glyph.w = static_cast<int>(f[4]);
    glyph.h = static_cast<int>(f[5]);
    glyph.xoff = static_cast<int>(f[6]);
    glyph.yoff = static_cast<int>(f[7]);
    // A repeated codepoint is refused too, since it does not rise.
    if (!a.glyphs.empty() && glyph.codepoint <= a.glyphs.back().codepoint) {
      error = at + "is out of order: codepoints rise through the list";
      return false;
    }
    question = question || glyph.codepoint == '?';
    a.glyphs.push_back(glyph);
  }
  if (!question) {
    error = "\"glyphs\" has none for '?', which stands in for the missing ones";
    return false;
  }
  const Json* kerning = r.Field(doc, "kerning", "");
  if (!kerning) return false;
  // Each ordered pair of glyphs can occur once, so n glyphs allow at most n * n entries.
  if (!kerning->is_array() || kerning->size() > a.glyphs.size() * a.glyphs.size()) {
    error = "\"kerning\" is not a list of pairs of the glyphs";
    return false;
  }
  a.kerning.clear();
  a.kerning.reserve(kerning->size());
  // Kerning names its glyphs by position in the list above, not by codepoint, so the glyphs must
  // be read first.
  const auto n = static_cast<long long>(a.glyphs.size());
  for (size_t i = 0; i < kerning->size(); ++i) {
    const Json& k = (*kerning)[i];
    // A pair of 0 units is refused because the bake leaves such pairs out.
    const bool ok = k.is_array() && k.size() == 3 && k[0].is_number_integer() &&
                    k[1].is_number_integer() && k[2].is_number_integer() &&
                    k[0].get<long long>() >= 0 && k[0].get<long long>() < n &&
                    k[1].get<long long>() >= 0 && k[1].get<long long>() < n &&
                    k[2].get<long long>() >= -kUnits && k[2].get<long long>() <= kUnits &&
                    k[2].get<long long>() != 0;
    if (!ok) {
      error = "kerning pair " + std::to_string(i) + " is " + JsonPreview(k) +
              ", not [first glyph, second glyph, font units other than 0]";
      return false;
    }
    a.kerning.push_back({static_cast<int>(k[0].get<long long>()),
                         static_cast<int>(k[1].get<long long>()),
                         static_cast<int>(k[2].get<long long>())});
  }
  // Only read here; ReadBakedFontAtlas compares it once the picture is decoded.
  return r.Hash(*atlas, "fnv1a64", pixelHash, "\"atlas\" ");
}

}  // namespace

bool BakeFontAtlas(std::string_view font, FontAtlas& out, std::string& error) {
  stbtt_fontinfo info{};
  const auto* data = reinterpret_cast<const unsigned char*>(font.data());
  // The order matters: the directory must be checked before stb follows any offset in the font.
  if (!TableDirectoryFits(font) ||
      !stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) {
    error = "not a TrueType font, or a truncated one";
    return false;
  }
  FontAtlas a;
  a.fontBytes = font.size();
  a.fontHash = Fnv1a64(font);
  // A font size is the em in pixels, as type is sized elsewhere.
  a.scale = stbtt_ScaleForMappingEmToPixels(&info, FontAtlas::kBakePx);
  stbtt_GetFontVMetrics(&info, &a.ascent, &a.descent, &a.lineGap);

  std::vector<uint32_t> codepoints;
  // 127 to 159 are control characters and are skipped. With 95 codepoints here, 96 in the next
  // range and 12 extra ones, there are at most 203.
  for (uint32_t c = 32; c < 127; ++c)
    codepoints.push_back(c);
  for (uint32_t c = 160; c < 256; ++c)
    codepoints.push_back(c);
  // The extra ones must stay in rising order and above 255, because ParseMetrics refuses a list
  // whose codepoints do not rise.
  codepoints.insert(codepoints.end(), std::begin(kExtraCodepoints), std::end(kExtraCodepoints));

  // Each glyph's distances, then shelf-packed under a small solid patch.
  struct Bitmap {
    // Allocated by stb and released with stbtt_FreeSDF on each way out. Entry i belongs to
    // a.glyphs[i], so the two lists must grow together.
    unsigned char* pixels = nullptr;
    int index = 0;
  };
  std::vector<Bitmap> bitmaps;
  bool question = false;
  for (uint32_t cp : codepoints) {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    // Index 0 is the font's missing glyph. Space is kept even then, so that the atlas has an entry
    // for it.
    if (index == 0 && cp != ' ') continue;  // the font lacks it: the fallback stands in
    FontAtlas::Glyph g;
    g.codepoint = cp;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = advance;
    Bitmap b;
    b.index = index;
    b.pixels = stbtt_GetGlyphSDF(&info, a.scale, index, FontAtlas::kPadding,
                                 static_cast<unsigned char>(FontAtlas::kOnEdge), kDistScale, &g.w,
                                 &g.h, &g.xoff, &g.yoff);
    // A glyph without an outline has no bitmap. Sizes of 0 keep the copy loop below from touching
    // the null pointer, while the advance stays.
    if (!b.pixels) g.w = g.h = g.xoff = g.yoff = 0;
    question = question || cp == '?';
    a.glyphs.push_back(g);
    bitmaps.push_back(b);
  }
  if (!question) {
    // The bitmaps made so far are released before leaving.
    for (Bitmap& b : bitmaps)
      stbtt_FreeSDF(b.pixels, nullptr);
    error = "the font has no glyph for '?'";
    return false;
  }

  // The first shelf starts at x 5, right of the patch, and is at least 4 high for its sake. A
  // glyph 20 wide lands at 5 and the next at 26; if the tallest on the shelf is 30 high, the next
  // shelf starts at y 31.
  int x = kSolid + kGap, y = 0, shelf = kSolid;
  for (FontAtlas::Glyph& g : a.glyphs) {
    if (x + g.w > FontAtlas::kWidth) {
      x = 0;
      y += shelf + kGap;
      shelf = 0;
    }
    g.x = x;
    g.y = y;
    x += g.w + kGap;
    shelf = std::max(shelf, g.h);
  }
  a.width = FontAtlas::kWidth;
  // The bottom of the last shelf, with no gap under it.
  a.height = y + shelf;
  a.solid = kSolid;
  a.pixels.assign(static_cast<size_t>(a.width) * a.height, 0);
  for (int r = 0; r < kSolid; ++r)
    std::fill_n(&a.pixels[static_cast<size_t>(r) * a.width], kSolid, 255);
  // Copies row by row, since a bitmap's rows are g.w apart and the atlas's are a.width apart. Each
  // bitmap is released once copied; the kerning below needs only its index.
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const FontAtlas::Glyph& g = a.glyphs[i];
    for (int r = 0; r < g.h; ++r)
      std::copy_n(bitmaps[i].pixels + static_cast<size_t>(r) * g.w, g.w,
                  &a.pixels[static_cast<size_t>(g.y + r) * a.width + g.x]);
    stbtt_FreeSDF(bitmaps[i].pixels, nullptr);
  }

  // Kerning of every pair up front: a frame's text then reads a table, not the font.
  for (size_t i = 0; i < bitmaps.size(); ++i)
    for (size_t j = 0; j < bitmaps.size(); ++j)
      if (const int k = stbtt_GetGlyphKernAdvance(&info, bitmaps[i].index, bitmaps[j].index))
        a.kerning.push_back({static_cast<int>(i), static_cast<int>(j), k});
  out = std::move(a);
  return true;
}

std::string FontAtlasMetricsText(const FontAtlas& a) {
  // Written by hand, a glyph a line, so a re-bake reads as a diff.
  std::string s = "{\n";
  // For people who open the file, like "glyphColumns" below; ParseMetrics reads neither.
  s += " \"about\": \"The interface font's distance atlas, baked by tools/bake_font.cpp: run "
       "build/bin/bake_font content after changing the font or the bake\",\n";
  s += " \"font\": {\"file\": \"" + std::string(kUiFontFile) +
       "\", \"bytes\": " + std::to_string(a.fontBytes) + ", \"fnv1a64\": \"" + Hex(a.fontHash) +
       "\"},\n";
  s += " \"bake\": {\"px\": " + std::to_string(static_cast<int>(FontAtlas::kBakePx)) +
       ", \"padding\": " + std::to_string(FontAtlas::kPadding) +
       ", \"onEdge\": " + std::to_string(FontAtlas::kOnEdge) + "},\n";
  // Goes through the JSON library because std::to_string keeps only six decimals: 0.0234375 would
  // be written as 0.023438.
  s += " \"scale\": " + Json(JsonFloat(a.scale)).dump() + ",\n";
  s += " \"ascent\": " + std::to_string(a.ascent) + ", \"descent\": " + std::to_string(a.descent) +
       ", \"lineGap\": " + std::to_string(a.lineGap) + ",\n";
  // The hash covers the raw pixels, not the PNG's bytes, so a picture compressed differently still
  // matches as long as its pixels are the same.
  const std::string_view pixels(reinterpret_cast<const char*>(a.pixels.data()), a.pixels.size());
  s += " \"atlas\": {\"file\": \"" + std::string(kUiFontAtlasImage) +
       "\", \"width\": " + std::to_string(a.width) + ", \"height\": " + std::to_string(a.height) +
       ", \"solid\": " + std::to_string(a.solid) + ", \"fnv1a64\": \"" + Hex(Fnv1a64(pixels)) +
       "\"},\n";
  s += " \"glyphColumns\": [\"codepoint\", \"advance\", \"x\", \"y\", \"w\", \"h\", \"xoff\", "
       "\"yoff\"],\n";
  s += " \"glyphs\": [\n";
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const FontAtlas::Glyph& g = a.glyphs[i];
    // No comma follows the last glyph, as JSON allows none there; the pairs below do the same.
    s += "  [" + std::to_string(g.codepoint) + ", " + std::to_string(g.advance) + ", " +
         std::to_string(g.x) + ", " + std::to_string(g.y) + ", " + std::to_string(g.w) + ", " +
         std::to_string(g.h) + ", " + std::to_string(g.xoff) + ", " + std::to_string(g.yoff) + "]" +
         (i + 1 < a.glyphs.size() ? ",\n" : "\n");
  }
  s += " ],\n \"kerning\": [";
  for (size_t i = 0; i < a.kerning.size(); ++i) {
    const FontAtlas::Kern& k = a.kerning[i];
    // Eight pairs to a line: a new line starts at pairs 0, 8, 16 and so on.
    s += (i % 8 == 0 ? "\n  " : " ") + std::string("[") + std::to_string(k.a) + ", " +
         std::to_string(k.b) + ", " + std::to_string(k.units) + "]" +
         (i + 1 < a.kerning.size() ? "," : "");
  }
  s += a.kerning.empty() ? "]\n}\n" : "\n ]\n}\n";
  return s;
}

// Returns empty text when the sizes do not agree with the pixels or the encoder fails, so callers
// must test for that. The encoder hands its output to `append`, which adds it to the end of the
// string.
std::string FontAtlasPng(const FontAtlas& a) {
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
  };
  // The signs are tested first, since a negative size cast to size_t would become huge.
  if (a.width <= 0 || a.height <= 0 ||
      a.pixels.size() != static_cast<size_t>(a.width) * static_cast<size_t>(a.height) ||
      !stbi_write_png_to_func(append, &png, a.width, a.height, 1, a.pixels.data(), a.width))
    png.clear();
  return png;
}

bool ReadBakedFontAtlas(const std::filesystem::path& contentDir, std::string_view font,
                        FontAtlas& out, std::string& error) {
  // The metrics are read before the picture because they say what size and hash it must have.
  const std::filesystem::path metricsFile = contentDir / kUiFontAtlasMetrics;
  const std::filesystem::path imageFile = contentDir / kUiFontAtlasImage;
  const ReadResult metrics = ReadWholeFile(metricsFile, kMaxMetricsBytes);
  if (!metrics.ok) {
    error = metricsFile.string() + ": " + (metrics.missing ? "no such file" : metrics.reason);
    return false;
  }
  Json doc;
  std::string why;
  if (!ParseJson(metrics.bytes, doc, why)) {
    error = metricsFile.string() + ": " + why;
    return false;
  }
  FontAtlas a;
  uint64_t pixelHash = 0;
  if (!doc.is_object() || !ParseMetrics(doc, font, a, pixelHash, why)) {
    error = metricsFile.string() + ": " + (doc.is_object() ? why : "not a JSON object");
    return false;
  }

  const ReadResult image = ReadWholeFile(imageFile, kMaxImageBytes);
  if (!image.ok) {
    error = imageFile.string() + ": " + (image.missing ? "no such file" : image.reason);
    return false;
  }
  // stb reads other formats too; the bake is a PNG.
  if (image.bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    error = imageFile.string() + ": not a PNG file";
    return false;
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(image.bytes.data());
  // Fits an int, because the read above was limited to kMaxImageBytes.
  const int size = static_cast<int>(image.bytes.size());
  int w = 0, h = 0, channels = 0;
  // Looks only at the header, so a picture of the wrong size is turned away before memory is taken
  // for its pixels.
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
    error = imageFile.string() + ": not a readable image: " + stbi_failure_reason();
    return false;
  }
  // The channel count is tested here because the load below asks for one channel and would quietly
  // convert a colour picture.
  if (w != a.width || h != a.height || channels != 1) {
    error = imageFile.string() + ": a " + std::to_string(w) + "x" + std::to_string(h) +
            " picture of " + std::to_string(channels) + " channels; its metrics (" +
            metricsFile.string() + ") say " + std::to_string(a.width) + "x" +
            std::to_string(a.height) + " of one";
    return false;
  }
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 1);
  if (!pixels) {
    error = imageFile.string() + ": the picture cannot be decoded: " + stbi_failure_reason();
    return false;
  }
  // Copied, and stb's buffer released, before the hash is tested, so the failing return has
  // nothing left to free.
  a.pixels.assign(pixels, pixels + static_cast<size_t>(w) * static_cast<size_t>(h));
  stbi_image_free(pixels);
  const std::string_view view(reinterpret_cast<const char*>(a.pixels.data()), a.pixels.size());
  if (Fnv1a64(view) != pixelHash) {
    error = imageFile.string() + ": its pixels are not the ones its metrics (" +
            metricsFile.string() + ") were baked with";
    return false;
  }
  out = std::move(a);
  return true;
}

// True with an empty warning means the baked pair was used; true with a warning means the atlas
// was baked just now; false means there is no atlas and `error` says why. Without a readable font
// even a good pair is not used, since its metrics are checked against the font's bytes.
bool LoadFontAtlas(const std::filesystem::path& contentDir, FontAtlas& out, std::string& warning,
                   std::string& error) {
  warning.clear();
  const std::filesystem::path fontFile = contentDir / kUiFontFile;
  const ReadResult read = ReadWholeFile(fontFile, kMaxFontBytes);
  if (!read.ok) {
    error = fontFile.string() +
            (read.missing ? ": cannot open the font file: " : ": cannot read the font file: ") +
            read.reason;
    return false;
  }
  std::string why;
  // A failure here is not final: `out` is still untouched, and `why` is kept for the warning.
  if (ReadBakedFontAtlas(contentDir, read.bytes, out, why)) return true;
  if (!BakeFontAtlas(read.bytes, out, error)) {
    // Puts the file's name in front, as BakeFontAtlas sees only bytes and cannot name it.
    error = fontFile.string() + ": " + error;
    return false;
  }
  warning = why + "; the font's atlas was baked at launch instead";
  return true;
}

}  // namespace platform
