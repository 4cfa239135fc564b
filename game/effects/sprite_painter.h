#pragma once
// Reports its sprite's size when first active: the width of the texture behind the sprite of
// its sprite renderer, then its height, in texels, each a log line of the number alone. It
// paints nothing.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/sprite.h"
#include "platform/scene/describe.h"

namespace game {

class SpritePainter : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SpritePainter";
  static void Describe(platform::TypeBuilder<SpritePainter>& t);

  void OnFirstActive() override;

 private:
  platform::Ref<platform::SpriteRenderer> _sr;
};

}  // namespace game
