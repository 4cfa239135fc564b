/*
 * Picks withering, healing or nothing by comparing the new balance with the controller's startVal,
 * then places an effect taken from the pool before switching it on.
 */
#include "game/world/tree_effect.h"

#include "game/pool/object_pool.h"
#include "game/world/nature_controller.h"
#include "platform/core/node.h"
#include "platform/random/random.h"
#include "platform/render/renderer.h"

namespace game {

void ShowTreeEffect(const platform::Behaviour& tree, const platform::Renderer& look, float balance,
                    const platform::Node& witherAt, float witherLift, bool heals) {
  NatureController* nature = NatureController::shared.Get();
  ObjectPool* pool = ObjectPool::SharedInstance.Get();
  if (!nature || !pool || !look.IsVisible()) return;
  // Needs startVal to hold the old look still: at 0.5, a balance of 0.3 withers, 0.7 can heal and
  // 0.5 shows nothing.
  if (balance < nature->startVal) {
    if (platform::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeWither, 5)) {
      platform::Vec3 at = witherAt.Position();
      // Unraised, the position is taken as read: adding a zero lift would turn -0 into 0.
      if (witherLift != 0) at = at + platform::Vec3::Up() * witherLift;
      fx->GetNode().SetPosition(at);
      // Drawn only once the pool has handed out an effect, so trees that show nothing use up no
      // random numbers.
      const auto turn = static_cast<float>(tree.Service<platform::Random>().Range(0, 360));
      fx->GetNode().SetEuler({0, turn, 0});
      fx->SetActive(true);
    }
  } else if (balance > nature->startVal && heals) {
    if (platform::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeHeal, 2.5f)) {
      fx->GetNode().SetPosition(tree.GetNode().Position() + platform::Vec3::Up() * 2.2f);
      fx->SetActive(true);
    }
  }
}

}  // namespace game
