#include "platform/physics/physics.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene_object.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {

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
  JoinPendingStatics();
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

}  // namespace platform
