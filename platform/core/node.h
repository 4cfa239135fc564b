#pragma once
// The node of a scene object: its place in the hierarchy and its placement. World values are
// cached and recomputed only after the node or one of its parents moved.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/mat4.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace platform {

class SceneObject;

enum class Space { kSelf, kWorld };

// Who hears of a node's moves: each watcher has its own list and queued flag.
enum class MoveWatch : uint8_t { kPhysics, kDrawing };
inline constexpr size_t kMoveWatchCount = 2;

class Node {
 public:
  explicit Node(SceneObject& object) : object_(&object) {}
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  SceneObject& GetObject() const { return *object_; }
  Node* Parent() const { return parent_; }
  const std::vector<Node*>& Children() const {
    Tidy();
    return children_;
  }
  size_t ChildCount() const { return children_.size() - holes_; }
  Node* Child(size_t i) const {
    Tidy();
    return i < children_.size() ? children_[i] : nullptr;
  }
  // A child by name, or a path of names separated by '/'.
  Node* Find(std::string_view path) const;
  bool IsChildOf(const Node& ancestor) const;

  // Re-parenting. With keepWorld the world placement stays as it was; without it the local
  // values are kept and the world placement follows the new parent. nullptr makes a root.
  void SetParent(Node* parent, bool keepWorld = true);

  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalEuler(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
  void SetLocalScale(Vec3 s);
  // For loops that scale many nodes in a row: asks for the memory SetLocalScale writes, ahead.
  void PrefetchForScale() const {
    __builtin_prefetch(&localScale_, 1);
    __builtin_prefetch(&dirty_, 1);
  }

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 Euler() const { return Rotation().EulerAngles(); }
  Vec3 LossyScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  void SetEuler(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  void SetPositionAndRotation(Vec3 p, Quat q);

  Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
  Vec3 Right() const { return Rotation() * Vec3::Right(); }
  Vec3 Up() const { return Rotation() * Vec3::Up(); }

  // Moving and turning in the node's own axes (kSelf) or the world's.
  void Translate(Vec3 delta, Space space = Space::kSelf);
  void Rotate(Vec3 eulerDegrees, Space space = Space::kSelf);
  void Rotate(Vec3 axis, float degrees, Space space = Space::kSelf);

  const Mat4& LocalToWorld() const;
  Vec3 TransformPoint(Vec3 local) const { return LocalToWorld().MultiplyPoint3x4(local); }
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }

  // A watcher (the physics world) hears of moves without looking at every node: a watched node
  // goes on `list` when it becomes dirty and is not queued yet. Dirty marking stops at nodes that
  // are dirty already, so whoever takes a node off the list clears its queued flag and reads its
  // world placement (which clears dirty), or the next move goes unheard. The watcher keeps the
  // list's capacity at the number of nodes it watches, so queueing never allocates.
  void WatchMoves(std::vector<Node*>* list, MoveWatch w = MoveWatch::kPhysics) {
    watch_[static_cast<size_t>(w)].list = list;
  }
  bool MovesWatched(MoveWatch w = MoveWatch::kPhysics) const {
    return watch_[static_cast<size_t>(w)].list != nullptr;
  }
  bool MoveQueued(MoveWatch w = MoveWatch::kPhysics) const {
    return watch_[static_cast<size_t>(w)].queued;
  }
  void SetMoveQueued(bool queued, MoveWatch w = MoveWatch::kPhysics) {
    watch_[static_cast<size_t>(w)].queued = queued;
  }

 private:
  friend class Scene;
  void MarkDirty();
  void UpdateWorld() const;
  // Leaves a hole in the parent's list, closed at its next reading (Tidy): destroying many
  // children of one parent in a frame moves each sibling once, not once per child destroyed.
  void Detach();
  void Adopt(Node& child);
  void Tidy() const;

  SceneObject* object_;
  Node* parent_ = nullptr;
  mutable std::vector<Node*> children_;
  mutable uint32_t holes_ = 0;
  mutable uint32_t index_ = 0;  // this node's place in the parent's children_
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();

  mutable bool dirty_ = true;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  mutable Mat4 localToWorld_;
  struct Watch {
    std::vector<Node*>* list = nullptr;
    bool queued = false;
  };
  Watch watch_[kMoveWatchCount];
};

}  // namespace platform
