#pragma once
// The falling-leaf burst behaviours the pool makes and hands out. Their own steps (spawning and
// moving the leaves) belong to the world's mood; here they are the types the pool is filled with.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/fields.h"

namespace game {

class LeafSpawner : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LeafSpawner";
};

class LeafMove : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LeafMove";
};

}  // namespace game
