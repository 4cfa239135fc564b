/*
 * Turns the object each frame by rate times frame time: 90 degrees per second over 0.02 s gives
 * 1.8 degrees.
 */
#include "game/effects/rot_object.h"

#include "platform/core/node.h"
#include "platform/scene/type_builder.h"

namespace game {

void RotObject::Describe(platform::TypeBuilder<RotObject>& t) {
  t.Field("rot", &RotObject::rot).Help("Degrees per second about the object's own x, y and z.");
}

void RotObject::OnFrame() {
  const float dt = FrameTime();
  GetNode().Rotate(rot * dt, platform::Space::kSelf);
}

}  // namespace game
