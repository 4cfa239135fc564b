// Steady steps allocate nothing: counted through the global operator new and through the world
// library's own allocation hook, while a level that is already warm runs again.
#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "physics_fixture.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<long> g_libraryAllocations{0};

void Note() {
  if (g_counting.load(std::memory_order_relaxed))
    g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t size) {
  Note();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void* BulletAllocate(size_t size) {
  Note();
  if (g_counting.load(std::memory_order_relaxed))
    g_libraryAllocations.fetch_add(1, std::memory_order_relaxed);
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

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using host::Vec3;
using physics_test::World;

TEST(Physics, SteadyStepsAllocateNothing) {
  ASSERT_TRUE(g_hooked);
  g_counting = true;
  World world;
  // 300 static trigger items along the path, a few solid ones, a falling crate on a floor and
  // the runner: a kinematic body on a child of the object moved every frame.
  for (int i = 0; i < 300; ++i) {
    host::SceneObject& item = world.Object("Item", {(i % 3) - 1.0f, 1, 2.0f + 0.5f * i});
    world.Box(item, {0.4f, 0.4f, 0.4f}, true);
    world.Log(item).log = nullptr;
  }
  host::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});
  world.Box(floor, {10, 1, 400}, false);
  host::SceneObject& crate = world.Object("Crate", {4, 2, 4});
  world.Body(crate, false);
  world.Box(crate, {1, 1, 1}, false);
  host::SceneObject& runner = world.Object("Runner", {0, 0, 0});
  host::SceneObject& character = world.Object("Character", {0, 1, 0}, &runner);
  world.Body(character, true);
  world.Sphere(character, 0.5f);
  auto& heard = world.Log(character);
  heard.log = nullptr;

  // Forwards down the row and back, weaving between the lanes; rays every step.
  auto pass = [&] {
    host::RaycastHit hit;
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
  EXPECT_GT(g_allocations.load(), 0);
  EXPECT_GT(g_libraryAllocations.load(), 0);
  g_counting = false;
  pass();
  const int warm = heard.count;
  ASSERT_GT(warm, 100);
  g_allocations = 0;
  g_counting = true;
  pass();
  g_counting = false;
  EXPECT_EQ(g_allocations.load(), 0);
  EXPECT_EQ(heard.count, 2 * warm);  // the same entries again
}

}  // namespace
