/*
 * Turns changes of the player's balance into signed numbers that float up and fade over the
 * character. OnFrame compares the balance with lastBalance, hands a difference to the label whose
 * turn it is, then ages, fades and places the labels in use. labels and shown run in parallel: one
 * index names a label and its age. OnFirstActive sizes shown and hides the labels, and until it
 * has run no popup can start.
 */
#include "game/ui/score_popups.h"

#include <cstdio>

#include "game/runner/player_move.h"
#include "platform/core/scene_object.h"
#include "platform/math/mat4.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "platform/scene/type_builder.h"

namespace game {

void ScorePopups::Describe(platform::TypeBuilder<ScorePopups>& t) {
  t.Field("labels", &ScorePopups::labels).Help("Labels of the canvas that take turns.");
  t.Field("gainColor", &ScorePopups::gainColor);
  t.Field("lossColor", &ScorePopups::lossColor);
  t.Field("seconds", &ScorePopups::seconds).Range(0.05f, 5);
  t.Field("rise", &ScorePopups::rise).Range(0, 1).Help("Of the screen's height, over a life.");
  t.State("lastBalance", &ScorePopups::lastBalance);
}

void ScorePopups::OnFirstActive() {
  shown.assign(labels.size(), Shown{});
  for (const platform::Ref<platform::TextLabel>& l : labels)
    if (platform::TextLabel* label = l.Get()) label->color.a = 0;
  if (const PlayerMove* p = PlayerMove::player.Get()) lastBalance = p->balance;
}

void ScorePopups::Place(platform::TextLabel& label, const Shown& s, platform::Vec3 head) const {
  platform::UiRect* rect = label.GetObject().GetBehaviour<platform::UiRect>();
  const platform::Camera* cam = platform::Camera::Main(GetScene());
  if (!rect || !cam) return;
  const platform::Vec3 v = cam->ViewMatrix().MultiplyPoint3x4(head);
  // A point at or behind the near plane has no usable projection, so the label is hidden for this
  // frame. OnFrame sets the alpha before calling Place, which lets this zero stand.
  if (v.z <= cam->nearClip) {
    label.color.a = 0;
    return;
  }
  const platform::Vec3 ndc = cam->ProjectionMatrix(cam->Aspect()).MultiplyPoint(v);
  const float t = s.age / seconds;
  // Maps -1..1 to 0..1 with y turned to run downwards, so subtracting moves up: ndc.y 0 at half
  // life with rise 0.12 gives 0.5 - 0.06 = 0.44.
  const platform::Vec2 at{(ndc.x + 1) / 2, (1 - ndc.y) / 2 - rise * t};
  rect->anchorMin = at;
  rect->anchorMax = at;
}

void ScorePopups::OnFrame() {
  const PlayerMove* p = PlayerMove::player.Get();
  // A lastBalance below 0 means no balance is known yet, so the first one seen is not shown as a
  // gain.
  if (p && lastBalance >= 0 && p->balance != lastBalance && !shown.empty()) {
    const int32_t delta = p->balance - lastBalance;
    Shown& s = shown[static_cast<size_t>(next)];
    platform::TextLabel* label = labels[static_cast<size_t>(next)].Get();
    next = (next + 1) % static_cast<int32_t>(shown.size());
    if (label) {
      char text[16];
      std::snprintf(text, sizeof text, "%+d", static_cast<int>(delta));
      label->text.assign(text);  // short: kept in the string itself
      label->color = delta > 0 ? gainColor : lossColor;
      s.age = 0;
    }
  }
  // Taken over even when no label showed the change, so that it does not turn up later.
  if (p) lastBalance = p->balance;
  const float dt = FrameTime();
  for (size_t i = 0; i < shown.size(); ++i) {
    Shown& s = shown[i];
    platform::TextLabel* label = labels[i].Get();
    if (s.age < 0 || !label) continue;
    if (s.age >= seconds) {
      s.age = -1;
      label->color.a = 0;
      continue;
    }
    const float t = s.age / seconds;
    // Fades slowly at first: 0.75 is left at half life.
    label->color.a = 1 - t * t;
    // Over the character's head, which the camera follows: it reads there, where the eye is.
    if (p) Place(*label, s, p->GetNode().Position() + platform::Vec3{0, 2.1f, 0});
    s.age += dt;
  }
}

}  // namespace game
