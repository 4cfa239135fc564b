#include "platform/render/sprite.h"

#include <stb/stb_image.h>

#include <cstdio>

namespace host {

std::shared_ptr<const Sprite> Sprite::Load(const std::string& file, const std::string& contentPath,
                                           std::string& error) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    error = "cannot be read";
    return nullptr;
  }
  int w = 0, h = 0, channels = 0;
  const bool ok = stbi_info_from_file(f, &w, &h, &channels) != 0;
  std::fclose(f);
  if (!ok) {
    error = std::string("not a readable image: ") + stbi_failure_reason();
    return nullptr;
  }
  // stb reads other formats too; a sprite is a PNG.
  if (contentPath.size() < 4 || contentPath.compare(contentPath.size() - 4, 4, ".png") != 0) {
    error = "a sprite must be a .png file";
    return nullptr;
  }
  if (w <= 0 || h <= 0) {
    error = "the picture has no size";
    return nullptr;
  }
  auto s = std::make_shared<Sprite>();
  s->path = contentPath;
  s->width = w;
  s->height = h;
  return s;
}

}  // namespace host
