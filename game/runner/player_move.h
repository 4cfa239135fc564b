#pragma once
// The player character's behaviour. So far it carries the nature score and registers itself as
// the single instance; steering and the run start join it with the runner.
#include <cstdint>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/fields.h"

namespace game {

class PlayerMove : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerMove";
  static void Describe(host::TypeBuilder<PlayerMove>& t) {
    t.Field("balance", &PlayerMove::balance).Range(0, 100);
  }

  static host::Ref<PlayerMove> player;

  void OnCreate() override { player = this; }

  int32_t balance = 0;
};

}  // namespace game
