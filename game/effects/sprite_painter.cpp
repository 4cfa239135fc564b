#include "game/effects/sprite_painter.h"

#include <string>

#include "platform/log/log.h"

namespace game {

void SpritePainter::OnFirstActive() {
  // The renderer's sprite is required by its own type, so it is there.
  const host::Sprite& sprite = *_sr->sprite;
  host::Log& log = Service<host::Log>();
  log.Debug(std::to_string(sprite.width));
  log.Debug(std::to_string(sprite.height));
}

}  // namespace game
