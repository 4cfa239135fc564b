// Level files played in the game: a hand-made file loads into the shell, its items stand where
// they were saved, what follows the road follows this road, the character runs it to the end;
// broken files are refused with their name; a level file in the build list loads by name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/editor/level_file.h"
#include "game/editor/level_scene.h"
#include "game/register.h"
#include "platform/core/node.h"
#include "platform/frame/host.h"
#include "platform/path/object_controller.h"
#include "platform/path/path.h"
#include "platform/path/path_follower.h"
#include "support/alloc_count.h"
#include "support/level_content.h"

namespace {

using platform::Json;
using platform::Quat;
using platform::Vec3;

// An L: 60 units along +x, then a left turn and 60 along +z. Two naturals on the path (the
// character collects them holding the centre), a harmful one beside the road, tilted.
game::LevelLayout Corner() {
  game::LevelLayout l;
  l.roads = {{2, 60, 0}, {1, 60, 0}};
  l.points = {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {60, 0, 0}, {60, 0, 20}, {60, 0, 40}, {60, 0, 60}};
  l.items.push_back({"templates/items/NaturalItem.json",
                     {{{20, 0, 0}, Quat::Euler(0, 90, 0)}, {{60, 0, 30}, Quat::Euler(0, 0, 15)}}});
  l.items.push_back(
      {"templates/items/HarmfulItem.json", {{{40, 0.5f, -4}, Quat::Euler(20, 200, 5)}}});
  l.endPlatform = game::LevelPose{{60, 0.1f, 62}, Quat::Identity()};
  l.endPlatformPrefab = "templates/editor/EndPlatform.json";
  return l;
}

class LevelPlay : public ::testing::Test {
 protected:
  std::string WriteLevel(const std::string& rel, const Json& level) {
    const auto file = content_.Root() / rel;
    std::filesystem::create_directories(file.parent_path());
    testsupport::WriteFile(file, level.dump(1));
    return file.string();
  }

