#include "game/world/tree_controller.h"

#include "game/pool/object_pool.h"
#include "game/world/nature_controller.h"
#include "game/world/toon_colors.h"
#include "platform/core/node.h"
#include "platform/random/random.h"

namespace game {

void TreeController::Check(float balance, bool isEffect) {
  const float b = balance;
  for (size_t i = 0; i < leafs.size(); ++i) {
    host::SceneObject* leaf = leafs[i].Get();
    if (!leaf) continue;
    leaf->GetNode().SetLocalScale({b, b, b});
    if (i != 0 || !isEffect) continue;
    host::Renderer* r = myRenderer.Get();
    NatureController* nature = NatureController::shared.Get();
    ObjectPool* pool = ObjectPool::SharedInstance.Get();
    if (!r || !nature || !pool || !r->IsVisible()) continue;
    if (b < nature->startVal) {
      if (host::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeWither, 5)) {
        fx->GetNode().SetPosition(leaf->GetNode().Position());
        const auto turn = static_cast<float>(Service<host::Random>().Range(0, 360));
        fx->GetNode().SetEuler({0, turn, 0});
        fx->SetActive(true);
      }
    } else if (b > nature->startVal) {
      if (host::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeHeal, 2.5f)) {
        fx->GetNode().SetPosition(GetNode().Position() + host::Vec3::Up() * 2.2f);
        fx->SetActive(true);
      }
    }
  }
  ChangeMat(b);
}

void TreeController::ChangeMat(float balance) {
  host::Renderer* r = myRenderer.Get();
  host::Material* m = r ? r->OwnMaterial(0) : nullptr;
  if (!m) return;
  SetToonColors(*m, balance, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                {bShadowColor, gShadowColor});
}

}  // namespace game
