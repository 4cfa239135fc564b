#pragma once
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// What an obstacle's hit feels like: the camera following the character shakes for a moment
// and the screen's edges flash red, fading out. Driven by the character's death, so it needs
// nothing from the obstacles; it ends where it began (the camera back at its rest).
class HitFeedback : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "HitFeedback";
  static void Describe(platform::TypeBuilder<HitFeedback>& t);

  void OnFrame() override;

  std::vector<platform::Ref<platform::Image>> edges;  // red strips along the screen's edges
  float flashSeconds = 0.6f;
  float flashAlpha = 0.6f;
  float shakeSeconds = 0.35f;
  float shakeAmount = 0.25f;  // units, at the start; it dies away linearly

 private:
  void SetFlash(float alpha);

  bool hit = false;
  float since = 0;  // seconds since the hit
  platform::ObjectRef shaken;
  platform::Vec3 rest;  // the shaken camera's local position before the hit
};

}  // namespace game
