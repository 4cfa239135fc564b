#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/physics/bullet_convert.h"

namespace host {

namespace {

// What a world object stands for, in its user index.
enum : int { kStaticCollider = 1, kBody = 2 };

constexpr float kMinMass = 1e-4f;
constexpr btScalar kBoxMargin = 0.04f;

// A capsule whose radius and length can change in place, so a node's scale changing never
// remakes the shape.
class CapsuleShape : public btCapsuleShape {
 public:
  explicit CapsuleShape(int axis) {
    m_upAxis = axis;
    Set(0.5f, 0.5f);
  }
  void Set(btScalar radius, btScalar halfLength) {
    btVector3 d(radius, radius, radius);
    d[m_upAxis] = halfLength;
    m_implicitShapeDimensions = d;
    m_collisionMargin = radius;
  }
};

btTransform Frame(const Node& n) {
  return btTransform(ToBt(n.Rotation()), ToBt(n.Position()));
}

// Where a collider's shape sits in the world: the node's rotation, at its scaled center.
btTransform ColliderFrame(const Collider& c, Vec3 center) {
  const Node& n = c.GetNode();
  return btTransform(ToBt(n.Rotation()), ToBt(n.TransformPoint(center)));
}

bool Near(const btTransform& a, const btTransform& b) {
  constexpr btScalar kEps = 1e-6f;
  if ((a.getOrigin() - b.getOrigin()).length2() > kEps * kEps) return false;
  for (int i = 0; i < 3; ++i)
    if ((a.getBasis()[i] - b.getBasis()[i]).length2() > kEps * kEps) return false;
  return true;
}

Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

// The world library's objects, and the step's hook between the narrow phase and the solver.
struct Physics::Bullet {
  class World final : public btDiscreteDynamicsWorld {
   public:
    World(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
          btCollisionConfiguration* c, Physics& owner)
        : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}
    void performDiscreteCollisionDetection() override {
      btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
      owner_.CollectContacts();
    }

    // The library walks every object of the world in the three steps below. Static colliders
    // sleep and take no part in them, so these walk the bodies only: a step then costs what
    // moves, not how many items a level holds. The results are the library's own.
    void updateAabbs() override {
      for (RigidBody* b : owner_.bodies_)
        updateSingleAabb(b->body_.get());
    }
    void saveKinematicState(btScalar timeStep) override {
      for (RigidBody* b : owner_.bodies_)
        if (!b->dynamic_) b->body_->saveKinematicState(timeStep);
    }
    void calculateSimulationIslands() override {
      // Dynamic bodies in the world's order, as the library numbers them.
      auto& order = owner_.islandOrder_;
      order.clear();
      for (RigidBody* b : owner_.dynamic_)
        order.push_back(b->body_.get());
      std::sort(order.begin(), order.end(), [](const btRigidBody* x, const btRigidBody* y) {
        return x->getWorldArrayIndex() < y->getWorldArrayIndex();
      });
      for (size_t i = 0; i < order.size(); ++i) {
        order[i]->setIslandTag(static_cast<int>(i));
        order[i]->setCompanionId(-1);
        order[i]->setHitFraction(1);
      }
      btSimulationIslandManager& islands = *getSimulationIslandManager();
      islands.initUnionFind(static_cast<int>(order.size()));
      islands.findUnions(getDispatcher(), this);
      btUnionFind& uf = islands.getUnionFind();
      for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
        const btPersistentManifold* m = m_predictiveManifolds[i];
        const btCollisionObject* a = m->getBody0();
        const btCollisionObject* b = m->getBody1();
        if (a && b && !a->isStaticOrKinematicObject() && !b->isStaticOrKinematicObject())
          uf.unite(a->getIslandTag(), b->getIslandTag());
      }
      for (int i = 0; i < m_constraints.size(); ++i) {
        const btTypedConstraint* c = m_constraints[i];
        if (!c->isEnabled()) continue;
        const btRigidBody& a = c->getRigidBodyA();
        const btRigidBody& b = c->getRigidBodyB();
        if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
          uf.unite(a.getIslandTag(), b.getIslandTag());
      }
      for (size_t i = 0; i < order.size(); ++i) {
        const int k = static_cast<int>(i);
        order[i]->setIslandTag(uf.find(k));
        uf.getElement(k).m_sz = order[i]->getWorldArrayIndex();
        order[i]->setCompanionId(-1);
      }
    }

