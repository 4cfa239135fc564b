#include "platform/physics/rigid_body.h"

#include "platform/physics/bullet_convert.h"
#include "platform/physics/physics.h"
#include "platform/scene/type_builder.h"

namespace host {

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
  t.Field("mass", &RigidBody::mass).Help("kilograms; above zero unless kinematic");
  t.Field("isKinematic", &RigidBody::isKinematic)
      .Help("moved by the scene graph, not by forces or gravity");
  t.Field("useGravity", &RigidBody::useGravity);
  t.State("velocity", &RigidBody::velocity);
}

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

void RigidBody::SetVelocity(Vec3 v) {
  velocity = v;
  if (dynamic_) body_->setLinearVelocity(ToBt(v));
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
