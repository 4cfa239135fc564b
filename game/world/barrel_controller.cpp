/*
 * Picks a barrel's look from the band of the score and the direction of the change, then moves its
 * objects there with tweens. Check starts CheckDelay as a sequence, which compares the score with
 * the value NatureController shows at that time. NatureController therefore calls Check before it
 * starts its own transition. Scores from 61 to 80 move and switch nothing.
 */
#include "game/world/barrel_controller.h"

#include "game/world/nature_controller.h"
#include "platform/core/node.h"
#include "platform/scene/type_builder.h"
#include "platform/tween/tween.h"

namespace game {

void BarrelController::Describe(platform::TypeBuilder<BarrelController>& t) {
  t.Field("barrel", &BarrelController::barrel).Required();
  t.Field("mushrooms", &BarrelController::mushrooms).Required();
  t.Field("oilEffect", &BarrelController::oilEffect).Required();
  t.State("isFirst", &BarrelController::isFirst);
}

void BarrelController::Check(int32_t balance) {
  platform::BeginSequence(*this, CheckDelay(balance));
}

namespace {

void SetActive(const platform::ObjectRef& o, bool on) {
  if (platform::SceneObject* s = o.Get()) s->SetActive(on);
}

void Height(platform::Tweener& tw, const platform::ObjectRef& o, float y, float seconds) {
  if (platform::SceneObject* s = o.Get()) tw.MoveLocalY(*s, y, seconds);
}

}  // namespace

platform::Sequence BarrelController::CheckDelay(int32_t balance) {
  const float b = static_cast<float>(balance) / 100.0f;
  const NatureController* nature = NatureController::shared.Get();
  // Without a NatureController both values are equal, so neither worse nor better holds. Otherwise
  // a world at 0.5 and a balance of 35 compare as 0.5 > 0.35, which is worse.
  const float s = nature ? nature->startVal : b;
  const bool worse = s > b;
  const bool better = s < b;
  const bool first = !isFirst;
  platform::Tweener& tw = Service<platform::Tweener>();

  if (balance <= 20) {
    SetActive(mushrooms, false);
    SetActive(barrel, true);
    SetActive(oilEffect, true);
    Height(tw, barrel, 0, 0.5f);
  } else if (balance <= 40) {
    if (first || worse) {
      SetActive(barrel, true);
      if (platform::SceneObject* o = barrel.Get()) {
        const platform::Vec3 p = o->GetNode().LocalPosition();
        // Starts the barrel low, keeping x and z, so that the tween below raises it from -0.8 to
        // -0.1.
        o->GetNode().SetLocalPosition({p.x, -0.8f, p.z});
      }
      Height(tw, barrel, -0.1f, 1);
      Height(tw, mushrooms, -0.3f, 1);
      // As long as the tweens: the mushrooms are switched off once they have sunk, not while still
      // moving.
      co_await platform::WaitSeconds{1};
      SetActive(mushrooms, false);
    } else if (better) {
      SetActive(mushrooms, false);
      Height(tw, barrel, -0.1f, 1);
      SetActive(oilEffect, false);
    }
  } else if (balance <= 60) {
    if (first || better) {
      if (platform::SceneObject* o = mushrooms.Get()) o->GetNode().SetLocalPosition({0, -1, 0});
      SetActive(mushrooms, true);
      Height(tw, mushrooms, -0.1f, 1);
      Height(tw, barrel, -0.5f, 1);
      // The barrel likewise sinks for its full second before it disappears.
      co_await platform::WaitSeconds{1};
      SetActive(barrel, false);
    } else if (worse) {
      Height(tw, mushrooms, -0.1f, 1);
    }
  } else if (balance > 80) {
    SetActive(barrel, false);
    if (first || better) {
      SetActive(mushrooms, true);
      if (platform::SceneObject* o = mushrooms.Get()) tw.MoveLocal(*o, {0, 0, 0}, 1);
    }
  }
  isFirst = true;
}

}  // namespace game
