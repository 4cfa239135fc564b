#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "physics_fixture.h"

namespace {

using physics_test::World;
using platform::RaycastHit;
using platform::Vec3;

// Along +z from the origin: a trigger at 3, a sphere at 6, a box at 9 and a capsule at 12.
struct Row : ::testing::Test {
  Row() {
    world.Box(trigger, {1, 1, 1}, true);
    world.Sphere(sphere, 0.5f);
    world.Box(box, {2, 2, 2}, false);
    auto& c = world.scene.AddBehaviour<platform::CapsuleCollider>(capsule);
    c.SetEnabled(false);
    c.direction = 0;  // lying across the ray: its side faces the origin
    c.radius = 0.25f;
    c.SetEnabled(true);
    world.Step();
  }
  World world;
  platform::SceneObject& trigger = world.Object("Trigger", {0, 0, 3});
  platform::SceneObject& sphere = world.Object("Sphere", {0, 0, 6});
  platform::SceneObject& box = world.Object("Box", {0, 0, 9});
  platform::SceneObject& capsule = world.Object("Capsule", {0, 0, 12});
  RaycastHit hit;
};

TEST_F(Row, GivesTheNearestHitWithItsPointNormalAndDistance) {
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 5}, 100, hit));  // not unit length
  EXPECT_EQ(&hit.collider->GetObject(), &trigger);
  EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
  EXPECT_TRUE(platform::Approximately(hit.point, {0, 0, 2.5f}, 1e-3f));
  EXPECT_TRUE(platform::Approximately(hit.normal, {0, 0, -1}, 1e-3f));
}

struct RayCase {
  const char* name;
  Vec3 origin;
  Vec3 direction;
  float maxDistance;
  bool hitTriggers;
  const char* expected;  // nullptr: no hit
  float distance;
};

class Rays : public Row, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, HitWhatTheyShould) {
  const RayCase& c = GetParam();
  const bool got = world.physics.Raycast(c.origin, c.direction, c.maxDistance, hit, c.hitTriggers);
  if (!c.expected) {
    EXPECT_FALSE(got) << hit.collider->GetObject().Name();
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.collider->GetObject().Name(), c.expected);
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, Rays,
    ::testing::Values(
        RayCase{"SkipsTriggers", {0, 0, 0}, {0, 0, 1}, 100, false, "Sphere", 5.5f},
        RayCase{"StopsShortOfTheMaximum", {0, 0, 0}, {0, 0, 1}, 2.4f, true, nullptr, 0},
        RayCase{"ReachesJustWithin", {0, 0, 0}, {0, 0, 1}, 2.6f, true, "Trigger", 2.5f},
        RayCase{"FromBetween", {0, 0, 7}, {0, 0, 1}, 100, true, "Box", 1},
        // Not the sphere it starts in: the box beyond it.
        RayCase{"FromInside", {0.05f, 0.1f, 5.8f}, {0, 0, 1}, 100, true, "Box", 2.2f},
        RayCase{"Capsule", {0, 0, 10.5f}, {0, 0, 1}, 100, true, "Capsule", 1.25f},
        RayCase{"Backwards", {0, 0, 20}, {0, 0, -2}, 100, true, "Capsule", 7.75f},
        RayCase{"Sideways", {0, 5, 6}, {0, -1, 0}, 100, true, "Sphere", 4.5f},
        RayCase{"Diagonal", {-3, 0, 3}, {1, 0, 1}, 100, false, "Sphere", 4.2426f - 0.5f},
        RayCase{"Misses", {0, 0, 0}, {0, 1, 0}, 100, true, nullptr, 0},
        RayCase{"NoDirection", {0, 0, 0}, {0, 0, 0}, 100, true, nullptr, 0},
        RayCase{"NoDistance", {0, 0, 0}, {0, 0, 1}, 0, true, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Row, InactiveAndDisabledCollidersAreNeverHit) {
  trigger.SetActive(false);
  sphere.GetBehaviour<platform::Collider>()->SetEnabled(false);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &box);
  // Under an inactive parent too.
  box.GetNode().SetParent(&trigger.GetNode());
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &capsule);
  trigger.SetActive(true);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &trigger);
}

TEST_F(Row, ARaySeesMovesMadeSinceTheLastStep) {
  sphere.GetNode().SetPosition({0, 0, 1});
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &sphere);
  EXPECT_NEAR(hit.distance, 0.5f, 1e-3f);
}