   private:
    Physics& owner_;
  };

  explicit Bullet(Physics& owner)
      : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config, owner) {
    // Static objects sleep and their boxes are refreshed only when they move, so a step's
    // bookkeeping follows what moves rather than how much there is.
    world.setForceUpdateAllAabbs(false);
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world;
};

Physics::Physics() : bt_(std::make_unique<Bullet>(*this)) {
  bt_->world.setGravity(ToBt(gravity));
  appliedGravity_ = gravity;
  current_.reserve(256);
  overlaps_.reserve(256);
  previous_.reserve(256);
  entries_.reserve(64);
  moved_.reserve(64);
  islandOrder_.reserve(16);
}

Physics::~Physics() {
  // Whatever is still in the world (a scene outliving its host's world) is let go cleanly.
  while (!bodies_.empty())
    RemoveBody(*bodies_.back(), true);
  while (!colliders_.empty())
    RemoveCollider(*colliders_.back(), true);
}

// ---- joining and leaving ----

RigidBody* Physics::FindBody(const Collider& c) const {
  for (const SceneObject* o = &c.GetObject(); o; o = o->Parent())
    for (const auto& beh : o->Behaviours())
      if (auto* b = dynamic_cast<RigidBody*>(beh.get()); b && b->world_ == this) return b;
  return nullptr;
}

void Physics::Watch(Node& n) {
  if (n.MovesWatched()) return;  // another collider or body of the object watches it
  n.WatchMoves(&moved_);
  ++watched_;
  if (moved_.capacity() < watched_) moved_.reserve(watched_ * 2);
  n.SetMoveQueued(false);
  (void)n.LocalToWorld();  // clean, so its next move is heard
}

void Physics::UnwatchNode(Node& n) {
  if (!n.MovesWatched()) return;
  n.WatchMoves(nullptr);
  --watched_;
  if (n.MoveQueued()) {
    moved_.erase(std::find(moved_.begin(), moved_.end(), &n));
    n.SetMoveQueued(false);
  }
}

void Physics::Unwatch(SceneObject& o) {
  for (const auto& beh : o.Behaviours()) {
    if (auto* c = dynamic_cast<Collider*>(beh.get()); c && c->world_ == this) return;
    if (auto* b = dynamic_cast<RigidBody*>(beh.get()); b && b->world_ == this) return;
  }
  UnwatchNode(o.GetNode());
}

bool Physics::SizeShape(Collider& c, bool force) {
  const Vec3 s = Abs(c.GetNode().LossyScale());
  if (!force && c.shape_ && s == c.scale_) return false;
  c.scale_ = s;
  switch (c.kind_) {
    case Collider::ShapeKind::kBox: {
      if (force) c.dims_ = static_cast<const BoxCollider&>(c).size;
      const Vec3 half = Scale(Abs(c.dims_), s) * 0.5f;
      if (!c.shape_) c.shape_ = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
      auto* shape = static_cast<btBoxShape*>(c.shape_.get());
      // The margin rounds the corners; thin boxes get a thinner one so they keep their size.
      const btScalar margin = std::min(kBoxMargin, 0.5f * std::min({half.x, half.y, half.z}));
      shape->setMargin(margin);
      shape->setImplicitShapeDimensions(ToBt(half) - btVector3(margin, margin, margin));
      break;
    }
    case Collider::ShapeKind::kSphere: {
      if (force) c.dims_ = {static_cast<const SphereCollider&>(c).radius, 0, 0};
      const float r = std::fabs(c.dims_.x) * std::max({s.x, s.y, s.z});
      if (!c.shape_) c.shape_ = std::make_unique<btSphereShape>(r);
      static_cast<btSphereShape*>(c.shape_.get())->setUnscaledRadius(r);
      break;
    }
    case Collider::ShapeKind::kCapsule: {
      // Remade only as the collider joins, when nothing in the world holds the shape.
      const bool remake = force || !c.shape_;
      if (remake) {
        const auto& capsule = static_cast<const CapsuleCollider&>(c);
        c.dims_ = {capsule.radius, capsule.height, 0};
        const int axis = std::clamp(capsule.direction, 0, 2);
        if (!c.shape_ || c.axis_ != axis) c.shape_ = std::make_unique<CapsuleShape>(axis);
        c.axis_ = axis;
      }
      const float sa[3] = {s.x, s.y, s.z};
      const int axis = c.axis_;
      const float r = std::fabs(c.dims_.x) * std::max(sa[(axis + 1) % 3], sa[(axis + 2) % 3]);
      const float half = std::max(0.0f, 0.5f * std::fabs(c.dims_.y) * sa[axis] - r);
      static_cast<CapsuleShape*>(c.shape_.get())->Set(r, half);
      break;
    }
  }
  return true;
}

