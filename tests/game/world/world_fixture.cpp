/*
 * Builds a trimmed copy of the level's scene JSON, starts a host on it, steps that host by whole
 * frames and reads back the pool and the trace. Start has to come first, because the stepping and
 * the lookups work on the host it makes, and a further Start replaces that host. The trace and
 * warning lists are handed over at the start, and Events later filters the trace by kind.
 */
#include <gtest/gtest.h>

#include "world_fixture.h"

#include <cmath>

namespace world_test {

using platform::Json;
using testsupport::LevelContent;

Json WorldFixture::Prop(const std::string& name, const std::string& tpl, platform::Vec3 at,
                        bool active) {
  return {{"name", name},
          {"template", "templates/world/" + tpl + ".json"},
          {"position", {at.x, at.y, at.z}},
          {"active", active}};
}

void WorldFixture::Start(int32_t balance, const std::vector<Json>& extra, bool firstFrame) {
  Json scene = content_.ReadScene("scenes/Level1.json");
  LevelContent::Fields(scene, "Path", "Path")["points"] =
      Json::array({{{"position", {0, 0, 0}}}, {{"position", {0, 0, 1000}}}});
  LevelContent::Object(scene, "Items")["children"] = Json::array();
  LevelContent::Fields(scene, "PlayerRoot/Player", "PlayerMove")["balance"] = balance;
  for (Json& o : scene["objects"])
    if (o["name"] == "Hazards") o["children"] = Json::array();
  Json& world = LevelContent::Object(scene, "World");
  // Kept children go into a new array, since erasing from the one being looped over would upset
  // the loop.
  Json kept = Json::array();
  for (Json& c : world["children"])
    if (c["name"] != "Props" && c["name"] != "Grove") kept.push_back(c);
  world["children"] = kept;
  // Extras become root objects, so a case finds them by their bare name.
  for (const Json& e : extra)
    scene["objects"].push_back(e);
  std::string error;
  host_.reset();  // the last case's host goes first, so nothing of it reaches this one's trace
  host_ = content_.StartHost(scene, trace_, warnings_, error);
  // A failed start leaves here, before Frames could use the null host_.
  ASSERT_NE(host_, nullptr) << error;
  if (firstFrame) Frames(1);
}

void WorldFixture::Frames(int n) {
  for (int i = 0; i < n; ++i)
    host_->RunFrame(kFrame);
}

platform::SceneObject& WorldFixture::Find(const std::string& path) {
  platform::SceneObject* o = Scene().FindObject(path);
  if (!o) throw std::runtime_error("no object " + path);
  return *o;
}

std::vector<platform::SceneObject*> WorldFixture::ActiveEffectObjects(int slot) {
  std::vector<platform::SceneObject*> out;
  // Empty references in a pool list are skipped like objects that are switched off. The slot must
  // index an existing list.
  for (const platform::ObjectRef& o : Pool().lists[static_cast<size_t>(slot)])
    if (o && o->ActiveSelf()) out.push_back(o.Get());
  return out;
}

int WorldFixture::ActiveEffects(int slot) {
  return static_cast<int>(ActiveEffectObjects(slot).size());
}

std::vector<Json> WorldFixture::Events(const std::string& kind) const {
  std::vector<Json> out;
  for (const Json& e : trace_)
    if (e["event"] == kind) out.push_back(e);
  return out;
}

::testing::AssertionResult ColorNear(const platform::ColorRGBA& a, const platform::ColorRGBA& b,
                                     float tol) {
  // The tolerance itself still passes, and a NaN channel fails because comparisons with it are
  // false.
  if (std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
      std::fabs(a.a - b.a) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") vs (" << b.r << ", "
         << b.g << ", " << b.b << ", " << b.a << ")";
}

}  // namespace world_test
