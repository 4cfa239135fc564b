#pragma once
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// The waiting level's welcome: the game's name, "Tap to play" and the level's number over the
// road until the first press; then it fades away with the run's start, as the hint does.
class StartScreen : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "StartScreen";
  static void Describe(platform::TypeBuilder<StartScreen>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  std::vector<platform::Ref<platform::TextLabel>> labels;
  std::vector<platform::Ref<platform::Image>> images;
  platform::Ref<platform::TextLabel> levelLabel;  // given "Level N"
  float fadeSeconds = 0.3f;

 private:
  void Show(float k);

  float opacity = 1;
  std::vector<float> labelAlpha, imageAlpha;  // each one's own alpha, taken at the start
};

}  // namespace game
