#pragma once
// A body the physics world moves (dynamic) or that the scene graph moves and the world follows
// (kinematic). Its shape is made of the colliders on its object and on its children that have no
// nearer RigidBody. A dynamic body's node gets its world position and rotation from the world after
// every step; a kinematic one is swept from its last placement to its new one, so what it enters
// is seen on the way.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

class btRigidBody;
class btCompoundShape;
class btDefaultMotionState;

namespace platform {

class Collider;
class Physics;

class RigidBody : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RigidBody";
  static void Describe(TypeBuilder<RigidBody>& t);
  static bool Validate(const RigidBody& b, std::string& field, std::string& reason);
  RigidBody();
  ~RigidBody() override;

  // A force added once acts over the next physics step only: the velocity changes by
  // force × step ÷ mass. Kinematic bodies and bodies outside the world ignore it.
  void AddForce(Vec3 force);
  // Metres per second, in world axes.
  Vec3 Velocity() const;
  // A kinematic body switched to dynamic falls under gravity from where it stands.
  void SetKinematic(bool kinematic);
  void SetUseGravity(bool use);
  bool IsKinematic() const { return isKinematic; }
  bool InWorld() const { return world_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Read when the body joins the world; change them at run time with the operations above.
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  // Written after every step while the body is dynamic.
  Vec3 velocity;

 private:
  friend class Physics;
  Physics* world_ = nullptr;
  bool dynamic_ = false;  // in the world and moved by it
  // One collider: its shape is the body's own, and the body's frame in the world is the
  // collider's, this far from the node. More: a compound shape in the node's frame.
  bool usesCompound_ = false;
  Vec3 offsetPosition_;
  Quat offsetRotation_;
  std::unique_ptr<btCompoundShape> compound_;
  std::unique_ptr<btDefaultMotionState> motion_;
  std::unique_ptr<btRigidBody> body_;
  std::vector<Collider*> colliders_;  // by child index of the compound shape
};

}  // namespace platform
