/*
 * Registers the bar's slider and its three images as required fields and its center value as
 * state; no per-frame logic runs here.
 */
#include "game/runner/slider_switcher.h"

#include "platform/scene/type_builder.h"

namespace game {

void SliderSwitcher::Describe(platform::TypeBuilder<SliderSwitcher>& t) {
  t.Field("_slider", &SliderSwitcher::_slider).Required();
  t.State("center", &SliderSwitcher::center);
  t.Field("bg", &SliderSwitcher::bg).Required();
  t.Field("greenImage", &SliderSwitcher::greenImage).Required();
  t.Field("redImage", &SliderSwitcher::redImage).Required();
}

}  // namespace game
