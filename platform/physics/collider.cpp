#include "platform/physics/collider.h"

#include <btBulletDynamicsCommon.h>

#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
#include "platform/scene/type_builder.h"

namespace host {

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  DescribeCollider(t);
  t.Field("size", &BoxCollider::size).Help("edge lengths along the object's own axes");
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  DescribeCollider(t);
  t.Field("radius", &SphereCollider::radius).Help("scaled by the largest axis of the scale");
}

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  DescribeCollider(t);
  t.Field("radius", &CapsuleCollider::radius);
  t.Field("height", &CapsuleCollider::height).Help("end to end, caps included");
  t.Field("direction", &CapsuleCollider::direction).Range(0, 2).Help("axis: 0 x, 1 y, 2 z");
}

Collider::Collider(ShapeKind kind) : kind_(kind) {}

// Out of line: the shape and world object types are complete only here.
Collider::~Collider() {
  if (world_) world_->RemoveCollider(*this, true);
}

RigidBody* Collider::AttachedRigidBody() const {
  if (world_) return body_;
  return GetObject().GetBehaviourInParent<RigidBody>();
}

void Collider::OnEnable() {
  // A scene without a physics world (a tool, a test of something else) keeps its colliders idle.
  if (Physics* p = ServicesOf(*this).Find<Physics>()) p->AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_) world_->RemoveCollider(*this, false);
}

void Collider::OnDestroy() {
  if (world_) world_->RemoveCollider(*this, false);
}

bool Collider::NonNegative(float v, const char* field, std::string& outField, std::string& reason) {
  if (v >= 0) return true;
  outField = field;
  reason = std::string("a collider's ") + field + " cannot be negative, found " +
           Json(JsonFloat(v)).dump();
  return false;
}

bool BoxCollider::Validate(const BoxCollider& c, std::string& field, std::string& reason) {
  if (c.size.x >= 0 && c.size.y >= 0 && c.size.z >= 0) return true;
  field = "size";
  reason = "a box's size cannot be negative, found " + JsonVec3(c.size).dump();
  return false;
}

bool SphereCollider::Validate(const SphereCollider& c, std::string& field, std::string& reason) {
  return NonNegative(c.radius, "radius", field, reason);
}

bool CapsuleCollider::Validate(const CapsuleCollider& c, std::string& field, std::string& reason) {
  return NonNegative(c.radius, "radius", field, reason) &&
         NonNegative(c.height, "height", field, reason);
}

}  // namespace host
