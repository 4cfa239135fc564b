// The interface font's atlas as it ships (baked by tools/bake_font) against a bake made here:
// the same bytes, or a change to the font or the bake went out without baking again; and a baked
// pair that is damaged in any way is noticed, said with its file, and baked at launch instead.
#include "platform/ui/font_atlas.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace {

const std::filesystem::path kContent = RUNNER_CONTENT_DIR;

// Uses EXPECT because ASSERT needs a function that returns void. A failed bake is therefore
// recorded, but the atlas is still handed back as the baker left it, and callers must cope with an
// empty one.
platform::FontAtlas BakeShippedFont() {
  platform::FontAtlas atlas;
  std::string error;
  EXPECT_TRUE(platform::BakeFontAtlas(testsupport::ReadFile(kContent / platform::kUiFontFile),
                                      atlas, error))
      << error;
  return atlas;
}

// The two size checks are fatal because the loops index b by a's count, and a shorter b would be
// read past its end. ASSERT leaves only this helper, so the calling test carries on after a
// mismatch.
void ExpectSameAtlas(const platform::FontAtlas& a, const platform::FontAtlas& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  // Compared inside EXPECT_TRUE so a mismatch doesn't dump the pixel contents into the log.
  EXPECT_TRUE(a.pixels == b.pixels);
  ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
  for (size_t i = 0; i < a.glyphs.size(); ++i) {
    const auto &g = a.glyphs[i], &h = b.glyphs[i];
    EXPECT_TRUE(g.codepoint == h.codepoint && g.advance == h.advance && g.x == h.x && g.y == h.y &&
                g.w == h.w && g.h == h.h && g.xoff == h.xoff && g.yoff == h.yoff)
        << "glyph " << i;
  }
  ASSERT_EQ(a.kerning.size(), b.kerning.size());
  for (size_t i = 0; i < a.kerning.size(); ++i)
    EXPECT_TRUE(a.kerning[i].a == b.kerning[i].a && a.kerning[i].b == b.kerning[i].b &&
                a.kerning[i].units == b.kerning[i].units)
        << "pair " << i;
  // No tolerance here: the numbers written to the metrics text must read back exactly as the bake
  // made them.
  EXPECT_EQ(a.scale, b.scale);
  EXPECT_EQ(a.ascent, b.ascent);
  EXPECT_EQ(a.descent, b.descent);
  EXPECT_EQ(a.lineGap, b.lineGap);
  EXPECT_EQ(a.solid, b.solid);
}

TEST(FontAtlas, TheShippedBakeIsTheBakeOfTheShippedFontByteForByte) {
  const platform::FontAtlas baked = BakeShippedFont();
  // Stops here if the bake failed, before an empty atlas is encoded and blamed on the shipped
  // files.
  ASSERT_FALSE(baked.pixels.empty());
  // Run build/bin/bake_font content when these fail after a change to the font or the bake.
  EXPECT_TRUE(platform::FontAtlasPng(baked) ==
              testsupport::ReadFile(kContent / platform::kUiFontAtlasImage))
      << platform::kUiFontAtlasImage << " is not the bake of " << platform::kUiFontFile;
  // Compared as text, so a change in spacing or number format fails too, even when the values
  // agree.
  EXPECT_TRUE(platform::FontAtlasMetricsText(baked) ==
              testsupport::ReadFile(kContent / platform::kUiFontAtlasMetrics))
      << platform::kUiFontAtlasMetrics << " is not the bake of " << platform::kUiFontFile;

  // What the game loads from them is that bake, pixel for pixel, and needs no warning.
  platform::FontAtlas loaded;
  std::string warning, error;
  ASSERT_TRUE(platform::LoadFontAtlas(kContent, loaded, warning, error)) << error;
  // The fallback bake would give an equal atlas, so the comparison below can't tell which way was
  // taken; only the empty warning shows the shipped pair was accepted.
  EXPECT_EQ(warning, "");
  ExpectSameAtlas(loaded, baked);
  // Latin-1 and the punctuation beyond it, kerned.
  EXPECT_GT(baked.glyphs.size(), 180u);
  EXPECT_GT(baked.kerning.size(), 100u);
}

