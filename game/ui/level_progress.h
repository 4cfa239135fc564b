#pragma once
// The in-game interface's own behaviours live in game/ui: they show the level's state (how far
// the run has come, the pause menu) without taking part in its rules.
#include <cstdint>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The thin bar at the top of the in-game interface: fills from 0 to 1 as the character moves
// along the path (distance travelled over the path's length; crossing the finish line, which
// stands just before the road's end, fills it), with "Level N" from the stored counter.
class LevelProgress : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "LevelProgress";
  static void Describe(platform::TypeBuilder<LevelProgress>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  // The share of the path behind the character, 0 to 1; 0 without a character or path.
  float Progress() const { return progress; }

  platform::Ref<platform::Image> fill;
  platform::Ref<platform::TextLabel> label;

 private:
  void Measure();

  float progress = 0;
  int32_t shownLevel = 0;
};

}  // namespace game
