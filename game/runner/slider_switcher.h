#pragma once
// The two-sided balance bar: a plain holder of the parts PlayerMove drives.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

class SliderSwitcher : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SliderSwitcher";
  static void Describe(host::TypeBuilder<SliderSwitcher>& t);

  SliderSwitcher() : center(0.5f) {}

  host::Ref<host::Slider> _slider;
  host::Ref<host::Image> bg;
  host::Ref<host::Image> greenImage;
  host::Ref<host::Image> redImage;

 private:
  float center;
};

}  // namespace game
