// A level in steady state allocates nothing per frame: a follower running on an unchanging
// path, with the road, its tiles and a positioned item standing by.
#include <gtest/gtest.h>

#include "path_fixture.h"
#include "platform/path/object_controller.h"
#include "platform/path/path_follower.h"
#include "platform/path/path_positioner.h"
#include "platform/path/road_mesh_generator.h"
#include "platform/scene/scene_file.h"
#include "support/alloc_count.h"

namespace path_test {
namespace {

using SteadyLevel = PathScene;

TEST_F(SteadyLevel, RunsSixHundredFramesWithoutAllocating) {
  platform::Path& road = MakePath(UnevenRoad());
  platform::TemplateLibrary library;
  platform::SceneObject& tile = library.Store().CreateObject("Tile");

  driver.scene.HoldMoments();
  platform::SceneObject& runner = driver.scene.CreateObject("Runner");
  auto& f = driver.scene.AddBehaviour<platform::PathFollower>(runner);
  f.path = &road;
  f.followSpeed = 10;
  f.wrapMode = platform::PathWrapMode::kPingPong;
  driver.scene.CreateObject("Character", &runner).GetNode().SetLocalPosition({1, 0, 0});
  auto& mesh =
      driver.scene.AddBehaviour<platform::RoadMeshGenerator>(driver.scene.CreateObject("M"));
  mesh.path = &road;
  auto& tiles =
      driver.scene.AddBehaviour<platform::ObjectController>(driver.scene.CreateObject("T"));
  tiles.path = &road;
  tiles.objects = {{&tile, "templates/Tile.json"}};
  tiles.spawnCount = 10;
  auto& item = driver.scene.AddBehaviour<platform::PathPositioner>(driver.scene.CreateObject("I"));
  item.path = &road;
  item.percent = 0.5f;
  driver.scene.ReleaseMoments();
  driver.Steps(5);  // first actives, the road's mesh, the lists settled

  const platform::Vec3 before = runner.GetNode().Position();
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    driver.Steps(600);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  // It did run: 60 units in ten seconds, turning back at the far end.
  EXPECT_GT(platform::Distance(before, runner.GetNode().Position()), 1);
  EXPECT_NEAR(f.Distance(), 5 * 10.0f / 60 + 100, 0.05);
}

}  // namespace
}  // namespace path_test
