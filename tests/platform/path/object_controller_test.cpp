// The object controller: copies along the path, growing and shrinking, the seed, and the
// moments of copies made while a scene loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "path_fixture.h"
#include "platform/core/node.h"
#include "platform/io/json_util.h"
#include "platform/path/object_controller.h"
#include "platform/scene/scene_file.h"
#include "support/temp_dir.h"

namespace path_test {
namespace {

using platform::ObjectController;
using platform::Path;
using platform::PathInterpolation;
using platform::SceneObject;
using platform::Vec3;

// Every moment a tile meets, per object.
std::map<const SceneObject*, std::vector<std::string>>& TileMoments() {
  static std::map<const SceneObject*, std::vector<std::string>> m;
  return m;
}
std::vector<std::string>& Order() {
  static std::vector<std::string> v;
  return v;
}

class TileProbe : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PathTestTile";
  void OnCreate() override { Note("create"); }
  void OnEnable() override { Note("enable"); }
  void OnFirstActive() override { Note("first"); }
  void OnFrame() override { Note("frame"); }

 private:
  void Note(const std::string& m) {
    TileMoments()[&GetObject()].push_back(m);
    Order().push_back(GetObject().Name() + " " + m);
  }
};

class Controllers : public PathScene {
 protected:
  Controllers() {
    types.Register<TileProbe>();
    TileMoments().clear();
    Order().clear();
  }
  platform::Template MakeTemplate(const std::string& name) {
    SceneObject& t = library.Store().CreateObject(name);
    library.Store().AddBehaviour<TileProbe>(t);
    return {&t, "templates/" + name + ".json"};
  }
  // Built as a scene load builds it: fields set, then every moment released at once.
  ObjectController& Make(Path& p, std::vector<platform::Template> objects, int32_t count,
                         const std::string& name = "Tiles") {
    driver.scene.HoldMoments();
    SceneObject& o = driver.scene.CreateObject(name);
    auto& c = driver.scene.AddBehaviour<ObjectController>(o);
    c.path = &p;
    c.objects = std::move(objects);
    c.spawnCount = count;
    controllerSetUp(c);
    driver.scene.ReleaseMoments();
    return c;
  }
  std::vector<const SceneObject*> Children(const ObjectController& c) const {
    std::vector<const SceneObject*> out;
    for (platform::Node* n : c.GetNode().Children())
      if (!n->GetObject().PendingDestroy()) out.push_back(&n->GetObject());
    return out;
  }

  platform::TemplateLibrary library;
  std::function<void(ObjectController&)> controllerSetUp = [](ObjectController&) {};
};

TEST_F(Controllers, SpreadCopiesEvenlyByDistanceAndGrowAndShrink) {
  Path& road = MakePath(UnevenRoad());
  ObjectController& c = Make(road, {MakeTemplate("Tile")}, 4);
  ASSERT_EQ(Children(c).size(), 4u);
  const auto first = Children(c);
  auto expectSpread = [&](size_t n) {
    const auto kids = Children(c);
    ASSERT_EQ(kids.size(), n);
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(kids[i]->Name(), "Tile(Clone)");
      // Evenly by distance along the road, end to end, facing along it.
      const float d = road.Length() * float(i) / float(n - 1);
      EXPECT_NEAR(road.Project(kids[i]->GetNode().Position()), d, 0.02) << i << " of " << n;
      EXPECT_TRUE(Near(kids[i]->GetNode().Forward(), road.Evaluate(d).forward, 1e-3f));
    }
  };
  expectSpread(4);

  // Growing keeps the copies there are.
  c.SetSpawnCount(7);
  EXPECT_EQ(c.SpawnCount(), 7);
  expectSpread(7);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(Children(c)[i], first[i]);

  // Shrinking destroys the extras at the frame's end and keeps the first ones.
  c.SetSpawnCount(2);
  driver.Step();
  EXPECT_EQ(c.GetNode().ChildCount(), 2u);
  expectSpread(2);
  EXPECT_EQ(Children(c)[0], first[0]);
  EXPECT_EQ(Children(c)[1], first[1]);
  // Every copy that was ever made was made from the template, and no more were made than asked.
  EXPECT_EQ(TileMoments().size(), 7u);
}

TEST_F(Controllers, MoveTheirCopiesWhenThePathChanges) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {0, 0, 40}}), PathInterpolation::kLinear);
  controllerSetUp = [](ObjectController& c) {
    c.from = 0.25f;
    c.to = 0.75f;
    c.offset = {2, 1, 0};
  };
  ObjectController& c = Make(road, {MakeTemplate("Tile")}, 3);
  const auto kids = Children(c);
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_TRUE(Near(kids[0]->GetNode().Position(), {2, 1, 10}, 1e-4f));
  EXPECT_TRUE(Near(kids[2]->GetNode().Position(), {2, 1, 30}, 1e-4f));
  // The road is re-laid along +x: the same copies move, none is made.
  road.SetPoints(Points({{0, 0, 0}, {20, 0, 0}, {40, 0, 0}}));
  EXPECT_EQ(Children(c), kids);
  EXPECT_TRUE(Near(kids[0]->GetNode().Position(), {10, 1, -2}, 1e-4f));
  EXPECT_TRUE(Near(kids[1]->GetNode().Position(), {20, 1, -2}, 1e-4f));
  EXPECT_TRUE(Near(kids[1]->GetNode().Forward(), {1, 0, 0}, 1e-4f));
  EXPECT_EQ(TileMoments().size(), 3u);
}

