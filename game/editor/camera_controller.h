#pragma once
// The editor's free-flying camera in build mode: held keys move it along its own axes once per
// physics step, and a drag with the right mouse button turns it.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/render/camera.h"
#include "platform/scene/describe.h"

namespace game {

class CameraController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CameraController";
  static void Describe(platform::TypeBuilder<CameraController>& t);

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnFrame() override;

  float Speed() const { return speed; }
  float Sensitivity() const { return sensitivity; }
  // The pitch stays within this of level, short of straight up and straight down.
  static constexpr float kMaxPitch = 85;

 private:
  // Per physics step, no frame-time scaling: a fixed step moves a fixed distance.
  float speed = 0.5f;
  // Degrees per pixel: an 80-pixel drag turns 16 degrees, not 80 (a look at the sky).
  float sensitivity = 0.2f;
  platform::Ref<platform::Camera> cam;
  // The pointer as (y, -x, 0), so the whole offset since the press turns the camera.
  platform::Vec3 anchorPoint;
  platform::Quat anchorRot;
};

}  // namespace game
