#pragma once
// Level 1 as shipped, on a straight road along +z from the origin, with its world but without the
// props along the road: a case adds the props it needs and drives the nature controller itself.
// The chase camera looks down the road from behind the character, so a prop ahead of it is on
// screen and one behind it is not.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/pool/object_pool.h"
#include "game/world/nature_controller.h"
#include "platform/frame/host.h"
#include "platform/render/material.h"
#include "support/level_content.h"

namespace world_test {

class WorldFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  void TearDown() override { host_.reset(); }

  // Loads the level with a start balance and the case's extra root objects; with `firstFrame`
  // it also runs the first frame (where the world takes the start score's look).
  void Start(int32_t balance, const std::vector<platform::Json>& extra = {},
             bool firstFrame = true);
  // A root object copied from a template of content/templates/world.
  static platform::Json Prop(const std::string& name, const std::string& tpl, platform::Vec3 at,
                             bool active = true);

  void Frames(int n = 1);
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  double Now() const { return host_->Clock().now; }

  game::NatureController& Nature() { return *game::NatureController::shared; }
  game::ObjectPool& Pool() { return *game::ObjectPool::SharedInstance; }
  platform::Scene& Scene() { return host_->ActiveScene(); }
  platform::SceneObject& Find(const std::string& path);
  template <class T>
  T& Get(const std::string& path) {
    T* t = Find(path).GetBehaviour<T>();
    if (!t) throw std::runtime_error("no behaviour of the wanted type on " + path);
    return *t;
  }
  // Effects of a pool slot switched on now.
  int ActiveEffects(int slot);
  std::vector<platform::SceneObject*> ActiveEffectObjects(int slot);
  std::vector<platform::Json> Events(const std::string& kind) const;

  testsupport::LevelContent content_{"world-test"};
  std::unique_ptr<platform::Host> host_;
  std::vector<platform::Json> trace_;
  std::vector<std::string> warnings_;
};

// Channels compared with a tolerance, for colours computed in single precision.
::testing::AssertionResult ColorNear(const platform::ColorRGBA& a, const platform::ColorRGBA& b,
                                     float tol = 1e-5f);

}  // namespace world_test
