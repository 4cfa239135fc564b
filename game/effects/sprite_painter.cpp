#include "game/effects/sprite_painter.h"

#include <string>

#include "platform/log/log.h"
#include "platform/scene/type_builder.h"

namespace game {

void SpritePainter::Describe(platform::TypeBuilder<SpritePainter>& t) {
  t.Field("_sr", &SpritePainter::_sr).Required().Help("The sprite renderer it measures.");
}

void SpritePainter::OnFirstActive() {
  // The renderer's sprite is required by its own type, so it is there.
  const platform::Sprite& sprite = *_sr->sprite;
  platform::Log& log = Service<platform::Log>();
  log.Debug(std::to_string(sprite.width));
  log.Debug(std::to_string(sprite.height));
}

}  // namespace game
