#pragma once
// Sprites: a picture from a PNG under content/, named by path. Loading checks the whole file
// (every chunk and its checksum) and decodes it once, so a damaged picture is refused where the
// scene names it; its size and its pixels are kept, for the interface's images to draw. A
// SpriteRenderer shows one sprite on its object; the window's scene renderer does not draw them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/scene/describe.h"

namespace platform {

struct Sprite {
  static constexpr const char* kAssetKind = "sprite path (a PNG file)";
  std::string path;           // the content path, which is also its texture's
  int32_t width = 0;          // texels
  int32_t height = 0;         // texels
  std::vector<uint8_t> rgba;  // width × height texels, 8-bit RGBA, top row first

  // A file that is not a whole, sound PNG, or one of no size or over 4096 texels a side, is
  // refused in `error`.
  static std::shared_ptr<const Sprite> Load(const std::string& file, const std::string& contentPath,
                                            std::string& error);
};

class SpriteRenderer : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SpriteRenderer";
  static void Describe(TypeBuilder<SpriteRenderer>& t);

  const Sprite* sprite = nullptr;
  ColorRGBA color = ColorRGBA::White();
};

}  // namespace platform
