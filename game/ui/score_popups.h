#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// Every change of the score shows as it happens: "+10" in green or "-10" in red rises over the
// character's head and fades. A few labels of the canvas take turns, so nothing is made
// while running.
class ScorePopups : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ScorePopups";
  static void Describe(platform::TypeBuilder<ScorePopups>& t);

  void OnFirstActive() override;
  void OnFrame() override;

  std::vector<platform::Ref<platform::TextLabel>> labels;
  platform::ColorRGBA gainColor{0.46f, 1, 0.1f, 1};
  platform::ColorRGBA lossColor{1, 0.3f, 0.15f, 1};
  float seconds = 0.9f;  // each label's life
  float rise = 0.12f;    // of the screen's height, over its life

 private:
  struct Shown {
    float age = -1;  // below 0: free
  };
  void Place(platform::TextLabel& label, const Shown& s, platform::Vec3 head) const;

  int32_t lastBalance = -1;
  int32_t next = 0;
  std::vector<Shown> shown;
};

}  // namespace game
