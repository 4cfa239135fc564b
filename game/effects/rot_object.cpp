#include "game/effects/rot_object.h"

#include "platform/core/node.h"

namespace game {

void RotObject::OnFrame() {
  const float dt = FrameTime();
  GetNode().Rotate(rot * dt, host::Space::kSelf);
}

}  // namespace game
