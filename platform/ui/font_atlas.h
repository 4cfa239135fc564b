#pragma once
// The interface font as a signed-distance atlas: one channel of distances from each glyph's edge
// (128 on it), baked at a 48 px em with an 8 px spread, and the metrics to lay text out with it.
// The atlas ships baked beside the font (tools/bake_font.cpp writes both files), so a launch reads
// two small files instead of rasterising every glyph; a baked pair that is missing, damaged or
// made from another font or another bake is reported and the atlas is baked at launch instead.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Content paths.
inline constexpr const char* kUiFontFile = "fonts/DejaVuSans.ttf";
inline constexpr const char* kUiFontAtlasImage = "fonts/DejaVuSans.atlas.png";
inline constexpr const char* kUiFontAtlasMetrics = "fonts/DejaVuSans.atlas.json";

struct FontAtlas {
  struct Glyph {
    uint32_t codepoint = 0;
    int advance = 0;         // font units
    int x = 0, y = 0;        // where its distances sit in the atlas, texels
    int w = 0, h = 0;        // 0 x 0: nothing drawn (a space)
    int xoff = 0, yoff = 0;  // its box from the pen at the bake size, pixels, y down
  };
  struct Kern {
    int a = 0, b = 0;  // glyph slots
    int units = 0;     // font units, never 0 (pairs without kerning are left out)
  };
  static constexpr float kBakePx = 48;
  static constexpr int kPadding = 8;
  static constexpr int kOnEdge = 128;
  static constexpr int kWidth = 1024;

  float scale = 0;                           // font units to pixels at the bake size
  int ascent = 0, descent = 0, lineGap = 0;  // font units
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width x height, top row first
  std::vector<Glyph> glyphs;    // slot order; '?' always among them
  std::vector<Kern> kerning;    // by a, then b
  int solid = 0;                // a solid patch (255) of solid x solid texels at the origin
  // What it was baked from, so a baked pair can tell it is stale.
  size_t fontBytes = 0;
  uint64_t fontHash = 0;
};

// Bakes the atlas from a font file's bytes; false with what is wrong with them (the caller names
// the file): "not a TrueType font, or a truncated one", "the font has no glyph for '?'".
bool BakeFontAtlas(std::string_view font, FontAtlas& out, std::string& error);

// The two baked files' bytes as they ship: the metrics as JSON text and the atlas as an 8-bit
// grey PNG. The same atlas gives the same bytes.
std::string FontAtlasMetricsText(const FontAtlas& atlas);
std::string FontAtlasPng(const FontAtlas& atlas);

// Reads the baked pair under contentDir and checks it whole: the metrics' fields and ranges, the
// bake's settings against this code's, the font it was made from against `font` (that file's
// bytes), the picture's size and channels against the metrics and its pixels against their
// hash. False with the file at fault and what is wrong.
bool ReadBakedFontAtlas(const std::filesystem::path& contentDir, std::string_view font,
                        FontAtlas& out, std::string& error);

// What the interface draws text with: the font file read (a missing or broken one is an error
// naming it), then the baked pair if it is whole and made from that font; else `warning` says
// why not and the atlas is baked from the font here, as it would have been baked.
bool LoadFontAtlas(const std::filesystem::path& contentDir, FontAtlas& out, std::string& warning,
                   std::string& error);

}  // namespace platform
