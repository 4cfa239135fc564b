/*
 * Flies and turns the editor camera from held keys and a mouse drag, looked up through the editor
 * key table. Movement happens in the physics step and turning in the frame step, both on the same
 * node. A drag depends on the pointer and rotation stored at the press, which later frames read
 * until the button is let go.
 */
#include "game/editor/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "game/editor/editor_keys.h"
#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/scene/type_builder.h"

namespace game {

void CameraController::Describe(platform::TypeBuilder<CameraController>& t) {
  t.State("speed", &CameraController::speed);
  t.State("sensitivity", &CameraController::sensitivity);
  t.State("cam", &CameraController::cam);
  t.State("anchorPoint", &CameraController::anchorPoint);
  t.State("anchorRot", &CameraController::anchorRot);
}

void CameraController::OnCreate() {
  cam = GetObject().GetBehaviour<platform::Camera>();
}

void CameraController::OnPhysicsStep() {
  const platform::Input& input = Service<platform::Input>();
  // Ctrl+S saves; it does not fly back.
  if (input.KeyHeld("left ctrl") || input.KeyHeld("right ctrl")) return;
  auto held = [&](EditorAction a) { return input.KeyHeld(KeyName(a)); };
  // Each key on its own, so opposite keys cancel.
  platform::Vec3 m;
  // The steps add up without normalising, so at speed 0.5 forward and right together move about
  // 0.71 per step.
  if (held(EditorAction::kFlyForward)) m = m + platform::Vec3::Forward() * speed;
  if (held(EditorAction::kFlyBack)) m = m - platform::Vec3::Forward() * speed;
  if (held(EditorAction::kFlyRight)) m = m + platform::Vec3::Right() * speed;
  if (held(EditorAction::kFlyLeft)) m = m - platform::Vec3::Right() * speed;
  if (held(EditorAction::kFlyUp)) m = m + platform::Vec3::Up() * speed;
  if (held(EditorAction::kFlyDown)) m = m - platform::Vec3::Up() * speed;
  GetNode().Translate(m, platform::Space::kSelf);
}

void CameraController::OnFrame() {
  const platform::Input& input = Service<platform::Input>();
  const int button = ButtonOf(EditorAction::kLook);
  const platform::Vec3 pointer = input.PointerPosition();
  // Point and rotation are taken together, so the turn starts from a zero offset.
  if (input.MouseButtonPressed(button)) {
    anchorPoint = {pointer.y, -pointer.x, 0};
    anchorRot = GetNode().Rotation();
  }
  if (input.MouseButtonHeld(button)) {
    // Always from the rotation at the press plus the whole offset since, never accumulated.
    const platform::Vec3 e = anchorRot.EulerAngles();
    // A press at (100, 200) dragged to (150, 230) with sensitivity 0.2 adds (200 - 230) * 0.2 = -6
    // to the pitch and (-100 + 150) * 0.2 = 10 to the yaw.
    platform::Vec3 turned{e.x + (anchorPoint.x - pointer.y) * sensitivity,
                          e.y + (anchorPoint.y + pointer.x) * sensitivity,
                          e.z + anchorPoint.z * sensitivity};
    // The angles come in [0, 360); the pitch is clamped as a signed angle.
    float pitch = std::fmod(turned.x, 360.0f);
    // The remainder lies within one turn of zero, so one correction is enough: 350 becomes -10,
    // where clamping it directly would give 85.
    if (pitch > 180) pitch -= 360;
    if (pitch < -180) pitch += 360;
    turned.x = std::clamp(pitch, -kMaxPitch, kMaxPitch);
    GetNode().SetRotation(platform::Quat::Euler(turned));
  } else {
    anchorPoint = {pointer.y, -pointer.x, 0};
  }
}

}  // namespace game
