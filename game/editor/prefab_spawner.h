#pragma once
// Replays its item lists when it first becomes active in a level: every list's template at
// every pose of that list.
#include <string_view>
#include <vector>

#include "game/editor/object_list.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"

namespace game {

class PrefabSpawner : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PrefabSpawner";
  static void Describe(platform::TypeBuilder<PrefabSpawner>& t);

  void OnFirstActive() override;

  std::vector<platform::Ref<ObjectList>> spawners;
  bool isInGame = false;
};

}  // namespace game
