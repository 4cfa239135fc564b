#pragma once
// Spins its object at a constant rate: `rot` degrees per second about the object's own x, y and
// z axes, turned by the frame's time so the rate holds at any frame rate. The accumulated turn
// lives in the object's rotation.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

namespace game {

class RotObject : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RotObject";
  static void Describe(platform::TypeBuilder<RotObject>& t);

  void OnFrame() override;

  platform::Vec3 rot;
};

}  // namespace game
