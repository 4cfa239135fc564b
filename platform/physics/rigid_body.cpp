#include "platform/physics/rigid_body.h"

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics.h"

namespace host {

// Out of line: the world library's types are complete only here.
RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
  if (world_) world_->RemoveBody(*this, true);
}

bool RigidBody::Validate(const RigidBody& b, std::string& field, std::string& reason) {
  if (b.isKinematic || b.mass > 0) return true;
  field = "mass";
  reason =
      "a body moved by forces needs a mass above zero, found " + Json(JsonFloat(b.mass)).dump();
  return false;
}

void RigidBody::OnEnable() {
  if (Physics* p = ServicesOf(*this).Find<Physics>()) p->AddBody(*this);
}

void RigidBody::OnDisable() {
  if (world_) world_->RemoveBody(*this, false);
}

void RigidBody::OnDestroy() {
  if (world_) world_->RemoveBody(*this, false);
}

void RigidBody::AddForce(Vec3 force) {
  // The world clears its forces after each step, so this acts over the next one only.
  if (dynamic_) body_->applyCentralForce(ToBt(force));
}

Vec3 RigidBody::Velocity() const {
  return dynamic_ ? FromBt(body_->getLinearVelocity()) : velocity;
}

void RigidBody::SetKinematic(bool kinematic) {
  if (kinematic == isKinematic) return;
  isKinematic = kinematic;
  if (world_) world_->SetKinematic(*this, kinematic);
}

void RigidBody::SetUseGravity(bool use) {
  if (use == useGravity) return;
  useGravity = use;
  if (world_) world_->SetUseGravity(*this);
}

}  // namespace host
