#pragma once
// The physics world of a host (a service: behaviours reach it with Service<Physics>()). Colliders
// and bodies join it when they become active and enabled and leave when they stop being so.
//
// Before each step the world takes in the placement of what the scene graph moved since the last
// one, and nothing else; after it, dynamic bodies' nodes get their new placement. A pair of
// colliders counts for triggers when one of them is a trigger and one of them belongs to a
// RigidBody; its entry is reported once when the shapes start to overlap, and again only after
// they stopped overlapping or one of them left the world. Units: metres, seconds, kilograms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/ref.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

class btCollisionObject;
class btRigidBody;
class btTransform;

namespace platform {

class TypeRegistry;

class Node;
class SceneObject;

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

class Physics : public PhysicsWorld {
 public:
  Physics();
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // Takes in what moved, advances the world, collects the trigger entries of the step.
  void Step(float seconds) override;
  // OnTriggerEnter(other) on every active and enabled behaviour of each side's object (and of
  // the object of its RigidBody, when that is a parent) that takes the moment. Entries go in the
  // order of their colliders' joining; each call checks that both sides still exist.
  void DeliverTriggerEntries() override;

  // The nearest collider along the ray within maxDistance (direction need not be unit length).
  // Colliders outside the world are never hit, nor triggers unless hitTriggers. A ray starting
  // inside a shape does not hit that shape. Distances are capped at kMaxRayDistance.
  bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
               bool hitTriggers = true) const;
  static constexpr float kMaxRayDistance = 10000;

  // Pushes the placement of everything moved since the last step into the world. Step and
  // Raycast do it first; nothing else needs to.
  void SyncMoved();

  Vec3 gravity{0, -9.81f, 0};

  size_t ColliderCount() const { return colliders_.size(); }
  size_t BodyCount() const { return bodies_.size(); }
  // Nodes (of colliders and bodies) whose moves the last sync took in.
  size_t LastSyncCount() const { return lastSync_; }
  // Pairs overlapping as of the last step.
  size_t OverlapCount() const { return overlaps_.size(); }
  // Pairs whose shapes the last step tested for contact (the narrow phase's work).
  size_t ContactPairCount() const;

 private:
  friend class Collider;
  friend class RigidBody;
  struct Bullet;
  struct Pair {
    uint64_t key;
    Collider* a;  // the one that joined first
    Collider* b;
  };
  struct Entry {
    Ref<Collider> a, b;
    // The objects of their bodies, when those are parents of the colliders' objects.
    ObjectRef bodyObjectA, bodyObjectB;
  };

  struct Ray;

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c, bool destroying);
  void AddBody(RigidBody& b);
  void RemoveBody(RigidBody& b, bool destroying);
  void SetKinematic(RigidBody& b, bool kinematic);
  void SetUseGravity(RigidBody& b);

  // Where a collider belongs: the nearest RigidBody in this world on its object or a parent.
  RigidBody* FindBody(const Collider& c) const;
  // Gives a new body the colliders below it that have no nearer body.
  void Adopt(SceneObject& o, RigidBody& b);
  // Static colliders wait to join the world until the next sync (step or ray), then join in a
  // spread-out order: added along the road one by one, the library's tree of boxes becomes a
  // list, and every later addition and query walks all of it.
  void MakeStatic(Collider& c);
  void JoinStatic(Collider& c);
  void JoinPendingStatics();
  void LeaveStatic(Collider& c);
  void Attach(Collider& c, RigidBody& b);
  void Detach(Collider& c);
  void RebuildShape(RigidBody& b);
  void ConfigureMotion(RigidBody& b);
  void UpdateMass(RigidBody& b);
  void UpdateResponse(RigidBody& b);
  void PlaceBody(RigidBody& b, bool teleport);
  btTransform Relative(const Collider& c, const RigidBody& b) const;
  btTransform BodyFrame(const RigidBody& b) const;
  // Sizes the shape for the node's lossy scale (always when forced); true if it did.
  bool SizeShape(Collider& c, bool force);
  void SyncCollider(Collider& c);
  void Watch(Node& n);
  void UnwatchNode(Node& n);
  // Stops watching the object's node unless another of its colliders or bodies is in the world.
  void Unwatch(SceneObject& o);
  void AddDynamic(RigidBody& b);
  void RemoveDynamic(RigidBody& b);
  // Room for every body of the scene, switched off ones included, and for their colliders (in
  // each body's list and in the world's), so a body first switched on during play (a breakable's
  // pieces at a crash) joins without allocating.
  void ReserveForBodiesOf(Scene& scene);

  // Called from inside the step, once the narrow phase has run: records overlapping pairs and
  // keeps trigger contacts away from the solver.
  void CollectContacts();
  // After the step: the pairs that began to overlap become entries.
  void CollectEntries();
  Collider* ColliderOf(const btCollisionObject* o, int child) const;
  void WriteBack();
  void DeliverTo(const ObjectRef& object, const Ref<Collider>& other);

  std::unique_ptr<Bullet> bt_;
  std::vector<Collider*> colliders_;       // in the world
  std::vector<Collider*> pendingStatics_;  // holes where one left before joining
  std::vector<RigidBody*> bodies_;
  std::vector<RigidBody*> dynamic_;
  std::vector<btRigidBody*> islandOrder_;  // scratch of the island pass
  std::vector<Node*> moved_;               // capacity: the watched nodes
  size_t watched_ = 0;
  size_t lastSync_ = 0;
  uint32_t nextId_ = 1;
  Vec3 appliedGravity_;
  std::vector<Pair> current_;       // contacts of this step, then its overlapping pairs
  std::vector<uint64_t> overlaps_;  // sorted keys of the pairs overlapping after the last step
  std::vector<uint64_t> previous_;
  std::vector<Entry> entries_;
};

// Registers BoxCollider, SphereCollider, CapsuleCollider, RigidBody and TriggerCall with `types`.
void RegisterPhysicsBehaviours(TypeRegistry& types);

}  // namespace platform