void Physics::AddCollider(Collider& c) {
  if (c.world_) return;
  c.world_ = this;
  c.id_ = nextId_++;
  c.trigger_ = c.isTrigger;
  colliders_.push_back(&c);
  Watch(c.GetNode());
  SizeShape(c, true);
  if (RigidBody* b = FindBody(c))
    Attach(c, *b);
  else
    MakeStatic(c);
}

void Physics::RemoveCollider(Collider& c, bool destroying) {
  if (c.world_ != this) return;
  if (c.body_)
    Detach(c);
  else if (c.staticJoined_)
    LeaveStatic(c);
  colliders_.erase(std::find(colliders_.begin(), colliders_.end(), &c));
  c.world_ = nullptr;
  // While an object is being freed its other behaviours are going too: no need to look at them.
  if (destroying)
    UnwatchNode(c.GetNode());
  else
    Unwatch(c.GetObject());
}

void Physics::MakeStatic(Collider& c) {
  if (!c.static_) c.static_ = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.static_.get();
  o->setCollisionShape(c.shape_.get());
  o->setWorldTransform(ColliderFrame(c, c.center));
  o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                       (c.trigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  o->setUserPointer(&c);
  o->setUserIndex(kStaticCollider);
  // Static objects never pair with each other.
  bt_->world.addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  o->forceActivationState(ISLAND_SLEEPING);
  // Outside every island for good (the island pass skips static objects).
  o->setIslandTag(-1);
  o->setCompanionId(-2);
  c.staticJoined_ = true;
  c.body_ = nullptr;
  c.child_ = -1;
}

void Physics::LeaveStatic(Collider& c) {
  bt_->world.removeCollisionObject(c.static_.get());
  c.staticJoined_ = false;
}

btTransform Physics::Relative(const Collider& c, const RigidBody& b) const {
  return Frame(b.GetNode()).inverse() * ColliderFrame(c, c.center);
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
  bool allTriggers = !b.colliders_.empty();
  for (const Collider* c : b.colliders_)
    allTriggers = allTriggers && c->trigger_;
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
  bodies_.push_back(&b);
  if (!b.body_) {
    b.compound_ = std::make_unique<btCompoundShape>(false);
    b.motion_ = std::make_unique<btDefaultMotionState>();
    b.body_ = std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(1, b.motion_.get(), b.compound_.get()));
    b.body_->setUserPointer(&b);
    b.body_->setUserIndex(kBody);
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
  body->forceActivationState(DISABLE_DEACTIVATION);
  if (!kinematic) AddDynamic(b);
}

void Physics::SetUseGravity(RigidBody& b) {
  ConfigureMotion(b);
}

// ---- the step ----

void Physics::SyncMoved() {
  lastSync_ = moved_.size();
  for (size_t i = 0; i < moved_.size(); ++i) {
    Node& n = *moved_[i];
    n.SetMoveQueued(false);
    (void)n.LocalToWorld();  // clears its dirty flag: the next move queues it again
    const auto& behaviours = n.GetObject().Behaviours();
    for (size_t k = 0; k < behaviours.size(); ++k) {
      Behaviour* beh = behaviours[k].get();
      if (auto* b = dynamic_cast<RigidBody*>(beh); b && b->world_ == this)
        PlaceBody(*b, false);
      else if (auto* c = dynamic_cast<Collider*>(beh); c && c->world_ == this)
        SyncCollider(*c);
    }
  }
  moved_.clear();
}

void Physics::SyncCollider(Collider& c) {
  const bool resized = SizeShape(c, false);
  // Re-parenting may have put it under another body, or taken it from one.
  if (!c.body_ || &c.body_->GetObject() != &c.GetObject()) {
    RigidBody* want = FindBody(c);
    if (want != c.body_) {
      if (c.body_)
        Detach(c);
      else
        LeaveStatic(c);
      if (want)
        Attach(c, *want);
      else
        MakeStatic(c);
      return;
    }
  }
  if (!c.body_) {
    c.static_->setWorldTransform(ColliderFrame(c, c.center));
    bt_->world.updateSingleAabb(c.static_.get());
    return;
  }
  RigidBody& b = *c.body_;
  const btTransform rel = Relative(c, b);
  if (b.usesCompound_) {
    if (!resized && Near(b.compound_->getChildTransform(c.child_), rel)) return;
    b.compound_->updateChildTransform(c.child_, rel, true);
  } else {
    const btTransform old(ToBt(b.offsetRotation_), ToBt(b.offsetPosition_));
    if (!resized && Near(old, rel)) return;
    b.offsetPosition_ = FromBt(rel.getOrigin());
    b.offsetRotation_ = FromBt(rel.getRotation());
    PlaceBody(b, false);
  }
  if (resized) UpdateMass(b);
  bt_->world.updateSingleAabb(b.body_.get());
}

void Physics::Step(float seconds) {
  if (gravity != appliedGravity_) {
    bt_->world.setGravity(ToBt(gravity));
    appliedGravity_ = gravity;
    for (RigidBody* b : dynamic_)
      UpdateMass(*b);
  }
  SyncMoved();
  current_.clear();
  // One step of exactly `seconds`: the host keeps the fixed step itself.
  bt_->world.stepSimulation(seconds, 0);

  std::sort(current_.begin(), current_.end(),
            [](const Pair& x, const Pair& y) { return x.key < y.key; });
  current_.erase(std::unique(current_.begin(), current_.end(),
                             [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                 current_.end());
  previous_.swap(overlaps_);
  overlaps_.clear();
  for (const Pair& p : current_) {
    overlaps_.push_back(p.key);
    if (std::binary_search(previous_.begin(), previous_.end(), p.key)) continue;
    Entry e;
    e.a = p.a->GetHandle();
    e.b = p.b->GetHandle();
    if (p.a->body_ && &p.a->body_->GetObject() != &p.a->GetObject())
      e.bodyObjectA = p.a->body_->GetObject().GetHandle();
    if (p.b->body_ && &p.b->body_->GetObject() != &p.b->GetObject())
      e.bodyObjectB = p.b->body_->GetObject().GetHandle();
    entries_.push_back(e);
  }
  WriteBack();
}

Collider* Physics::ColliderOf(const btCollisionObject* o, int child) const {
  if (o->getUserIndex() == kStaticCollider) return static_cast<Collider*>(o->getUserPointer());
  if (o->getUserIndex() != kBody) return nullptr;
  const auto* b = static_cast<const RigidBody*>(o->getUserPointer());
  if (!b->usesCompound_) return b->colliders_.empty() ? nullptr : b->colliders_[0];
  if (child >= 0 && static_cast<size_t>(child) < b->colliders_.size()) return b->colliders_[child];
  return nullptr;
}

void Physics::CollectContacts() {
  btDispatcher& d = bt_->dispatcher;
  const int n = d.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    // Both respond: a body mixing triggers with solid colliders; its trigger contacts must not
    // push.
    const bool respond = o0->hasContactResponse() && o1->hasContactResponse();
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      Collider* a = ColliderOf(o0, p.m_index0);
      Collider* b = ColliderOf(o1, p.m_index1);
      if (!a || !b || !(a->trigger_ || b->trigger_)) continue;
      // Shapes that overlap, not ones merely near.
      if (p.getDistance() < 0 && (a->body_ || b->body_)) {
        if (b->id_ < a->id_) std::swap(a, b);
        current_.push_back({(uint64_t(a->id_) << 32) | b->id_, a, b});
      }
      if (respond) m->removeContactPoint(j);
    }
  }
}

void Physics::WriteBack() {
  for (RigidBody* b : dynamic_) {
    const btTransform t = b->body_->getWorldTransform() *
                          btTransform(ToBt(b->offsetRotation_), ToBt(b->offsetPosition_)).inverse();
    Node& n = b->GetNode();
    // The world moved it, not the scene graph: it is not queued as moved. Reading it back
    // clears its dirty flag, so a later move by the game is heard.
    const bool queued = n.MoveQueued();
    n.SetMoveQueued(true);
    n.SetPositionAndRotation(FromBt(t.getOrigin()), FromBt(t.getRotation()));
    (void)n.LocalToWorld();
    n.SetMoveQueued(queued);
    b->velocity = FromBt(b->body_->getLinearVelocity());
  }
}

// ---- trigger entries ----

void Physics::DeliverTriggerEntries() {
  // Index loop, and entries copied out: a handler may do anything, including ending the scene.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry e = entries_[i];
    auto* a = static_cast<Behaviour*>(HandleTable::Get().Resolve(e.a, HandleKind::kBehaviour));
    if (a) DeliverTo(a->GetObject().GetHandle(), e.b);
    if (e.bodyObjectA) DeliverTo(e.bodyObjectA, e.b);
    auto* b = static_cast<Behaviour*>(HandleTable::Get().Resolve(e.b, HandleKind::kBehaviour));
    if (b) DeliverTo(b->GetObject().GetHandle(), e.a);
    if (e.bodyObjectB) DeliverTo(e.bodyObjectB, e.a);
  }
  entries_.clear();
}

