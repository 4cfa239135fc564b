#pragma once
// Level 1 as shipped, on a straight road along +z from the origin, with the items a case places:
// the runner's behaviours in their real scene, driven frame by frame through the host.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/runner/player_move.h"
#include "platform/frame/host.h"
#include "support/level_content.h"

namespace runner_test {

struct Item {
  std::string tag;  // "Natural" or "Harmful"
  float x, z;
};

// Hands a contact to the character inside the next frame step, where the physics world's
// entries also arrive (before that frame's sequences and tweens).
class ContactProbe : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TestContactProbe";
  void OnFrame() override {
    if (!pending) return;
    platform::Collider* c = pending;
    pending = nullptr;
    game::PlayerMove::player->OnTriggerEnter(*c);
  }
  platform::Collider* pending = nullptr;
};

class RunnerFixture : public ::testing::Test {
 protected:
  static constexpr float kPointerY = 800;
  static constexpr float kCentre = 270;

  void TearDown() override { host_.reset(); }

  // Loads the level with a start balance, the items (named Item0, Item1, ...) and any other
  // change to the scene's JSON, and runs its first frame.
  void Start(int32_t balance, const std::vector<Item>& items = {},
             const std::function<void(platform::Json&)>& edit = {});

  void Frames(int n = 1);
  // A contact of the character with the collider, delivered within the next frame.
  void Contact(platform::Collider& other);
  void Seconds(double s) { Frames(static_cast<int>(s * 60 + 0.5)); }
  void Press(float x);
  void MoveTo(float x);
  void Release();

  platform::Scene& Scene() { return host_->ActiveScene(); }
  platform::SceneObject& Find(const std::string& path);
  platform::Collider& ColliderOf(const std::string& path);
  platform::Vec3 Local() const { return player_->GetNode().LocalPosition(); }
  platform::Animator& LookAnimator(const char* look);
  std::vector<platform::Json> Events(const std::string& kind) const;

  testsupport::LevelContent content_{"runner-test"};
  std::unique_ptr<platform::Host> host_;
  game::PlayerMove* player_ = nullptr;
  ContactProbe* probe_ = nullptr;
  platform::PathFollower* follower_ = nullptr;
  std::vector<platform::Json> trace_;
  std::vector<std::string> warnings_;
};

}  // namespace runner_test
