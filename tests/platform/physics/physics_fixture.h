#pragma once
// A scene with a physics world and nothing else, stepped as the host's fixed steps are: the
// physics-step moments, the world, its trigger entries, then end-of-frame destruction.
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace physics_test {

// Writes "receiver<other" for every entry it hears.
class TriggerLog : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TriggerLog";
  void OnTriggerEnter(platform::Collider& other) override {
    if (log) log->push_back(GetObject().Name() + "<" + other.GetObject().Name());
    ++count;
  }
  std::vector<std::string>* log = nullptr;
  int count = 0;
};

struct World {
  World() {
    services.Provide<platform::Physics>(&physics);
    scene.SetClock(&clock);
  }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      ++steps;
      scene.RunFirstActives();
      scene.RunPhysicsStep();
      physics.Step(clock.fixedStep);
      physics.DeliverTriggerEntries();
      scene.EndOfFrame();
    }
  }

  platform::SceneObject& Object(const std::string& name, platform::Vec3 position,
                                platform::SceneObject* parent = nullptr) {
    platform::SceneObject& o = scene.CreateObject(name, parent);
    o.GetNode().SetPosition(position);
    return o;
  }
  platform::BoxCollider& Box(platform::SceneObject& o, platform::Vec3 size, bool trigger) {
    auto& c = scene.AddBehaviour<platform::BoxCollider>(o);
    // Fields are read as the collider joins: switch it off and on to set them.
    c.SetEnabled(false);
    c.size = size;
    c.isTrigger = trigger;
    c.SetEnabled(true);
    return c;
  }
  platform::SphereCollider& Sphere(platform::SceneObject& o, float radius, bool trigger = false) {
    auto& c = scene.AddBehaviour<platform::SphereCollider>(o);
    c.SetEnabled(false);
    c.radius = radius;
    c.isTrigger = trigger;
    c.SetEnabled(true);
    return c;
  }
  platform::RigidBody& Body(platform::SceneObject& o, bool kinematic, float mass = 1,
                            bool gravity = true) {
    auto& b = scene.AddBehaviour<platform::RigidBody>(o);
    b.SetEnabled(false);
    b.isKinematic = kinematic;
    b.mass = mass;
    b.useGravity = gravity;
    b.SetEnabled(true);
    return b;
  }
  TriggerLog& Log(platform::SceneObject& o) {
    auto& l = scene.AddBehaviour<TriggerLog>(o);
    l.log = &log;
    return l;
  }

  // The world first: the scene's colliders leave it as the scene goes.
  platform::Physics physics;
  platform::FrameClock clock;
  platform::Services services;
  platform::Scene scene{"S", &services};
  std::vector<std::string> log;
  int steps = 0;
};

}  // namespace physics_test
