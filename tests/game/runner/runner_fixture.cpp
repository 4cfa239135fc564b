/*
 * Starts the edited level in a host and gives the tests their ways to act on it and look at it.
 * Start must come first, since it sets the host, the character and the probe that the other
 * helpers use. Input and contacts are set before a frame is run, so each such call also moves time
 * on by 1/60 s.
 */
#include <gtest/gtest.h>

#include "runner_fixture.h"

namespace runner_test {

using platform::Json;
using testsupport::LevelContent;

void RunnerFixture::Start(int32_t balance, const std::vector<Item>& items,
                          const std::function<void(Json&)>& edit) {
  Json scene = content_.ReadScene("scenes/Level1.json");
  LevelContent::Fields(scene, "Path", "Path")["points"] =
      Json::array({{{"position", {0, 0, 0}}}, {{"position", {0, 0, 1000}}}});
  LevelContent::Object(scene, "Items")["children"] = Json::array();
  LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["balance"] = balance;
  // Item i becomes a root object named "Item" + i, which is how tests find it again.
  for (size_t i = 0; i < items.size(); ++i)
    scene["objects"].push_back({{"name", "Item" + std::to_string(i)},
                                {"template", "templates/items/" + items[i].tag + "Item.json"},
                                {"position", {items[i].x, 0, items[i].z}}});
  // The edit comes last, so it can override anything set above.
  if (edit) edit(scene);
  std::string error;
  host_.reset();  // the last case's host goes first, so nothing of it reaches this one's trace
  host_ = content_.StartHost(scene, trace_, warnings_, error);
  ASSERT_NE(host_, nullptr) << error;
  Frames(1);
  player_ = game::PlayerMove::player.Get();
  ASSERT_NE(player_, nullptr);
  follower_ = player_->splineFollower.Get();
  ASSERT_NE(follower_, nullptr);
  // The probe lives in the scene and goes with the host, so every Start needs a new one.
  probe_ = &Scene().AddBehaviour<ContactProbe>(Scene().CreateObject("ContactProbe"));
}

void RunnerFixture::Contact(platform::Collider& other) {
  probe_->pending = &other;
  Frames(1);
}

void RunnerFixture::Frames(int n) {
  for (int i = 0; i < n; ++i)
    host_->RunFrame(1.0 / 60);
}

void RunnerFixture::Press(float x) {
  host_->GetInput().PointerDown(x, kPointerY);
  Frames(1);
}
void RunnerFixture::MoveTo(float x) {
  host_->GetInput().PointerMove(x, kPointerY);
  Frames(1);
}
void RunnerFixture::Release() {
  host_->GetInput().PointerUp();
  Frames(1);
}

platform::SceneObject& RunnerFixture::Find(const std::string& path) {
  platform::SceneObject* o = Scene().FindObject(path);
  // Throwing lets the helpers return references and names the missing path in the test's failure.
  if (!o) throw std::runtime_error("no object " + path);
  return *o;
}

platform::Collider& RunnerFixture::ColliderOf(const std::string& path) {
  return *Find(path).GetBehaviour<platform::Collider>();
}

platform::Animator& RunnerFixture::LookAnimator(const char* look) {
  return *Find(std::string("PlayerRoot/Player/Looks/") + look).GetBehaviour<platform::Animator>();
}

std::vector<Json> RunnerFixture::Events(const std::string& kind) const {
  // Copies, in the order traced, so a result outlives a later trace_.clear().
  std::vector<Json> out;
  for (const Json& e : trace_)
    if (e["event"] == kind) out.push_back(e);
  return out;
}

}  // namespace runner_test
