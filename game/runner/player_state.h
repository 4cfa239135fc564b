#pragma once
#include <cstdint>
#include <utility>

#include "platform/scene/enum_names.h"

namespace game {

// The character's five looks, from the most polluted to the healthiest.
enum class PlayerState : int32_t { RED2 = 0, RED1 = 1, NORMAL = 2, GREEN1 = 3, GREEN2 = 4 };

}  // namespace game

template <>
struct platform::EnumNames<game::PlayerState> {
  static constexpr std::pair<game::PlayerState, const char*> kNames[] = {
      {game::PlayerState::RED2, "RED2"},
      {game::PlayerState::RED1, "RED1"},
      {game::PlayerState::NORMAL, "NORMAL"},
      {game::PlayerState::GREEN1, "GREEN1"},
      {game::PlayerState::GREEN2, "GREEN2"}};
};
