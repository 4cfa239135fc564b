/*
 * Answers a behaviour's questions about its node, scene, services and frame time through object_,
 * which must be set before any of these is called.
 */
#include "platform/core/behaviour.h"

#include "platform/core/scene.h"

namespace platform {

Node& Behaviour::GetNode() const {
  return object_->GetNode();
}
Scene& Behaviour::GetScene() const {
  return object_->GetScene();
}
void Behaviour::SetEnabled(bool enabled) {
  object_->GetScene().SetEnabled(*this, enabled);
}
Services& ServicesOf(const Behaviour& b) {
  return b.GetScene().GetServices();
}
float Behaviour::FrameTime() const {
  return object_->GetScene().Clock().frameTime;
}

}  // namespace platform
