#include "platform/physics/rigid_body.h"

#include <algorithm>
#include <typeinfo>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/scene/type_builder.h"

namespace platform {

namespace {

constexpr float kMinMass = 1e-4f;

btTransform Frame(const Node& n) {
  return btTransform(ToBt(n.Rotation()), ToBt(n.Position()));
}

}  // namespace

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

RigidBody* Physics::FindBody(const Collider& c) const {
  for (const SceneObject* o = &c.GetObject(); o; o = o->Parent())
    for (const auto& beh : o->Behaviours())
      if (auto* b = dynamic_cast<RigidBody*>(beh.get()); b && b->world_ == this) return b;
  return nullptr;
}

btTransform Physics::Relative(const Collider& c, const RigidBody& b) const {
  return Frame(b.GetNode()).inverse() * Bullet::ColliderFrame(c, c.center);
}

void Physics::Attach(Collider& c, RigidBody& b) {
  c.body_ = &b;
  c.child_ = static_cast<int32_t>(b.colliders_.size());
  b.colliders_.push_back(&c);
  RebuildShape(b);
}

void Physics::Detach(Collider& c) {
  RigidBody& b = *c.body_;
  const auto i = static_cast<size_t>(c.child_);
  // The last one takes the free place, as in the compound shape.
  b.colliders_[i] = b.colliders_.back();
  b.colliders_[i]->child_ = static_cast<int32_t>(i);
  b.colliders_.pop_back();
  c.body_ = nullptr;
  c.child_ = -1;
  RebuildShape(b);
}

// Joining and leaving of colliders are rare next to steps: the body is taken out of the world,
// given its new shape and put back, which keeps the world library's caches straight.
void Physics::RebuildShape(RigidBody& b) {
  btRigidBody* body = b.body_.get();
  const bool inWorld = body->isInWorld();
  if (inWorld) bt_->world.removeRigidBody(body);
  while (b.compound_->getNumChildShapes() > 0)
    b.compound_->removeChildShapeByIndex(b.compound_->getNumChildShapes() - 1);
  b.offsetPosition_ = Vec3::Zero();
  b.offsetRotation_ = Quat::Identity();
  b.usesCompound_ = b.colliders_.size() != 1;
  if (b.usesCompound_) {
    for (Collider* c : b.colliders_)
      b.compound_->addChildShape(Relative(*c, b), c->shape_.get());
    body->setCollisionShape(b.compound_.get());
  } else {
    const btTransform rel = Relative(*b.colliders_[0], b);
    b.offsetPosition_ = FromBt(rel.getOrigin());
    b.offsetRotation_ = FromBt(rel.getRotation());
    body->setCollisionShape(b.colliders_[0]->shape_.get());
  }
  PlaceBody(b, /*teleport=*/true);
  UpdateMass(b);
  UpdateResponse(b);
  if (inWorld) {
    bt_->world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bt_->Joined(*body);
    body->forceActivationState(DISABLE_DEACTIVATION);
  }
}

btTransform Physics::BodyFrame(const RigidBody& b) const {
  return Frame(b.GetNode()) * btTransform(ToBt(b.offsetRotation_), ToBt(b.offsetPosition_));
}

void Physics::PlaceBody(RigidBody& b, bool teleport) {
  btRigidBody* body = b.body_.get();
  const btTransform t = BodyFrame(b);
  b.motion_->setWorldTransform(t);
  body->setWorldTransform(t);
  bt_->Placed(*body);
  // A kinematic body keeps its last placement here: the step sweeps it from there.
  if (teleport || b.dynamic_) body->setInterpolationWorldTransform(t);
  if (body->isInWorld()) bt_->world.updateSingleAabb(body);
}

void Physics::UpdateMass(RigidBody& b) {
  btRigidBody* body = b.body_.get();
  if (b.isKinematic) {
    body->setMassProps(0, btVector3(0, 0, 0));
  } else {
    const btScalar m = std::max(b.mass, kMinMass);
    btVector3 inertia(0, 0, 0);
    if (!b.colliders_.empty()) body->getCollisionShape()->calculateLocalInertia(m, inertia);
    body->setMassProps(m, inertia);
  }
  body->updateInertiaTensor();
  // The body's weight is kept as a force: it follows the mass.
  const bool falls = !b.isKinematic && b.useGravity;
  body->setGravity(falls ? bt_->world.getGravity() : btVector3(0, 0, 0));
}

void Physics::UpdateResponse(RigidBody& b) {
  bool allTriggers = !b.colliders_.empty(), anyTrigger = false;
  for (const Collider* c : b.colliders_) {
    allTriggers = allTriggers && c->trigger_;
    anyTrigger = anyTrigger || c->trigger_;
  }
  b.body_->setUserIndex2(anyTrigger ? Bullet::kHasTrigger : 0);
  int flags = b.body_->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (allTriggers) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  b.body_->setCollisionFlags(flags);
}

void Physics::ConfigureMotion(RigidBody& b) {
  btRigidBody* body = b.body_.get();
  int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  body->setCollisionFlags(flags);
  if (b.isKinematic) {
    // Outside every island, as the island pass (which skips kinematic bodies) expects.
    body->setIslandTag(-1);
    body->setCompanionId(-2);
  }
  int f = body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY;
  if (!b.useGravity) f |= BT_DISABLE_WORLD_GRAVITY;
  body->setFlags(f);
  UpdateMass(b);
}

void Physics::AddBody(RigidBody& b) {
  if (b.world_) return;
  b.world_ = this;
  if (bodies_.size() == bodies_.capacity()) ReserveForBodiesOf(b.GetScene());
  bodies_.push_back(&b);
  if (!b.body_) {
    b.compound_ = std::make_unique<btCompoundShape>(false);
    b.motion_ = std::make_unique<btDefaultMotionState>();
    b.body_ = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(1, b.motion_.get(), b.compound_.get()));
    b.body_->setUserPointer(&b);
    b.body_->setUserIndex(Bullet::kBody);
  }
  Watch(b.GetNode());
  btRigidBody* body = b.body_.get();
  b.dynamic_ = false;
  ConfigureMotion(b);
  body->setLinearVelocity(ToBt(b.velocity));
  body->setAngularVelocity(btVector3(0, 0, 0));
  body->clearForces();
  // Its colliders: those on its object and below that have no nearer body. Until now they were
  // static or part of a body further up.
  Adopt(b.GetObject(), b);
  RebuildShape(b);
  bt_->world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  bt_->Joined(*body);
  body->forceActivationState(DISABLE_DEACTIVATION);
  if (!b.isKinematic) AddDynamic(b);
}