TEST_F(Controllers, RandomIterationAndOffsetsComeFromTheSeed) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 100}}), PathInterpolation::kLinear);
  std::vector<platform::Template> kinds = {MakeTemplate("Gem"), MakeTemplate("Can"),
                                           MakeTemplate("Tree")};
  auto run = [&](int32_t seed, const std::string& name) {
    controllerSetUp = [seed](ObjectController& c) {
      c.iteration = platform::SpawnIteration::kRandom;
      c.seed = seed;
      c.randomOffset = {1.5f, 0, 0.5f};
    };
    ObjectController& c = Make(road, kinds, 20, name);
    std::vector<std::string> names;
    std::vector<Vec3> places;
    for (const SceneObject* o : Children(c)) {
      names.push_back(o->Name());
      places.push_back(o->GetNode().Position());
    }
    return std::make_pair(names, places);
  };
  const auto a = run(7, "A"), b = run(7, "B"), other = run(8, "C");
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
  EXPECT_NE(a.first, other.first);
  // More than one kind comes out, and every shift stays within its half-range.
  EXPECT_NE(std::count(a.first.begin(), a.first.end(), a.first[0]), 20);
  for (size_t i = 0; i < a.second.size(); ++i) {
    const float along = 100.0f * float(i) / 19;
    EXPECT_LE(std::fabs(a.second[i].x), 1.5f);
    EXPECT_LE(std::fabs(a.second[i].z - along), 0.5f + 1e-4f);
  }
  EXPECT_NE(a.second[3].x, 0);

  // Growing keeps the draws of the copies there already: they depend on the seed and the
  // copy's number only.
  ObjectController& grown = *driver.scene.FindObject("A")->GetBehaviour<ObjectController>();
  grown.SetSpawnCount(21);
  std::vector<std::string> names;
  for (const SceneObject* o : Children(grown))
    names.push_back(o->Name());
  names.pop_back();
  EXPECT_EQ(names, a.first);
}

// Copies made in OnCreate while a scene loads get every moment of their own, after every
// behaviour of the scene is created and before any is enabled.
TEST_F(Controllers, CopiesMadeAtLoadGetTheirMoments) {
  testsupport::TempDir dir("path-controller");
  std::filesystem::create_directories(dir.Path() / "templates");
  testsupport::WriteFile(
      dir.Path() / "templates" / "Tile.json",
      R"({"format": 1, "object": {"name": "Tile", "behaviours": [{"type": "PathTestTile"}]}})");
  platform::Json doc;
  std::string error;
  ASSERT_TRUE(platform::ParseJson(R"({"objects": [
    {"name": "Road", "behaviours": [{"type": "Path", "fields": {"interpolation": "Linear",
      "points": [{"position": [0, 0, 0]}, {"position": [0, 0, 30]}]}}]},
    {"name": "Tiles", "behaviours": [{"type": "ObjectController", "fields": {"path": "Road",
      "objects": ["templates/Tile.json"], "spawnCount": 3}}]},
    {"name": "Later", "behaviours": [{"type": "PathTestTile"}]}]})",
                                  doc, error))
      << error;
  platform::TemplateLibrary lib;
  platform::SceneLoader loader{platform::ContentRoot(dir.Path()), types};
  ASSERT_TRUE(loader.LoadSceneJson(doc, "tiles.json", driver.scene, lib, error)) << error;
  driver.scene.ReleaseMoments();

  // Creates first (three copies, then the later object), then the enables.
  ASSERT_EQ(Order().size(), 8u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NE(Order()[i].find(" create"), std::string::npos) << Order()[i];
  for (size_t i = 4; i < 8; ++i)
    EXPECT_NE(Order()[i].find(" enable"), std::string::npos) << Order()[i];
  driver.Step();
  ObjectController& c = *driver.scene.FindObject("Tiles")->GetBehaviour<ObjectController>();
  const auto kids = Children(c);
  ASSERT_EQ(kids.size(), 3u);
  for (const SceneObject* k : kids) {
    EXPECT_EQ(TileMoments()[k], (std::vector<std::string>{"create", "enable", "first", "frame"}));
    EXPECT_EQ(k->GetNode().Parent(), &c.GetNode());
  }
  EXPECT_TRUE(Near(kids[1]->GetNode().Position(), {0, 0, 15}, 1e-4f));
}

TEST_F(Controllers, ACopiedControllerKeepsItsCopiesInsteadOfMakingMore) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 30}}), PathInterpolation::kLinear);
  ObjectController& c = Make(road, {MakeTemplate("Tile")}, 3);
  SceneObject& copy = platform::Instantiate(c.GetObject(), driver.scene);
  ObjectController& cc = *copy.GetBehaviour<ObjectController>();
  EXPECT_EQ(copy.GetNode().ChildCount(), 3u);
  ASSERT_EQ(cc.Spawned().size(), 3u);
  for (const platform::ObjectRef& r : cc.Spawned())
    EXPECT_EQ(r->Parent(), &copy);
  EXPECT_EQ(cc.GetPath(), &road);
}

}  // namespace
}  // namespace path_test
