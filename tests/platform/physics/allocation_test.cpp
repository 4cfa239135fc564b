// Steady steps allocate nothing: counted through the global operator new and through the world
// library's own allocation hook, while a level that is already warm runs again.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "physics_fixture.h"
#include "support/alloc_count.h"

namespace {

std::atomic<long> g_libraryAllocations{0};

// The world library's own allocations count too.
void* BulletAllocate(size_t size) {
  g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
  testsupport::NoteAllocation(size);
  return std::malloc(size);
}
void BulletFree(void* p) {
  std::free(p);
}

// Before any of the library's objects exist.
const bool g_hooked = [] {
  btAlignedAllocSetCustom(BulletAllocate, BulletFree);
  return true;
}();

}  // namespace

namespace {

using physics_test::World;
using platform::Vec3;

TEST(Physics, SteadyStepsAllocateNothing) {
  ASSERT_TRUE(g_hooked);
  testsupport::ResetAllocCounts();
  auto counting = std::make_unique<testsupport::CountingScope>();
  World world;
  // 300 static trigger items along the path, a few solid ones, a falling crate on a floor and
  // the runner: a kinematic body on a child of the object moved every frame.
  for (int i = 0; i < 300; ++i) {
    platform::SceneObject& item = world.Object("Item", {(i % 3) - 1.0f, 1, 2.0f + 0.5f * i});
    world.Box(item, {0.4f, 0.4f, 0.4f}, true);
    world.Log(item).log = nullptr;
  }
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});
  world.Box(floor, {10, 1, 400}, false);
  platform::SceneObject& crate = world.Object("Crate", {4, 2, 4});
  world.Body(crate, false);
  world.Box(crate, {1, 1, 1}, false);
  platform::SceneObject& runner = world.Object("Runner", {0, 0, 0});
  platform::SceneObject& character = world.Object("Character", {0, 1, 0}, &runner);
  world.Body(character, true);
  world.Sphere(character, 0.5f);
  auto& heard = world.Log(character);
  heard.log = nullptr;

  // Forwards down the row and back, weaving between the lanes; rays every step.
  auto pass = [&] {
    platform::RaycastHit hit;
    for (int dir : {1, -1}) {
      for (int s = 0; s < 800; ++s) {
        Vec3 p = runner.GetNode().Position();
        const float lane = (s / 40) % 3 - 1.0f;
        runner.GetNode().SetPosition({lane, 0, p.z + dir * 0.19f});
        world.Step();
        world.physics.Raycast(p + Vec3{0, 1, 0}, {0, 0, static_cast<float>(dir)}, 20, hit);
      }
    }
  };
  // Building the level is counted through both hooks: they are live.
  EXPECT_GT(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_GT(g_libraryAllocations.load(), 0);
  counting.reset();
  pass();
  const int warm = heard.count;
  ASSERT_GT(warm, 100);
  testsupport::ResetAllocCounts();
  counting = std::make_unique<testsupport::CountingScope>();
  pass();
  counting.reset();
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(heard.count, 2 * warm);  // the same entries again
}

// A breakable's pieces: bodies under a switched-off holder, switched on for the first time in
// the middle of play. The world's lists and each body's list of colliders were sized when the
// first body joined, so nothing of ours allocates then; the world library still makes its
// own body and shape for each piece, counted apart.
TEST(Physics, BodiesFirstSwitchedOnDuringPlayTakeRoomSizedAtLoad) {
  World world;
  // As a scene is read: every object made first, then their behaviours created and enabled.
  world.scene.HoldMoments();
  // A level's worth of items, whose start sizes the scene's own queues.
  for (int i = 0; i < 200; ++i)
    world.Box(world.Object("Item", {(i % 3) - 1.0f, 1, 2.0f + 0.5f * i}), {0.4f, 0.4f, 0.4f}, true);
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});
  world.Box(floor, {10, 1, 10}, false);
  platform::SceneObject& runner = world.Object("Runner", {0, 1, 0});
  world.Body(runner, true);
  world.Sphere(runner, 0.5f);
  platform::SceneObject& holder = world.Object("Pieces", {0, 2, 3});
  holder.SetActive(false);
  for (int i = 0; i < 24; ++i) {
    platform::SceneObject& piece =
        world.Object("Piece", {0.3f * static_cast<float>(i % 6), 2, 3}, &holder);
    world.Body(piece, false);
    world.Box(piece, {0.2f, 0.2f, 0.2f}, false);
    // A piece of two parts: the second collider joins the same body.
    platform::SceneObject& part = world.Object("Part", {0, 0.2f, 0}, &piece);
    world.Box(part, {0.1f, 0.1f, 0.1f}, false);
  }
  world.scene.ReleaseMoments();
  world.Step(10);
  const size_t bodies = world.physics.BodyCount();

  testsupport::ResetAllocCounts();
  const long libraryBefore = g_libraryAllocations.load();
  auto counting = std::make_unique<testsupport::CountingScope>();
  holder.SetActive(true);
  world.Step(10);
  counting.reset();
  const long library = g_libraryAllocations.load() - libraryBefore;
  EXPECT_EQ(world.physics.BodyCount(), bodies + 24);
  EXPECT_GT(library, 0);  // the hook is live: the library's own bodies and shapes
  EXPECT_EQ(static_cast<long>(testsupport::CurrentAllocCounts().allocations) - library, 0);
}
}  // namespace
