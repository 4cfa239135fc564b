/*
 * Waits for PlayerMove's isDead, then lets one timer, since, drive both the fading flash on the
 * edge images and the dying shake of the camera. The hit flag is set once and not cleared here, so
 * a death is answered a single time. A set shaken reference means that a shake is still running.
 */
#include "game/ui/hit_feedback.h"

#include <cmath>

#include "game/runner/player_move.h"
#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/render/camera.h"
#include "platform/scene/type_builder.h"

namespace game {

void HitFeedback::Describe(platform::TypeBuilder<HitFeedback>& t) {
  t.Field("edges", &HitFeedback::edges).Help("Images along the screen's edges that flash.");
  t.Field("flashSeconds", &HitFeedback::flashSeconds).Range(0, 5);
  t.Field("flashAlpha", &HitFeedback::flashAlpha).Range(0, 1);
  t.Field("shakeSeconds", &HitFeedback::shakeSeconds).Range(0, 5);
  t.Field("shakeAmount", &HitFeedback::shakeAmount).Range(0, 5);
  t.State("hit", &HitFeedback::hit);
  t.State("since", &HitFeedback::since);
}

void HitFeedback::SetFlash(float alpha) {
  for (const platform::Ref<platform::Image>& e : edges)
    if (platform::Image* i = e.Get()) i->color.a = alpha;
}

void HitFeedback::OnFrame() {
  const PlayerMove* player = PlayerMove::player.Get();
  if (!hit) {
    if (!player || !player->isDead) return;
    hit = true;
    since = 0;
    // Only a camera still riding with the character shakes: a finale's has its own flight.
    if (platform::Camera* c = platform::Camera::Main(GetScene());
        c && c->GetObject().Parent() != nullptr) {
      shaken = &c->GetObject();
      // Kept because every shaken frame is written as rest plus an offset; adding to the current
      // position would let the camera drift.
      rest = c->GetNode().LocalPosition();
    }
  } else {
    since += FrameTime();
  }
  const float flash = flashSeconds > 0 ? 1 - since / flashSeconds : 0;
  // Halfway through the default 0.6 seconds this gives 0.6 * 0.5 = 0.3; past the end the clamp
  // holds it at 0.
  SetFlash(flashAlpha * platform::Clamp(flash, 0.0f, 1.0f));
  if (platform::SceneObject* cam = shaken.Get()) {
    // A shakeSeconds of 0 fails this test straight away, which also avoids the division.
    if (since < shakeSeconds) {
      const float k = shakeAmount * (1 - since / shakeSeconds);
      cam->GetNode().SetLocalPosition(
          rest + platform::Vec3{k * platform::Sin(since * 70.0f),
                                k * 0.6f * platform::Sin(since * 53.0f + 1), 0});
    } else {
      // Puts the camera back exactly, whatever offset the last shaken frame left.
      cam->GetNode().SetLocalPosition(rest);
      shaken = nullptr;
    }
  }
}

}  // namespace game
