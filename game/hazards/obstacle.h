#pragma once
// The contact handler every obstacle carries: the first obstacle the living character touches
// stops it, plays the reaction found beside it, and loses the level a moment later.
#include <string>
#include <string_view>

#include "game/hazards/obstacle_if.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class Obstacle : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Obstacle";
  static void Describe(platform::TypeBuilder<Obstacle>& t);
  // The object must carry a reaction: an obstacle without one would stop the run and do nothing.
  static bool Validate(const Obstacle& o, std::string& field, std::string& reason);

  // Seconds from the contact to the level's loss.
  static constexpr float kLoseDelay = 1.5f;

  void OnFirstActive() override;
  void OnTriggerEnter(platform::Collider& other) override;

  // The reaction found when first active, or none.
  ObstacleIF* Reaction() const;

 private:
  platform::Sequence LoseDelay();

  platform::Ref<platform::Behaviour> obstacle;
};

}  // namespace game
