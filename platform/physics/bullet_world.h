#pragma once
// The world library's objects behind a Physics world, and what the world's parts share of them.
// Internal to the physics kind.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/math/vec3.h"
#include "platform/physics/bullet_convert.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace platform {

// The world library's objects, and the step's hook between the narrow phase and the solver.
struct Physics::Bullet {
  class World final : public btDiscreteDynamicsWorld {
   public:
    World(btDispatcher* d, btBroadphaseInterface* b, btConstraintSolver* s,
          btCollisionConfiguration* c, Physics& owner)
        : btDiscreteDynamicsWorld(d, b, s, c), owner_(owner) {}
    void performDiscreteCollisionDetection() override;

    // The library walks every object of the world in the three steps below. Static colliders
    // sleep and take no part in them, so these walk the bodies only: a step then costs what
    // moves, not how many items a level holds. The results are the library's own.
    void updateAabbs() override;
    void saveKinematicState(btScalar timeStep) override;
    void calculateSimulationIslands() override;

   private:
    Physics& owner_;
  };

  explicit Bullet(Physics& owner);

  // Pairs of objects that the world does not move (static colliders and kinematic bodies)
  // touch nothing of each other: neither moves on a contact and only triggers report one. Such
  // a pair is tested only when it holds a trigger, and then only after one of the two was
  // placed: the kinematic feet of a breakable obstacle stand in the obstacle's own trigger box,
  // and their box-box test ran at every step of Level 1 to find the same overlap. Skipped, the
  // pair keeps the contact points of its last test, so its overlap holds. Asked for every pair
  // at every step, so a body switched to dynamic pairs again at once.
  class Dispatcher final : public btCollisionDispatcher {
   public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
      if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) {
        if (a->getUserIndex2() != kHasTrigger && b->getUserIndex2() != kHasTrigger) return false;
        // Placed two steps ago or before: the step before this one tested them where they are.
        if (std::max(a->getUserIndex3(), b->getUserIndex3()) <= step - 2) return false;
      }
      const bool needs = btCollisionDispatcher::needsCollision(a, b);
      tested += needs ? 1 : 0;
      return needs;
    }
    int step = 0;       // the steps begun
    size_t tested = 0;  // pairs let through to their contact test in this step
  };
  // In a world object's second user index: it is, or a body holds, a trigger collider.
  static constexpr int kHasTrigger = 1;
  // In its third: the step during or after which it was last placed.
  void Placed(btCollisionObject& o) const { o.setUserIndex3(dispatcher.step); }

  // What a world object stands for, in its user index.
  enum UserIndex : int { kStaticCollider = 1, kBody = 2 };

  // Where a collider's shape sits in the world: the node's rotation, at its scaled center.
  static btTransform ColliderFrame(const Collider& c, Vec3 center) {
    const Node& n = c.GetNode();
    return btTransform(ToBt(n.Rotation()), ToBt(n.TransformPoint(center)));
  }

  // After a body joined the world. Bodies join one by one as a level's items are made, along
  // the road: the broad phase's tree of moving boxes can then grow into a list, which every
  // later joining walks. Once as many joinings as the walks would take to cost a rebuild
  // (about the square root of n log n) have passed and the one just made sits deep, the tree is
  // rebuilt balanced; among many boxes already spread out (the tiles of a long road) the new
  // ones stay shallow and nothing is rebuilt.
  void Joined(const btCollisionObject& o) {
    btDbvt& tree = broadphase.m_sets[0];
    const double n = tree.m_leaves;
    const double logN = std::log2(n + 2);
    if (++joinedSinceBalance < std::max(256.0, std::sqrt(2 * n * logN))) return;
    const auto* proxy = static_cast<const btDbvtProxy*>(o.getBroadphaseHandle());
    if (!proxy || !proxy->leaf) return;
    int depth = 0;
    for (const btDbvtNode* at = proxy->leaf; at; at = at->parent)
      ++depth;
    if (depth <= 4 * logN + 8) return;
    joinedSinceBalance = 0;
    tree.optimizeTopDown();
  }
  int joinedSinceBalance = 0;

  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  World world;
};

}  // namespace platform
