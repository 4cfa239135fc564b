#include "game/world/leaf_move.h"

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/random/random.h"
#include "platform/scene/type_builder.h"

namespace game {

void LeafMove::Describe(host::TypeBuilder<LeafMove>& t) {
  t.State("hasTarget", &LeafMove::hasTarget);
  t.State("targetPos", &LeafMove::targetPos);
  t.State("speed", &LeafMove::speed);
  t.State("rot", &LeafMove::rot);
}

void LeafMove::OnEnable() {
  host::Random& random = Service<host::Random>();
  speed = random.Range(2.0f, 6.0f);
  const auto x = static_cast<float>(random.Range(0, 360));
  const auto y = static_cast<float>(random.Range(0, 360));
  const auto z = static_cast<float>(random.Range(0, 360));
  rot = {x, y, z};
}

void LeafMove::OnFrame() {
  if (!hasTarget) return;
  host::Node& n = GetNode();
  if (host::Distance(n.Position(), targetPos) <= kArrival) {
    GetObject().SetActive(false);
    return;
  }
  const float dt = FrameTime();
  n.SetPosition(host::MoveTowards(n.Position(), targetPos, speed * dt));
  n.Rotate(rot * dt, host::Space::kSelf);
}

void LeafMove::OnDisable() {
  hasTarget = false;
}

void LeafMove::GetTarget(host::Vec3 _target) {
  targetPos = _target;
  hasTarget = true;
}

}  // namespace game
