#pragma once
#include <string_view>

#include "game/runner/player_state.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// How the balance bar moves, beside what it shows: its slider eases to a new score by itself;
// when the score crosses the middle the new side's fill grows from the centre instead of taking
// over the old one's length; and a change of the character's look flashes the bar. It comes
// before the slider on their object, so a new side is drawn from the centre in the same frame.
class BalanceBarFeel : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "BalanceBarFeel";
  static void Describe(platform::TypeBuilder<BalanceBarFeel>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  platform::Ref<platform::Slider> slider;
  platform::Ref<platform::Image> flash;
  float flashSeconds = 0.35f;
  float flashAlpha = 0.7f;

 private:
  bool green = true;
  PlayerState look = PlayerState::NORMAL;
  float flashLeft = 0;  // seconds
};

}  // namespace game
