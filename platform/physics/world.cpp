/*
 * Runs the physics step and replaces parts of Bullet's world with versions that walk the owner's
 * own body lists. Step takes in changed gravity and moved nodes, then lets Bullet simulate, which
 * calls back into CollectContacts on the way. Trigger entries and the write-back to the nodes
 * follow from the result.
 */
#include "platform/physics/physics.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "platform/physics/bullet_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {

void Physics::Bullet::World::performDiscreteCollisionDetection() {
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
  // Between detection and solving, so the trigger contacts removed there are gone before the
  // solver could push with them.
  owner_.CollectContacts();
}

void Physics::Bullet::World::updateAabbs() {
  for (RigidBody* b : owner_.bodies_)
    updateSingleAabb(b->body_.get());
}

void Physics::Bullet::World::saveKinematicState(btScalar timeStep) {
  for (RigidBody* b : owner_.bodies_)
    if (!b->dynamic_) b->body_->saveKinematicState(timeStep);
}

void Physics::Bullet::World::calculateSimulationIslands() {
  // Dynamic bodies in the world's order, as the library numbers them.
  auto& order = owner_.islandOrder_;
  order.clear();
  for (RigidBody* b : owner_.dynamic_)
    order.push_back(b->body_.get());
  // A body's place in this order becomes its first island tag: world indices 9, 2 and 5 sort to 2,
  // 5, 9 and get tags 0, 1, 2.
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
  // Bodies linked by a predictive contact or an enabled constraint must share an island to be
  // solved together. Static and kinematic ones are passed over: they have no element in the
  // union-find and would merge unrelated islands.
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
    // Once the unions are done, Bullet reads this field as the body's index in the world's object
    // array, so no unite may follow.
    uf.getElement(k).m_sz = order[i]->getWorldArrayIndex();
    order[i]->setCompanionId(-1);
  }
}

Physics::Bullet::Bullet(Physics& owner)
    : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config, owner) {
  // Static objects sleep and their boxes are refreshed only when they move, so a step's
  // bookkeeping follows what moves rather than how much there is.
  world.setForceUpdateAllAabbs(false);
}

size_t Physics::ContactPairCount() const {
  return bt_->dispatcher.tested;
}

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

void Physics::Step(float seconds) {
  ++bt_->dispatcher.step;
  bt_->dispatcher.tested = 0;
  if (gravity != appliedGravity_) {
    bt_->world.setGravity(ToBt(gravity));
    appliedGravity_ = gravity;
    for (RigidBody* b : dynamic_)
      UpdateMass(*b);
  }
  SyncMoved();
  // Emptied before simulating, because CollectContacts only appends.
  current_.clear();
  // One step of exactly `seconds`: the host keeps the fixed step itself.
  bt_->world.stepSimulation(seconds, 0);

  CollectEntries();
  WriteBack();
}

}  // namespace platform