TEST_F(Row, ShapesFollowTheScaleOfTheirNodesAndReadTheirFieldsOnJoining) {
  sphere.GetNode().SetLocalScale({1, 2, 1});  // the largest axis sizes a sphere
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit, false));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
  // A field changed in the world waits for the collider to join again, even through a rescale.
  auto* capsule = this->capsule.GetBehaviour<platform::CapsuleCollider>();
  capsule->direction = 2;
  capsule->radius = 0.5f;
  this->capsule.GetNode().SetLocalScale({2, 2, 2});
  ASSERT_TRUE(world.physics.Raycast({0, 0, 20}, {0, 0, -1}, 100, hit));
  EXPECT_NEAR(hit.distance, 20 - 12.5f, 1e-3f);  // radius 0.25 × 2, still across the ray
  capsule->SetEnabled(false);
  capsule->SetEnabled(true);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 20}, {0, 0, -1}, 100, hit));
  EXPECT_NEAR(hit.distance, 20 - 14.0f, 1e-3f);  // along the ray now, 4 m end to end
  // A ray starting inside it does not see it, whatever its kind.
  EXPECT_FALSE(world.physics.Raycast({0.05f, 0.05f, 13}, {0, 0, 1}, 100, hit));
}

TEST(Physics, ARayTellsWhichColliderOfABodyItHit) {
  World world;
  platform::SceneObject& cart = world.Object("Cart", {0, 0, 5});
  platform::SceneObject& front = world.Object("Front", {0, 0, 5}, &cart);
  platform::SceneObject& back = world.Object("Back", {0, 0, 8}, &cart);
  platform::SceneObject& flag = world.Object("Flag", {0, 0, 6.5f}, &cart);
  world.Body(cart, true);
  world.Box(front, {1, 1, 1}, false);
  world.Box(back, {1, 1, 1}, false);
  world.Box(flag, {1, 1, 1}, true);
  RaycastHit hit;
  ASSERT_TRUE(world.physics.Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &front);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 20}, {0, 0, -1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &back);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 5.9f}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &flag);
  ASSERT_TRUE(world.physics.Raycast({0, 0, 5.9f}, {0, 0, 1}, 100, hit, false));
  EXPECT_EQ(&hit.collider->GetObject(), &back);
  EXPECT_NEAR(hit.distance, 1.6f, 1e-3f);
}

}  // namespace

// Static colliders join the world in a batch at the next step or ray, in a spread-out order:
// a ray still sees every one of them, where it is then, and none that left before joining.
TEST(Physics, StaticCollidersAddedInARowAreAllSeenAtTheirPlaceWhenTheyJoin) {
  World world;
  std::vector<platform::SceneObject*> row;
  for (int i = 0; i < 37; ++i) {  // not a power of two: the spread order skips the gaps
    row.push_back(&world.Object("Box" + std::to_string(i), {0, 0, 2.0f + 2 * i}));
    world.Box(*row.back(), {1, 1, 1}, false);
  }
  world.Step();
  // Added between steps: one moved before it joined, one gone before it joined.
  platform::SceneObject& late = world.Object("Late", {5, 0, 3});
  world.Box(late, {1, 1, 1}, false);
  late.GetNode().SetPosition({5, 0, 9});
  platform::SceneObject& gone = world.Object("Gone", {-5, 0, 0});
  world.Box(gone, {1, 1, 1}, false);
  gone.GetBehaviour<platform::Collider>()->SetEnabled(false);
  RaycastHit hit;
  for (int i = 0; i < 37; ++i) {
    ASSERT_TRUE(world.physics.Raycast({0, 5, 2.0f + 2 * i}, {0, -1, 0}, 100, hit)) << i;
    EXPECT_EQ(&hit.collider->GetObject(), row[static_cast<size_t>(i)]);
  }
  ASSERT_TRUE(world.physics.Raycast({5, 5, 9}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), &late);
  EXPECT_FALSE(world.physics.Raycast({5, 5, 3}, {0, -1, 0}, 100, hit));
  EXPECT_FALSE(world.physics.Raycast({-5, 5, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(world.physics.ColliderCount(), 38u);
  // Removed in any order, the world's list stays whole.
  for (int i = 0; i < 37; i += 3)
    row[static_cast<size_t>(i)]->GetBehaviour<platform::Collider>()->SetEnabled(false);
  EXPECT_EQ(world.physics.ColliderCount(), 25u);
  EXPECT_FALSE(world.physics.Raycast({0, 5, 2}, {0, -1, 0}, 100, hit));
  ASSERT_TRUE(world.physics.Raycast({0, 5, 4}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(&hit.collider->GetObject(), row[1]);
}
