#pragma once
// Sprites: a picture from a PNG under content/, named by path. Loading checks the whole file
// (every chunk and its checksum) and decodes it once, so a damaged picture is refused where the
// scene names it; only its size in texels is kept. A SpriteRenderer shows one sprite on its
// object; the window's renderer does not draw sprites (the game's sprites are only measured).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/math/color.h"
#include "platform/scene/describe.h"

namespace platform {

struct Sprite {
  static constexpr const char* kAssetKind = "sprite path (a PNG file)";
  std::string path;    // the content path, which is also its texture's
  int32_t width = 0;   // texels
  int32_t height = 0;  // texels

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
