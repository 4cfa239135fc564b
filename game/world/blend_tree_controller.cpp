#include "game/world/blend_tree_controller.h"

#include "game/pool/object_pool.h"
#include "game/world/nature_controller.h"
#include "game/world/toon_colors.h"
#include "platform/core/node.h"
#include "platform/random/random.h"

namespace game {

void BlendTreeController::Check(float balance, bool isFirst, bool isEffect) {
  host::SkinnedMeshRenderer* r = myRenderer.Get();
  if (!r) return;
  const float b = balance;
  // Visibility only decides the effect, so it is asked only when an effect could follow.
  if (isEffect && !isFirst && r->IsVisible()) {
    NatureController* nature = NatureController::shared.Get();
    ObjectPool* pool = ObjectPool::SharedInstance.Get();
    if (nature && pool) {
      if (b < nature->startVal) {
        if (host::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeWither, 5)) {
          fx->GetNode().SetPosition(GetNode().Position() + host::Vec3::Up() * 2.0f);
          const auto turn = static_cast<float>(Service<host::Random>().Range(0, 360));
          fx->GetNode().SetEuler({0, turn, 0});
          fx->SetActive(true);
        }
      } else if (b > nature->startVal && !leafs.empty()) {
        if (host::SceneObject* fx = pool->GetPooledEffect(ObjectPool::kTreeHeal, 2.5f)) {
          fx->GetNode().SetPosition(GetNode().Position() + host::Vec3::Up() * 2.2f);
          fx->SetActive(true);
        }
      }
    }
  }
  r->SetBlendShapeWeight(0, 100 - b * 100);
  SetColors(*r, b);
}

void BlendTreeController::BlendAnim(float _lerp) {
  host::SkinnedMeshRenderer* r = myRenderer.Get();
  if (!r) return;
  r->SetBlendShapeWeight(0, _lerp);
  SetColors(*r, (100 - _lerp) / 100);
}

void BlendTreeController::SetColors(host::SkinnedMeshRenderer& r, float f) {
  if (host::Material* body = r.OwnMaterial(0))
    SetToonColors(*body, f, {bColor, gColor}, {bHighlightColor, gHighlightColor},
                  {bShadowColor, gShadowColor});
  if (r.MaterialCount() < 2) return;
  if (host::Material* foliage = r.OwnMaterial(1))
    SetToonColors(*foliage, f, {leafBadColor, leafColor}, {leafBadHighColor, leafHighColor},
                  {leafBadShadowColor, leafShadowColor});
}

}  // namespace game
