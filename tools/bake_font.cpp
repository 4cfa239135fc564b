// Bakes the interface font's distance atlas into the content, as the game would bake it at
// launch: content/fonts/DejaVuSans.atlas.png and .atlas.json. Run it after changing the font or
// the bake (platform/ui/font_atlas.cpp); the font atlas test fails until the shipped pair is the
// bake's.
//     build/bin/bake_font content
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/io/atomic_file.h"
#include "platform/ui/font_atlas.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bake_font CONTENT_DIR\n");
    return 2;
  }
  const std::filesystem::path content = argv[1];
  const std::filesystem::path fontFile = content / platform::kUiFontFile;
  const platform::ReadResult font = platform::ReadWholeFile(fontFile);
  if (!font.ok) {
    std::fprintf(stderr, "bake_font: %s\n", font.error.c_str());
    return 1;
  }
  platform::FontAtlas atlas;
  std::string error;
  if (!platform::BakeFontAtlas(font.bytes, atlas, error)) {
    std::fprintf(stderr, "bake_font: %s: %s\n", fontFile.string().c_str(), error.c_str());
    return 1;
  }
  const std::string png = platform::FontAtlasPng(atlas);
  if (png.empty()) {
    std::fprintf(stderr, "bake_font: the atlas cannot be encoded as a PNG\n");
    return 1;
  }
  // The picture first: a metrics file never names pixels that are not there.
  for (const auto& [name, bytes] :
       {std::pair{platform::kUiFontAtlasImage, png},
        std::pair{platform::kUiFontAtlasMetrics, platform::FontAtlasMetricsText(atlas)}}) {
    const platform::WriteResult written = platform::WriteFileAtomically(content / name, bytes);
    if (!written.ok) {
      std::fprintf(stderr, "bake_font: %s\n", written.error.c_str());
      return 1;
    }
    std::printf("bake_font: wrote %s (%zu bytes)\n", (content / name).string().c_str(),
                bytes.size());
  }
  std::printf("bake_font: %zu glyphs, %dx%d atlas, %zu kerning pairs\n", atlas.glyphs.size(),
              atlas.width, atlas.height, atlas.kerning.size());
  return 0;
}
