/*
 * Keeps each joined collider in the physics world, either as a static object of its own or as part
 * of a body. AddCollider sizes the shape from the collider's fields and then attaches it to the
 * body found for it, or queues it as a static until JoinPendingStatics adds the whole queue. From
 * then on SyncCollider carries changes of place, scale and parent over to the world, working from
 * the field values copied at joining. The colliders store their own positions in the world's
 * lists, so any change to a list must update them too.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/scene_object.h"
#include "platform/io/json_util.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/type_builder.h"

namespace platform {

namespace {

constexpr btScalar kBoxMargin = 0.04f;

// A capsule whose radius and length can change in place, so a node's scale changing never
// remakes the shape.
class CapsuleShape : public btCapsuleShape {
 public:
  explicit CapsuleShape(int axis) {
    m_upAxis = axis;
    Set(0.5f, 0.5f);
  }
  // halfLength runs from the centre to where a cap begins; the cap adds radius beyond it. Bullet
  // treats a capsule's margin as its radius, so the two are set together.
  void Set(btScalar radius, btScalar halfLength) {
    btVector3 d(radius, radius, radius);
    d[m_upAxis] = halfLength;
    m_implicitShapeDimensions = d;
    m_collisionMargin = radius;
  }
};

// Compares the origins and each basis row by squared distance, so rounding noise in a recomputed
// transform does not count as a move.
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
  // world_ is already null if OnDisable or OnDestroy took the collider out, so it is removed once
  // whichever comes first.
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
  // NaN fails this comparison and is reported like a negative value.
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

// Returns true when the shape was sized again. With force the fields are read into dims_; without
// it the stored dims_ are used, so a field edited after joining has no effect until the next
// joining. An unchanged scale then returns early.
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
      // Bullet's box keeps its half extents less the margin, and setMargin adjusts them itself, so
      // the dimensions are written after it. A half extent of 1 is stored as 0.96 plus 0.04; if
      // the thinnest half extent is 0.02, the margin drops to 0.01 and leaves 0.01 inside.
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
        // The axis is fixed when a CapsuleShape is made, so a new direction needs a new shape;
        // otherwise the old one is kept and resized.
        if (!c.shape_ || c.axis_ != axis) c.shape_ = std::make_unique<CapsuleShape>(axis);
        c.axis_ = axis;
      }
      const float sa[3] = {s.x, s.y, s.z};
      const int axis = c.axis_;
      // The radius takes the larger scale of the two axes across the capsule. Radius 0.5, height
      // 2, axis y and scale (1, 3, 2) give r = 1 and half = 3 - 1 = 2, so 6 end to end. When the
      // caps alone exceed the height, half stops at 0 and a sphere remains.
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
  c.worldIndex_ = colliders_.size();
  colliders_.push_back(&c);
  Watch(c.GetNode());
  // Done before the collider is attached or queued, since JoinStatic hands the finished shape to
  // the world object.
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
  // The last collider moves into the freed slot and takes over its index, so removal does not
  // search or shift the list. It also holds when the collider removed is itself the last.
  Collider* last = colliders_.back();
  colliders_[c.worldIndex_] = last;
  last->worldIndex_ = c.worldIndex_;
  colliders_.pop_back();
  c.world_ = nullptr;
  // While an object is being freed its other behaviours are going too: no need to look at them.
  if (destroying)
    UnwatchNode(c.GetNode());
  else
    Unwatch(c.GetObject());
}

void Physics::MakeStatic(Collider& c) {
  // Set while the collider is only queued, so that RemoveCollider reaches LeaveStatic, which tells
  // a queued static from a joined one by pending_.
  c.staticJoined_ = true;
  c.body_ = nullptr;
  c.child_ = -1;
  c.pending_ = static_cast<int32_t>(pendingStatics_.size());
  pendingStatics_.push_back(&c);
}

void Physics::JoinPendingStatics() {
  if (pendingStatics_.empty()) return;
  // Closes the gaps LeaveStatic left. The stored pending_ values no longer match their slots after
  // this, but JoinStatic resets each to -1 before this call ends.
  size_t w = 0;
  for (Collider* c : pendingStatics_)
    if (c) pendingStatics_[w++] = c;
  pendingStatics_.resize(w);
  // Bit-reversed order: each half of the batch is spread over the whole of it, so the tree
  // grows balanced whatever order the colliders came in. Deterministic, as it depends only on
  // the order they came in.
  uint32_t bits = 0;
  while ((size_t{1} << bits) < w)
    ++bits;
  for (size_t i = 0; i < (size_t{1} << bits); ++i) {
    size_t j = 0;
    for (uint32_t k = 0; k < bits; ++k)
      if (i & (size_t{1} << k)) j |= size_t{1} << (bits - 1 - k);
    // The loop runs to the next power of two, so reversed numbers past the end are skipped: five
    // colliders use 3 bits and join in the order 0, 4, 2, 1, 3.
    if (j < w) JoinStatic(*pendingStatics_[j]);
  }
  pendingStatics_.clear();
}

void Physics::JoinStatic(Collider& c) {
  c.pending_ = -1;
  // The object is kept when the collider leaves, so a later joining uses it again; everything
  // below is therefore set anew each time.
  if (!c.static_) c.static_ = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.static_.get();
  o->setCollisionShape(c.shape_.get());
  o->setWorldTransform(Bullet::ColliderFrame(c, c.center));
  bt_->Placed(*o);
  o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                       (c.trigger_ ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  o->setUserPointer(&c);
  o->setUserIndex(Bullet::kStaticCollider);
  o->setUserIndex2(c.trigger_ ? Bullet::kHasTrigger : 0);
  // Static objects never pair with each other.
  bt_->world.addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  o->forceActivationState(ISLAND_SLEEPING);
  // Outside every island for good (the island pass skips static objects).
  o->setIslandTag(-1);
  o->setCompanionId(-2);
}

void Physics::LeaveStatic(Collider& c) {
  if (c.pending_ >= 0) {
    // Emptied rather than erased, because erasing would shift the later entries away from their
    // stored pending_ positions.
    pendingStatics_[static_cast<size_t>(c.pending_)] = nullptr;
    c.pending_ = -1;
  } else {
    bt_->world.removeCollisionObject(c.static_.get());
  }
  c.staticJoined_ = false;
}

void Physics::SyncCollider(Collider& c) {
  // Sized first, so a collider that changes body below goes over with a shape that fits its
  // current scale.
  const bool resized = SizeShape(c, false);
  // Re-parenting may have put it under another body, or taken it from one.
  if (!c.body_ || &c.body_->GetObject() != &c.GetObject()) {
    // A body on the collider's own object is the nearest possible, so the search is made just for
    // statics and for colliders held by a parent's body.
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
    if (c.pending_ >= 0) return;  // placed as it joins
    c.static_->setWorldTransform(Bullet::ColliderFrame(c, c.center));
    bt_->Placed(*c.static_);
    // Static objects sleep and the world's step passes over their boxes, so without this the broad
    // phase would go on using the old place.
    bt_->world.updateSingleAabb(c.static_.get());
    return;
  }
  RigidBody& b = *c.body_;
  const btTransform rel = Relative(c, b);
  if (b.usesCompound_) {
    if (!resized && Near(b.compound_->getChildTransform(c.child_), rel)) return;
    // The last argument makes the compound recompute its bounds, which a resized child needs even
    // if its transform stayed the same.
    b.compound_->updateChildTransform(c.child_, rel, true);
  } else {
    // Without a compound, the shape's offset is stored in the body itself, so a moved shape means
    // storing the new offset and placing the body again.
    const btTransform old(ToBt(b.offsetRotation_), ToBt(b.offsetPosition_));
    if (!resized && Near(old, rel)) return;
    b.offsetPosition_ = FromBt(rel.getOrigin());
    b.offsetRotation_ = FromBt(rel.getRotation());
    PlaceBody(b, false);
  }
  if (resized) UpdateMass(b);
  bt_->world.updateSingleAabb(b.body_.get());
}

Collider* Physics::ColliderOf(const btCollisionObject* o, int child) const {
  // The user index is tested before the user pointer is cast, as it alone tells whether that
  // pointer is a Collider or a RigidBody. For a compound, child picks from colliders_, which must
  // stay in the order of the compound's children; a body with a single shape ignores child.
  // Unknown objects, bodies without colliders and children out of range give null.
  if (o->getUserIndex() == Bullet::kStaticCollider)
    return static_cast<Collider*>(o->getUserPointer());
  if (o->getUserIndex() != Bullet::kBody) return nullptr;
  const auto* b = static_cast<const RigidBody*>(o->getUserPointer());
  if (!b->usesCompound_) return b->colliders_.empty() ? nullptr : b->colliders_[0];
  if (child >= 0 && static_cast<size_t>(child) < b->colliders_.size()) return b->colliders_[child];
  return nullptr;
}

}  // namespace platform
