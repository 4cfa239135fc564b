#pragma once
// The two-sided balance bar: a plain holder of the parts PlayerMove drives.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

class SliderSwitcher : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SliderSwitcher";
  static void Describe(platform::TypeBuilder<SliderSwitcher>& t);

  SliderSwitcher() : center(0.5f) {}

  platform::Ref<platform::Slider> _slider;
  platform::Ref<platform::Image> bg;
  platform::Ref<platform::Image> greenImage;
  platform::Ref<platform::Image> redImage;

 private:
  float center;
};

}  // namespace game
