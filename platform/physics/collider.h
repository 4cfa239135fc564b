#pragma once
// Colliders: the shapes of the physics world. A collider with a RigidBody on its object or a
// parent is part of that body; one with none is static (the scene graph may still move it).
// A trigger overlaps instead of pushing, and reports entries to the behaviours of both sides.
// Shape fields are read when the collider joins the world (switch it off and on to re-read them);
// shapes follow the node's lossy scale at every step.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

class btCollisionShape;
class btCollisionObject;

namespace platform {

class Physics;
class RigidBody;

class Collider : public Behaviour {
 public:
  ~Collider() override;

  // The body this collider is part of: the RigidBody on its object or its nearest parent. While
  // the collider is in the world, the one it moves with (a switched-off body does not count).
  RigidBody* AttachedRigidBody() const;
  // Active, enabled and in its host's physics world.
  bool InWorld() const { return world_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool isTrigger = false;
  Vec3 center;  // local offset of the shape from the node, in the node's own axes and scale

 protected:
  enum class ShapeKind : uint8_t { kBox, kSphere, kCapsule };
  explicit Collider(ShapeKind kind);  // out of line, with the shape types complete

  template <class T>
  static void DescribeCollider(TypeBuilder<T>& t) {
    t.Field("isTrigger", &Collider::isTrigger)
        .Help("overlaps without pushing and reports entries to both sides");
    t.Field("center", &Collider::center).Help("offset of the shape in the object's own axes");
  }
  static bool NonNegative(float v, const char* field, std::string& outField, std::string& reason);

 private:
  friend class Physics;
  ShapeKind kind_;
  Physics* world_ = nullptr;
  RigidBody* body_ = nullptr;  // the body it is a part of, or none: static
  int32_t child_ = -1;         // its index in the body's compound shape
  uint32_t id_ = 0;            // a new one each time it joins; orders and keys the pairs
  bool trigger_ = false;       // isTrigger as it joined
  bool staticJoined_ = false;  // its own object is in the world, or waiting to join it
  int32_t pending_ = -1;       // its place among the statics waiting to join, or -1
  size_t worldIndex_ = 0;      // its place in the world's list of colliders
  int32_t axis_ = 1;           // a capsule's axis, as its shape was made
  Vec3 scale_;                 // the lossy scale its shape is sized for
  Vec3 dims_;                  // its shape fields as it joined (size, or radius and height)
  std::unique_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> static_;  // its own world object while it is static
};

class BoxCollider : public Collider {
 public:
  static constexpr std::string_view kTypeName = "BoxCollider";
  static void Describe(TypeBuilder<BoxCollider>& t);
  static bool Validate(const BoxCollider& c, std::string& field, std::string& reason);
  BoxCollider() : Collider(ShapeKind::kBox) {}
  Vec3 size = Vec3::One();
};

class SphereCollider : public Collider {
 public:
  static constexpr std::string_view kTypeName = "SphereCollider";
  static void Describe(TypeBuilder<SphereCollider>& t);
  static bool Validate(const SphereCollider& c, std::string& field, std::string& reason);
  SphereCollider() : Collider(ShapeKind::kSphere) {}
  float radius = 0.5f;
};

// A capsule along one of the object's axes; height is end to end, caps included (at least the
// diameter: a shorter one is a sphere).
class CapsuleCollider : public Collider {
 public:
  static constexpr std::string_view kTypeName = "CapsuleCollider";
  static void Describe(TypeBuilder<CapsuleCollider>& t);
  static bool Validate(const CapsuleCollider& c, std::string& field, std::string& reason);
  CapsuleCollider() : Collider(ShapeKind::kCapsule) {}
  float radius = 0.5f;
  float height = 2;
  int32_t direction = 1;
};

}  // namespace platform