// A copy of the shipped font and its baked pair, one of them then damaged.
class DamagedBake : public ::testing::Test {
 protected:
  void SetUp() override { CopyShipped(); }
  // Runs before each test and again before each damage case, so the files usually exist already;
  // without overwrite_existing, copy_file would throw on them.
  void CopyShipped() {
    std::filesystem::create_directories(dir / "fonts");
    for (const char* f :
         {platform::kUiFontFile, platform::kUiFontAtlasImage, platform::kUiFontAtlasMetrics})
      std::filesystem::copy_file(kContent / f, dir / f,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  std::string Metrics() const { return testsupport::ReadFile(dir / platform::kUiFontAtlasMetrics); }
  // Changes the first match only, in its own copy of the text. A pattern that is no longer there
  // fails the test instead of quietly passing undamaged text on.
  static std::string Replaced(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  }
  testsupport::TempDir dir{"font-atlas"};
};

TEST_F(DamagedBake, IsSaidWithItsFileAndBakedAtLaunchInstead) {
  const platform::FontAtlas baked = BakeShippedFont();
  const std::string png = testsupport::ReadFile(kContent / platform::kUiFontAtlasImage);
  // Read before the loop damages the copy, so each case starts from the shipped text.
  const std::string metrics = Metrics();
  // Encodes to a well-formed 8 x 8 picture, 64 pixels in all, so its size is what gives it away.
  platform::FontAtlas small;
  small.width = 8;
  small.height = 8;
  small.pixels.assign(64, 7);
  platform::FontAtlas touched = baked;
  // Flipping the lowest bit of one middle pixel is the smallest possible change; size and format
  // stay right, so only a check of the pixels themselves can notice.
  touched.pixels[touched.pixels.size() / 2] ^= 1;
  const std::string firstGlyph = "[32, ";
  struct Case {
    const char* name;
    const char* file;   // the baked file damaged
    std::string bytes;  // empty: removed
    // A fragment expected somewhere in the warning, not its whole text.
    const char* says;
  };
  // Each row harms one file and leaves the rest as shipped. The text edits work by insertion:
  // "bytes" gains a leading digit, so 500 would become 1500, and the false kerning pair goes in
  // front of the real ones, which is why it is reported as pair 0.
  const Case cases[] = {
      {"no metrics", platform::kUiFontAtlasMetrics, "", "no such file"},
      {"no picture", platform::kUiFontAtlasImage, "", "no such file"},
      {"metrics cut short", platform::kUiFontAtlasMetrics, metrics.substr(0, metrics.size() / 2),
       "parse error"},
      {"metrics not an object", platform::kUiFontAtlasMetrics, "[1, 2]", "not a JSON object"},
      {"picture cut short", platform::kUiFontAtlasImage, png.substr(0, png.size() / 2),
       "cannot be decoded"},
      {"picture not a picture", platform::kUiFontAtlasImage, "GIF89a, or so it says",
       "not a PNG file"},
      {"picture of another size", platform::kUiFontAtlasImage, platform::FontAtlasPng(small),
       "a 8x8 picture of 1 channels"},
      {"picture of other pixels", platform::kUiFontAtlasImage, platform::FontAtlasPng(touched),
       "its pixels are not the ones"},
      {"from another font", platform::kUiFontAtlasMetrics,
       Replaced(metrics, "\"bytes\": ", "\"bytes\": 1"), "baked from another"},
      {"at another size", platform::kUiFontAtlasMetrics,
       Replaced(metrics, "\"px\": 48", "\"px\": 40"), "baked at 40 px"},
      {"a glyph outside the atlas", platform::kUiFontAtlasMetrics,
       Replaced(metrics, firstGlyph, "[32, 651, 1020, 0, 9, "), "glyph 0 "},
      {"a kerning pair of no glyph", platform::kUiFontAtlasMetrics,
       Replaced(metrics, "\"kerning\": [\n  [", "\"kerning\": [\n  [9999, 1, 2], ["),
       "kerning pair 0 is [9999,1,2]"},
      {"no glyph list", platform::kUiFontAtlasMetrics, Replaced(metrics, "\"glyphs\"", "\"glyph\""),
       "has no \"glyphs\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case's damage, so each load meets one fault only.
    CopyShipped();
    const std::filesystem::path damaged = dir / c.file;
    // Removed first, so a case with empty bytes simply leaves the file missing.
    std::filesystem::remove(damaged);
    if (!c.bytes.empty()) testsupport::WriteFile(damaged, c.bytes);
    platform::FontAtlas loaded;
    std::string warning, error;
    // Damage to the baked pair must not fail the load: it succeeds with a warning, and the result
    // must equal a fresh bake.
    ASSERT_TRUE(platform::LoadFontAtlas(dir.Path(), loaded, warning, error)) << error;
    EXPECT_NE(warning.find(damaged.string() + ": "), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
    EXPECT_NE(warning.find("baked at launch instead"), std::string::npos) << warning;
    ExpectSameAtlas(loaded, baked);
  }
}

// The baked pair stays intact here and only the font is harmed, so a loader that trusted the pair
// without reading the font would wrongly succeed.
TEST_F(DamagedBake, ABrokenFontIsAnErrorWhateverTheBakeSays) {
  // The bake names the font it came from; without that font nothing is drawn.
  struct Case {
    const char* name;
    std::string bytes;
    const char* says;
  };
  // Read up front, since the first case deletes the file and nothing restores it.
  const std::string font = testsupport::ReadFile(dir / platform::kUiFontFile);
  const Case cases[] = {
      {"missing", "", "cannot open the font file"},
      {"truncated", font.substr(0, 4000), "not a TrueType font, or a truncated one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Does no harm in the second case, where the file is already gone: remove then just returns
    // false.
    std::filesystem::remove(dir / platform::kUiFontFile);
    if (!c.bytes.empty()) testsupport::WriteFile(dir / platform::kUiFontFile, c.bytes);
    platform::FontAtlas loaded;
    std::string warning, error;
    EXPECT_FALSE(platform::LoadFontAtlas(dir.Path(), loaded, warning, error));
    // Path and reason must stand side by side in the error, stricter than the warning checks
    // above, which look for them separately.
    EXPECT_NE(error.find((dir / platform::kUiFontFile).string() + ": " + c.says), std::string::npos)
        << error;
  }
}

}  // namespace
