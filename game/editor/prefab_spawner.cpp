/*
 * On first activation with isInGame set, has the live lists in spawners copy their prefabs into
 * the scene; with it off, as in the editor, nothing is copied.
 */
#include "game/editor/prefab_spawner.h"
#include "platform/scene/type_builder.h"

namespace game {

void PrefabSpawner::Describe(platform::TypeBuilder<PrefabSpawner>& t) {
  t.Field("spawners", &PrefabSpawner::spawners).Help("The lists saved and replayed.");
  t.Field("isInGame", &PrefabSpawner::isInGame)
      .Help("Replay the lists when first active (a level); off in the editor.");
}

void PrefabSpawner::OnFirstActive() {
  if (!isInGame) return;
  for (const platform::Ref<ObjectList>& list : spawners)
    if (ObjectList* l = list.Get()) l->CreateObjects();
}

}  // namespace game
