/*
 * Turns the contacts Bullet finds during a step into trigger entries and hands them to behaviours.
 * CollectContacts gathers overlapping pairs, CollectEntries keeps those that did not overlap in
 * the step before, and DeliverTriggerEntries empties the queue this fills. Entries add up over
 * several steps until they are delivered.
 */
#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {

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
    // Backwards, because removing a point moves the last one into its place, and that one has
    // already been looked at.
    for (int j = m->getNumContacts() - 1; j >= 0; --j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      Collider* a = ColliderOf(o0, p.m_index0);
      Collider* b = ColliderOf(o1, p.m_index1);
      if (!a || !b || !(a->trigger_ || b->trigger_)) continue;
      // Shapes that overlap, not ones merely near.
      if (p.getDistance() < 0 && (a->body_ || b->body_)) {
        // The smaller id goes into the high half, so a pair has one key in either order: 7 with 3
        // and 3 with 7 both give (3 << 32) | 7.
        if (b->id_ < a->id_) std::swap(a, b);
        current_.push_back({(uint64_t(a->id_) << 32) | b->id_, a, b});
      }
      if (respond) m->removeContactPoint(j);
    }
  }
}

void Physics::CollectEntries() {
  // Sorting puts the several contact points of one pair side by side for unique, and leaves
  // overlaps_ in the order that the next step's binary_search needs.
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
    e.a = p.a;
    e.b = p.b;
    // A body on the collider's own object is left out: DeliverTo already walks that object's
    // behaviours, which would otherwise be told twice.
    if (p.a->body_ && &p.a->body_->GetObject() != &p.a->GetObject())
      e.bodyObjectA = &p.a->body_->GetObject();
    if (p.b->body_ && &p.b->body_->GetObject() != &p.b->GetObject())
      e.bodyObjectB = &p.b->body_->GetObject();
    entries_.push_back(e);
  }
}

void Physics::DeliverTriggerEntries() {
  // Index loop, and entries copied out: a handler may do anything, including ending the scene.
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry e = entries_[i];
    if (Collider* a = e.a.Get()) DeliverTo(&a->GetObject(), e.b);
    DeliverTo(e.bodyObjectA, e.b);
    if (Collider* b = e.b.Get()) DeliverTo(&b->GetObject(), e.a);
    DeliverTo(e.bodyObjectB, e.a);
  }
  entries_.clear();
}

void Physics::DeliverTo(const ObjectRef& object, const Ref<Collider>& other) {
  SceneObject* o = object.Get();
  if (!o) return;
  // Behaviours added by a handler wait for the next entry.
  const size_t n = o->Behaviours().size();
  for (size_t i = 0; i < n; ++i) {
    // Looked up again each round, since the handler just called may have destroyed either side.
    o = object.Get();
    Collider* otherCollider = other.Get();
    if (!o || !otherCollider) return;
    if (i >= o->Behaviours().size()) return;
    Behaviour& b = *o->Behaviours()[i];
    if (!(b.Moments() & kMomentTriggerEnter) || !b.ActiveAndEnabled()) continue;
    b.OnTriggerEnter(*otherCollider);
  }
}

}  // namespace platform
