#pragma once
// The character's look: one model with its own animation controller per PlayerState, picked
// from the balance in bands of 20 points, with a short transformation when it changes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/runner/player_state.h"
#include "platform/animation/animator.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/sequence/sequence.h"

namespace game {

class PlayerMove;

class PlayerTransformation : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PlayerTransformation";
  static void Describe(platform::TypeBuilder<PlayerTransformation>& t);
  static bool Validate(const PlayerTransformation& p, std::string& field, std::string& reason);

  // The state for a balance; above 100 the look stays as it is.
  static PlayerState StateFor(int32_t balance, PlayerState current);

  void Check(int32_t _balance);

  std::vector<platform::Ref<platform::Animator>> animators;
  PlayerState state = PlayerState::RED2;
  PlayerState oldState = PlayerState::RED2;
  platform::Ref<PlayerMove> player;
  platform::ObjectRef greenEffect;
  platform::ObjectRef redEffect;

 private:
  platform::Sequence EffectDelay(bool isGreen);

  int32_t currentAnimator = 0;
};

}  // namespace game
