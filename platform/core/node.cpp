/*
 * Keeps a tree of transforms whose local values are the source and whose world values are computed
 * when asked for. Every setter ends in MarkDirty, which flags the node and all below it; a later
 * read calls UpdateWorld, which refreshes the dirty ancestors first and then the node. This rests
 * on one rule: below a dirty node everything is dirty. Children are held in order with null holes
 * where one has left, closed up by Tidy.
 */
#include "platform/core/node.h"

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

namespace platform {

// Walks one name per level and takes the first child that matches, without trying later ones of
// the same name if the rest of the path then fails. An empty path gives this node.
Node* Node::Find(std::string_view path) const {
  const Node* at = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    const Node* next = nullptr;
    for (Node* c : at->Children())
      if (c->GetObject().Name() == head) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Node*>(at);
}

bool Node::IsChildOf(const Node& ancestor) const {
  for (const Node* p = parent_; p; p = p->parent_)
    if (p == &ancestor) return true;
  return false;
}

// Leaving a null in place keeps the siblings' index_ values right without moving them; any walk
// over children_ must skip nulls until Tidy runs.
void Node::Detach() {
  if (!parent_) return;
  parent_->children_[index_] = nullptr;
  ++parent_->holes_;
  parent_ = nullptr;
}

void Node::Adopt(Node& child) {
  Tidy();  // a child that left and comes back takes the room it left, not more
  child.parent_ = this;
  child.index_ = static_cast<uint32_t>(children_.size());
  children_.push_back(&child);
}

// Closes the holes while keeping the order: a, null, c becomes a, c, and c's index_ goes from 2 to
// 1. Adopt relies on this when it takes the list's size as the new child's index.
void Node::Tidy() const {
  if (holes_ == 0) return;
  size_t w = 0;
  for (Node* c : children_) {
    if (!c) continue;
    c->index_ = static_cast<uint32_t>(w);
    children_[w++] = c;
  }
  object_->GetScene().work.siblingsMoved += w;
  children_.resize(w);
  holes_ = 0;
}

void Node::MarkDirty() {
  if (dirty_) return;  // children of a dirty node are dirty already
  dirty_ = true;
  for (Watch& w : watch_)
    if (w.list && !w.queued) {
      w.queued = true;
      w.list->push_back(this);
    }
  for (Node* c : children_)
    if (c) c->MarkDirty();
}

void Node::UpdateWorld() const {
  if (!dirty_) return;
  Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    // The parent's matrix and rotation must be current before they are used below; this recurses
    // up to the nearest clean ancestor.
    parent_->UpdateWorld();
    localToWorld_ = parent_->localToWorld_ * local;
    // Normalizing at each level keeps rounding errors from building up down a deep chain.
    worldRotation_ = (parent_->worldRotation_ * localRotation_).Normalized();
    worldPosition_ = parent_->localToWorld_.MultiplyPoint3x4(localPosition_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
    worldPosition_ = localPosition_;
  }
  dirty_ = false;
}

const Mat4& Node::LocalToWorld() const {
  UpdateWorld();
  return localToWorld_;
}

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkDirty();
}
void Node::SetLocalRotation(Quat q) {
  localRotation_ = q.Normalized();
  MarkDirty();
}
void Node::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkDirty();
}

Vec3 Node::Position() const {
  UpdateWorld();
  return worldPosition_;
}
Quat Node::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

// Multiplies the local scales axis by axis and ignores rotations between levels, so it is exact
// only where those keep the axes aligned.
Vec3 Node::LossyScale() const {
  Vec3 s = localScale_;
  for (const Node* p = parent_; p; p = p->parent_)
    s = Scale(s, p->localScale_);
  return s;
}

void Node::SetPosition(Vec3 p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Node::SetRotation(Quat q) {
  SetLocalRotation(parent_ ? parent_->Rotation().Inverse() * q : q);
}

void Node::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Node::InverseTransformPoint(Vec3 world) const {
  // Exact inverse of TRS without a general matrix inverse: undo translation, rotation, scale.
  if (!parent_) {
    Vec3 v = localRotation_.Inverse() * (world - localPosition_);
    // An axis scaled to 0 has no inverse, so its coordinate comes back as 0 and not as infinity.
    return {localScale_.x != 0 ? v.x / localScale_.x : 0,
            localScale_.y != 0 ? v.y / localScale_.y : 0,
            localScale_.z != 0 ? v.z / localScale_.z : 0};
  }
  return LocalToWorld().Inverse().MultiplyPoint3x4(world);
}

void Node::SetParent(Node* parent, bool keepWorld) {
  // A node may not go under itself or its own descendant: the parent chain would become a loop and
  // the walks up it would never end.
  if (parent == parent_ || parent == this || (parent && parent->IsChildOf(*this))) return;
  // Objects live in one scene: a parent from another is refused.
  if (parent && &parent->GetObject().GetScene() != &object_->GetScene()) return;
  // Read before Detach, since the world values depend on the parent being left.
  Vec3 worldPos = Position();
  Quat worldRot = Rotation();
  Vec3 worldScale = LossyScale();
  const bool wasRoot = parent_ == nullptr;
  Detach();
  if (parent) parent->Adopt(*this);
  if (keepWorld) {
    Vec3 parentScale = parent ? parent->LossyScale() : Vec3::One();
    // A world scale of 6 under a parent scaled by 2 gives a local scale of 3; an axis the parent
    // scales to 0 gets 0.
    localScale_ = {parentScale.x != 0 ? worldScale.x / parentScale.x : 0,
                   parentScale.y != 0 ? worldScale.y / parentScale.y : 0,
                   parentScale.z != 0 ? worldScale.z / parentScale.z : 0};
    localPosition_ = parent ? parent->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent ? (parent->Rotation().Inverse() * worldRot).Normalized() : worldRot;
  }
  dirty_ = false;  // so the marking reaches every child, whatever this node's state was
  MarkDirty();
  object_->GetScene().Reparented(*object_, wasRoot);
}

void Node::Translate(Vec3 delta, Space space) {
  // The delta is turned into world directions but not scaled, so its length stays in world units.
  if (space == Space::kSelf) delta = Rotation() * delta;
  SetPosition(Position() + delta);
}

void Node::Rotate(Vec3 eulerDegrees, Space space) {
  Quat q = Quat::Euler(eulerDegrees);
  // Multiplying on the right turns about the node's own axes, on the left about the world's.
  if (space == Space::kSelf)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * Rotation());
}

void Node::Rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::AngleAxis(degrees, axis);
  if (space == Space::kSelf)
    SetLocalRotation(localRotation_ * q);
  else
    SetRotation(q * Rotation());
}

}  // namespace platform
