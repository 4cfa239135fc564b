#pragma once
// What the frame needs of a physics world: one fixed step, then the trigger entries of that step
// handed to the behaviours. The world itself (bodies, colliders, rays) plugs in behind this.
namespace platform {

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;
  // Advances the world by one fixed step of `seconds`.
  virtual void Step(float seconds) = 0;
  // Calls OnTriggerEnter on the behaviours of both objects of every entry of the last step.
  virtual void DeliverTriggerEntries() = 0;
};

}  // namespace platform
