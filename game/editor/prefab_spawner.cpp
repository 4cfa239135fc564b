#include "game/editor/prefab_spawner.h"

namespace game {

void PrefabSpawner::OnFirstActive() {
  if (!isInGame) return;
  for (const host::Ref<ObjectList>& list : spawners)
    if (ObjectList* l = list.Get()) l->CreateObjects();
}

}  // namespace game