void Physics::Adopt(SceneObject& o, RigidBody& b) {
  if (!o.ActiveInScene()) return;
  for (const auto& beh : o.Behaviours()) {
    auto* c = dynamic_cast<Collider*>(beh.get());
    if (!c || c->world_ != this || c->body_ == &b || FindBody(*c) != &b) continue;
    if (c->body_)
      Detach(*c);
    else if (c->staticJoined_)
      LeaveStatic(*c);
    c->body_ = &b;
    c->child_ = static_cast<int32_t>(b.colliders_.size());
    b.colliders_.push_back(c);
  }
  for (Node* child : o.GetNode().Children())
    Adopt(child->GetObject(), b);
}

void Physics::RemoveBody(RigidBody& b, bool destroying) {
  if (b.world_ != this) return;
  bt_->world.removeRigidBody(b.body_.get());
  RemoveDynamic(b);
  bodies_.erase(std::find(bodies_.begin(), bodies_.end(), &b));
  b.world_ = nullptr;
  b.velocity = Vec3::Zero();
  // Its colliders go to the next body up, or stand alone; those about to leave leave now.
  while (!b.colliders_.empty()) {
    Collider& c = *b.colliders_.back();
    b.colliders_.pop_back();
    c.body_ = nullptr;
    c.child_ = -1;
    if (destroying || !c.GetObject().ActiveInScene()) {
      RemoveCollider(c, destroying);
    } else if (RigidBody* other = FindBody(c)) {
      Attach(c, *other);
    } else {
      MakeStatic(c);
    }
  }
  while (b.compound_->getNumChildShapes() > 0)
    b.compound_->removeChildShapeByIndex(b.compound_->getNumChildShapes() - 1);
  b.body_->setCollisionShape(b.compound_.get());
  if (destroying)
    UnwatchNode(b.GetNode());
  else
    Unwatch(b.GetObject());
}

void Physics::ReserveForBodiesOf(Scene& scene) {
  size_t count = 0, bodyColliders = 0;
  scene.ForEachObject([&](SceneObject& o) {
    for (const auto& beh : o.Behaviours()) {
      // By its exact type (nothing derives from a body): this walks every behaviour of the
      // scene, and a cast on each would cost a large level a tenth of its load.
      const Behaviour& any = *beh;
      if (typeid(any) != typeid(RigidBody)) continue;
      auto* body = static_cast<RigidBody*>(beh.get());
      ++count;
      // The colliders it could take: those on its object and below.
      size_t colliders = 0;
      auto countIn = [&](auto& self, const SceneObject& at) -> void {
        for (const auto& c : at.Behaviours())
          if (dynamic_cast<const Collider*>(c.get())) ++colliders;
        for (const Node* child : at.GetNode().Children())
          self(self, child->GetObject());
      };
      countIn(countIn, o);
      body->colliders_.reserve(colliders);
      bodyColliders += colliders;
    }
    return true;
  });
  const size_t room = std::max(bodies_.size() + 1, count) * 2;
  bodies_.reserve(room);
  dynamic_.reserve(room);
  islandOrder_.reserve(room);
  // The bodies' colliders join the world's list too when they are switched on.
  colliders_.reserve(colliders_.size() + bodyColliders);
}

void Physics::AddDynamic(RigidBody& b) {
  b.dynamic_ = true;
  dynamic_.push_back(&b);
  if (islandOrder_.capacity() < dynamic_.size()) islandOrder_.reserve(dynamic_.size() * 2);
}

void Physics::RemoveDynamic(RigidBody& b) {
  if (!b.dynamic_) return;
  b.dynamic_ = false;
  dynamic_.erase(std::find(dynamic_.begin(), dynamic_.end(), &b));
}

void Physics::SetKinematic(RigidBody& b, bool kinematic) {
  btRigidBody* body = b.body_.get();
  bt_->world.removeRigidBody(body);
  if (kinematic) {
    RemoveDynamic(b);
    b.velocity = Vec3::Zero();
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    b.motion_->setWorldTransform(body->getWorldTransform());
    body->setInterpolationWorldTransform(body->getWorldTransform());
  }
  ConfigureMotion(b);
  body->clearForces();
  bt_->world.addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  bt_->Joined(*body);
  body->forceActivationState(DISABLE_DEACTIVATION);
  if (!kinematic) AddDynamic(b);
}

void Physics::SetUseGravity(RigidBody& b) {
  ConfigureMotion(b);
}

}  // namespace platform
