/*
 * Flies a pooled leaf to a fixed point and switches it off there. OnEnable draws a new speed and
 * spin for each use, GetTarget starts the flight, and OnFrame moves the leaf until it arrives.
 */
#include "game/world/leaf_move.h"

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/random/random.h"
#include "platform/scene/type_builder.h"

namespace game {

void LeafMove::Describe(platform::TypeBuilder<LeafMove>& t) {
  t.State("hasTarget", &LeafMove::hasTarget);
  t.State("targetPos", &LeafMove::targetPos);
  t.State("speed", &LeafMove::speed);
  t.State("rot", &LeafMove::rot);
}

void LeafMove::OnEnable() {
  platform::Random& random = Service<platform::Random>();
  speed = random.Range(2.0f, 6.0f);
  const auto x = static_cast<float>(random.Range(0, 360));
  const auto y = static_cast<float>(random.Range(0, 360));
  const auto z = static_cast<float>(random.Range(0, 360));
  // Used as degrees per second about each axis, since OnFrame scales it by the frame's time.
  rot = {x, y, z};
}

void LeafMove::OnFrame() {
  if (!hasTarget) return;
  platform::Node& n = GetNode();
  if (platform::Distance(n.Position(), targetPos) <= kArrival) {
    GetObject().SetActive(false);
    return;
  }
  const float dt = FrameTime();
  n.SetPosition(platform::MoveTowards(n.Position(), targetPos, speed * dt));
  n.Rotate(rot * dt, platform::Space::kSelf);
}

void LeafMove::OnDisable() {
  // Without this a reused leaf would set off for its previous target as soon as it is switched on.
  hasTarget = false;
}

void LeafMove::GetTarget(platform::Vec3 _target) {
  targetPos = _target;
  hasTarget = true;
}

}  // namespace game
