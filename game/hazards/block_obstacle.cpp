#include "game/hazards/block_obstacle.h"

#include "game/pool/object_pool.h"
#include "game/runner/player_move.h"
#include "platform/core/scene_object.h"

namespace game {

void BlockObstacle::Action() {
  PlayerMove* p = PlayerMove::player.Get();
  if (!p) return;
  if (ObjectPool* pool = ObjectPool::SharedInstance.Get()) {
    if (platform::SceneObject* effect =
            pool->GetPooledEffect(ObjectPool::kBlockHit, kEffectSeconds)) {
      // Placed once, where the character was hit; it does not follow the character.
      effect->GetNode().SetPosition(p->GetNode().Position() + platform::Vec3::Up() * kEffectHeight);
      effect->SetActive(true);
    }
  }
  if (platform::Animator* a = p->anim.Get()) a->SetTrigger("Falling2");
}

}  // namespace game