void Physics::DeliverTo(Handle object, Handle other) {
  auto* o = static_cast<SceneObject*>(HandleTable::Get().Resolve(object, HandleKind::kObject));
  if (!o) return;
  // Behaviours added by a handler wait for the next entry.
  const size_t n = o->Behaviours().size();
  for (size_t i = 0; i < n; ++i) {
    o = static_cast<SceneObject*>(HandleTable::Get().Resolve(object, HandleKind::kObject));
    auto* otherCollider =
        static_cast<Behaviour*>(HandleTable::Get().Resolve(other, HandleKind::kBehaviour));
    if (!o || !otherCollider) return;
    if (i >= o->Behaviours().size()) return;
    Behaviour& b = *o->Behaviours()[i];
    if (!(b.Moments() & kMomentTriggerEnter) || !b.ActiveAndEnabled()) continue;
    b.OnTriggerEnter(static_cast<Collider&>(*otherCollider));
  }
}

// ---- rays ----

struct Physics::Ray : btCollisionWorld::ClosestRayResultCallback {
  Ray(const btVector3& from, const btVector3& to, bool triggers, const Physics& world)
      : ClosestRayResultCallback(from, to), hitTriggers(triggers), physics(world) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return hitTriggers || o->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // A compound shape tells which child it hit.
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = physics.ColliderOf(r.m_collisionObject, child);
    // A hit right at the start is a ray starting inside the shape, which it does not see (the
    // library reports that for some shapes and not for others).
    if (!c || (!hitTriggers && c->trigger_) || !(r.m_hitFraction > 0)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  bool hitTriggers;
  const Physics& physics;
  Collider* collider = nullptr;
};

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      bool hitTriggers) const {
  // What moved since the last step is taken in first: a ray sees the scene as it is now. The
  // world changes, not anything the caller can tell apart.
  const_cast<Physics*>(this)->SyncMoved();
  const float length = direction.Length();
  if (!(length > 1e-8f) || !(maxDistance > 0)) return false;
  const float reach = std::min(maxDistance, kMaxRayDistance);
  const Vec3 unit = direction / length;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + unit * reach);
  Ray cb(from, to, hitTriggers, *this);
  bt_->world.rayTest(from, to, cb);
  if (!cb.hasHit() || !cb.collider) return false;
  hit.collider = cb.collider;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * reach;
  return true;
}

}  // namespace host
