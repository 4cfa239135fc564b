#pragma once
// The reaction of a solid obstacle: the character falls over it beside a short effect.
#include <string_view>

#include "game/hazards/obstacle_if.h"
#include "platform/core/behaviour.h"

namespace game {

class BlockObstacle : public platform::Behaviour, public ObstacleIF {
 public:
  static constexpr std::string_view kTypeName = "BlockObstacle";

  // How long the effect stays, and how far above the character it shows.
  static constexpr float kEffectSeconds = 3;
  static constexpr float kEffectHeight = 0.7f;

  void Action() override;
};

}  // namespace game