  bool Start(const std::string& startScene, std::string& error, bool checkAll = false) {
    platform::HostConfig config;
    config.contentDir = content_.Root();
    config.documentKinds = {game::LevelDocumentKind()};
    config.settingsFile = content_.Dir() / "settings.json";
    config.startScene = startScene;
    config.checkAllScenes = checkAll;
    host_.reset();
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetTrace().SetSink(
        [this](const std::string& line) { trace_.push_back(Json::parse(line)); });
    host_->GetLog().SetDebugOut({});
    host_->GetLog().SetWarningOut([this](const std::string& w) { warnings_.push_back(w); });
    return host_->Start(error);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      host_->RunFrame(1.0 / 60);
  }
  platform::Scene& Scene() { return host_->ActiveScene(); }
  platform::SceneObject& Find(const std::string& path) {
    platform::SceneObject* o = Scene().FindObject(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  // The copies an item list made, in placing order (its markers carry no tag).
  std::vector<platform::SceneObject*> ItemsOf(int list) {
    std::vector<platform::SceneObject*> out;
    for (platform::Node* c : Find("LevelItems/Object-" + std::to_string(list)).GetNode().Children())
      if (!c->GetObject().CompareTag("Untagged")) out.push_back(&c->GetObject());
    return out;
  }
  int Count(const std::string& event, const std::string& key, const Json& value) const {
    int n = 0;
    for (const Json& e : trace_)
      n += e["event"] == event && e.value(key, Json()) == value ? 1 : 0;
    return n;
  }

  testsupport::LevelContent content_{"level-play"};
  // Declared before the host, which still traces and warns while it goes (a scene's music
  // stopping), so they outlive it.
  std::vector<Json> trace_;
  std::vector<std::string> warnings_;
  std::unique_ptr<platform::Host> host_;
};

::testing::AssertionResult Near(Vec3 a, Vec3 b, float eps) {
  if (platform::Distance(a, b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST_F(LevelPlay, AnLShapedLevelLoadsWithItsItemsAndIsRunToTheEnd) {
  const game::LevelLayout level = Corner();
  std::string error;
  ASSERT_TRUE(Start(WriteLevel("levels/Corner.json", game::LevelToJson(level)), error)) << error;
  Frames(1);
  EXPECT_EQ(Scene().Name(), "Corner");
  EXPECT_TRUE(warnings_.empty()) << warnings_.front();

  // Every item at its saved pose, of its list's kind.
  for (int k = 0; k < 2; ++k) {
    const auto items = ItemsOf(k);
    ASSERT_EQ(items.size(), level.items[k].poses.size()) << k;
    for (size_t i = 0; i < items.size(); ++i) {
      SCOPED_TRACE(items[i]->Path());
      EXPECT_EQ(items[i]->Tag(), k == 0 ? "Natural" : "Harmful");
      EXPECT_TRUE(Near(items[i]->GetNode().Position(), level.items[k].poses[i].position, 1e-4f));
      EXPECT_LT(platform::Angle(items[i]->GetNode().Rotation(), level.items[k].poses[i].rotation),
                0.01f);
    }
  }
  platform::SceneObject& end = Find("EndPlatform");
  EXPECT_TRUE(Near(end.GetNode().Position(), {60, 0.1f, 62}, 1e-5f));

  // The file's road replaced the shell's, and what follows the road follows this one.
  platform::Path& path = *Find("Path").GetBehaviour<platform::Path>();
  ASSERT_EQ(path.PointCount(), 7);
  const float length = path.Length();
  EXPECT_NEAR(length, 120, 2);
  const platform::Node& finish = Find("Finish").GetNode();
  EXPECT_NEAR(path.Project(finish.Position()), length - 5, 0.01);
  EXPECT_TRUE(Near(finish.Position(), {60, 0, 55}, 0.01f));
  EXPECT_TRUE(Near(finish.Forward(), {0, 0, 1}, 1e-3f));
  // The lead-in lies straight back from the start along the first leg, here -x.
  const platform::Node& lead = Find("RoadLeadIn/Piece").GetNode();
  EXPECT_TRUE(Near(lead.Position(), {0, 0, 0}, 1e-4f));
  EXPECT_TRUE(Near(lead.Forward(), {1, 0, 0}, 1e-3f));
  // Props as many as the length asks for, and ground under the road with room to spare.
  const int trees =
      Find("World/Props/TreesLeft").GetBehaviour<platform::ObjectController>()->SpawnCount();
  EXPECT_EQ(trees, static_cast<int>(std::floor(length * 4 / 100)));
  const platform::Node& ground = Find("World/Ground").GetNode();
  for (float d = 0; d <= length; d += 1) {
    const Vec3 p = path.Evaluate(d).position;
    EXPECT_LE(std::fabs(p.x - ground.Position().x), ground.LocalScale().x / 2 - 79) << d;
    EXPECT_LE(std::fabs(p.z - ground.Position().z), ground.LocalScale().z / 2 - 79) << d;
    EXPECT_LT(ground.Position().y, p.y) << d;
  }

  // The mountains keep clear of the road, wherever it turns.
  for (platform::Node* m : Find("World/Mountains").GetNode().Children()) {
    for (float d = 0; d <= length; d += 2) {
      const Vec3 p = path.Evaluate(d).position;
      const Vec3 at = m->Position();
      EXPECT_GT(std::hypot(at.x - p.x, at.z - p.z), 99) << m->GetObject().Name() << " " << d;
    }
  }

  // A press starts the run; held in the centre, the character takes both naturals and crosses
  // the finish line.
  host_->GetInput().PointerDown(270, 800);
  Frames(1);
  host_->GetInput().PointerUp();
  for (int i = 0; i < 60 * 30 && Count("analytics", "report", "level_finished") == 0; ++i)
    Frames(1);
  ASSERT_EQ(Count("analytics", "report", "level_finished"), 1);
  for (const Json& e : trace_) {
    if (e.value("report", "") == "level_finished") {
      EXPECT_EQ(e["won"], true);
    }
  }
  EXPECT_EQ(Count("sound", "clip", "collect_green"), 2);
  EXPECT_EQ(Count("sound", "clip", "collect_red"), 0);
  // The finale stops the run as the character meets the line, 5 before the road's end.
  auto* follower = Find("PlayerRoot").GetBehaviour<platform::PathFollower>();
  EXPECT_NEAR(follower->Distance(), length - 5, 1.5);
}

TEST_F(LevelPlay, RunningALevelFileAllocatesNothingPerFrame) {
  std::string error;
  ASSERT_TRUE(Start(WriteLevel("levels/Corner.json", game::LevelToJson(Corner())), error)) << error;
  host_->GetInput().PointerDown(270, 800);
  Frames(1);
  host_->GetInput().PointerUp();
  // Past the first item and the effects it set off, short of the second (and of the trace's
  // events, whose sink here allocates).
  Frames(60 * 5);
  auto* follower = Find("PlayerRoot").GetBehaviour<platform::PathFollower>();
  const float from = follower->Distance();
  const size_t events = trace_.size();
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    Frames(60 * 3);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(trace_.size(), events);
  EXPECT_GT(follower->Distance() - from, 25) << "the character did run";
}

struct BadLevel {
  const char* what;
  std::function<void(Json&)> edit;
  const char* words;  // what the error says after the file's name
};

TEST_F(LevelPlay, ABrokenLevelIsRefusedWithItsFileNamed) {
  const std::vector<BadLevel> cases = {
      {"a template out of content/",
       [](Json& l) { l["items"][1]["template"] = "../../etc/passwd"; },
       ": at /items/1/template: path '../../etc/passwd' leaves content/"},
      {"an absolute template", [](Json& l) { l["endPlatform"]["template"] = "/etc/passwd"; },
       ": at /endPlatform/template: path '/etc/passwd' must be relative to content/"},
      {"a missing template",
       [](Json& l) { l["items"][0]["template"] = "templates/items/Gone.json"; },
       ": at /items/0/template: no file content/templates/items/Gone.json"},
      {"a scene given as a template",
       [](Json& l) { l["items"][0]["template"] = "scenes/Boot.json"; }, "(used by "},
  };
  for (const BadLevel& c : cases) {
    SCOPED_TRACE(c.what);
    Json level = game::LevelToJson(Corner());
    c.edit(level);
    const std::string file = WriteLevel("levels/Broken.json", level);
    std::string error;
    EXPECT_FALSE(Start(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }

  // Without the shell the level cannot be played, and says why.
  std::filesystem::remove(content_.Root() / "scenes/LevelShell.json");
  const std::string file = WriteLevel("levels/Corner.json", game::LevelToJson(Corner()));
  std::string error;
  EXPECT_FALSE(Start(file, error));
  EXPECT_NE(error.find(file + ": the level shell content/scenes/LevelShell.json: no file"),
            std::string::npos)
      << error;
}

TEST_F(LevelPlay, ALevelFileInTheBuildListLoadsByNameAndRestarts) {
  Json build = content_.ReadScene("build.json");
  build["scenes"].push_back("levels/Corner.json");
  content_.WriteScene("build.json", build);
  WriteLevel("levels/Corner.json", game::LevelToJson(Corner()));
  std::string error;
  // Every scene of the list is read at start-up, the level too.
  ASSERT_TRUE(Start("Corner", error, true)) << error;
  Frames(1);
  const int index = static_cast<int>(build["scenes"].size()) - 1;
  EXPECT_EQ(Scene().Name(), "Corner");
  EXPECT_EQ(Scene().BuildIndex(), index);
  EXPECT_EQ(ItemsOf(0).size(), 2u);

  // A restart reads the file again.
  const int loads = host_->SceneLoads();
  host_->GetSceneManager().LoadScene(index);
  Frames(2);
  EXPECT_EQ(host_->SceneLoads(), loads + 1);
  EXPECT_EQ(Scene().Name(), "Corner");
  EXPECT_EQ(ItemsOf(1).size(), 1u);

  // A broken level in the list stops the start, named.
  Json broken = game::LevelToJson(Corner());
  broken["points"] = Json::array({{0, 0, 0}});
  WriteLevel("levels/Corner.json", broken);
  EXPECT_FALSE(Start("", error, true));
  EXPECT_NE(error.find("levels/Corner.json: at /points: a level needs from 2"), std::string::npos)
      << error;
}

}  // namespace
