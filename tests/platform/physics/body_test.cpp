#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "physics_fixture.h"

namespace {

using physics_test::World;
using platform::Vec3;

struct ForceCase {
  float mass;
  Vec3 force;
};

class AddForce : public ::testing::TestWithParam<ForceCase> {};

TEST_P(AddForce, ChangesVelocityByForceTimesStepOverMassForOneStep) {
  const ForceCase& c = GetParam();
  World world;
  platform::SceneObject& o = world.Object("Piece", {0, 0, 0});
  auto& body = world.Body(o, false, c.mass, /*gravity=*/false);
  world.Sphere(o, 0.5f);
  body.AddForce(c.force);
  world.Step();
  const Vec3 expected = c.force * (0.02f / c.mass);
  EXPECT_NEAR(body.Velocity().x, expected.x, 1e-5f);
  EXPECT_NEAR(body.Velocity().y, expected.y, 1e-5f);
  EXPECT_NEAR(body.Velocity().z, expected.z, 1e-5f);
  // The force was for that step only: the velocity stays, the node moves with it.
  world.Step(10);
  EXPECT_TRUE(platform::Approximately(body.Velocity(), expected, 1e-5f));
  EXPECT_TRUE(platform::Approximately(body.velocity, expected, 1e-5f));  // the dumped state
  EXPECT_TRUE(platform::Approximately(o.GetNode().Position(), expected * (0.02f * 11), 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(Physics, AddForce,
                         ::testing::Values(ForceCase{2, {10, 0, 0}}, ForceCase{0.5f, {0, 3, -4}},
                                           ForceCase{80, {0, 0, 1000}}));

TEST(Physics, GravityPullsDynamicBodiesOnly) {
  World world;
  platform::SceneObject& falling = world.Object("Falling", {0, 10, 0});
  platform::SceneObject& floating = world.Object("Floating", {5, 10, 0});
  platform::SceneObject& kinematic = world.Object("Kinematic", {10, 10, 0});
  platform::SceneObject& bare = world.Object("Bare", {15, 10, 0});
  auto& fb = world.Body(falling, false);
  world.Body(floating, false, 1, /*gravity=*/false);
  world.Body(kinematic, true);
  for (platform::SceneObject* o : {&falling, &floating, &kinematic})
    world.Sphere(*o, 0.5f);
  auto& bb = world.Body(bare, false);  // no collider: it falls all the same
  world.Step(50);                      // one second
  EXPECT_EQ(bb.Velocity(), fb.Velocity());
  EXPECT_EQ(bare.GetNode().Position().y, falling.GetNode().Position().y);
  EXPECT_NEAR(fb.Velocity().y, -9.81f, 1e-3f);
  // Integrated step by step (velocity first, then position): sum of k × g × dt² for k = 1..50.
  EXPECT_NEAR(falling.GetNode().Position().y, 10 - 9.81f * 0.0004f * (50 * 51 / 2), 1e-3f);
  EXPECT_EQ(floating.GetNode().Position(), (Vec3{5, 10, 0}));
  EXPECT_EQ(kinematic.GetNode().Position(), (Vec3{10, 10, 0}));

  // The world's gravity can change between steps.
  world.physics.gravity = {0, 0, 0};
  world.Step(10);
  EXPECT_NEAR(fb.Velocity().y, -9.81f, 1e-3f);
  fb.SetUseGravity(false);
  world.physics.gravity = {0, -9.81f, 0};
  world.Step(10);
  EXPECT_NEAR(fb.Velocity().y, -9.81f, 1e-3f);
}

TEST(Physics, AKinematicPieceSwitchedToDynamicFallsAndCanBePushed) {
  World world;
  platform::SceneObject& piece = world.Object("Piece", {0, 5, 0});
  auto& body = world.Body(piece, true);
  world.Box(piece, {0.5f, 0.5f, 0.5f}, false);
  world.Step(20);
  EXPECT_EQ(piece.GetNode().Position(), (Vec3{0, 5, 0}));
  body.SetKinematic(false);
  body.AddForce({0, 0, 50});  // mass 1: 1 m/s forwards after the step
  world.Step();
  EXPECT_NEAR(body.Velocity().z, 1.0f, 1e-4f);
  EXPECT_NEAR(body.Velocity().y, -9.81f * 0.02f, 1e-4f);
  world.Step(24);
  EXPECT_LT(piece.GetNode().Position().y, 4.0f);
  EXPECT_NEAR(piece.GetNode().Position().z, 0.5f, 1e-3f);
  // And back: a kinematic body stays where it is put.
  body.SetKinematic(true);
  const Vec3 at = piece.GetNode().Position();
  world.Step(10);
  EXPECT_EQ(piece.GetNode().Position(), at);
  EXPECT_EQ(body.Velocity(), Vec3::Zero());
}

TEST(Physics, ADynamicBodyRestsOnASolidFloorAndPassesThroughATrigger) {
  World world;
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});  // top face at y = 0
  world.Box(floor, {20, 1, 20}, false);
  platform::SceneObject& ghost = world.Object("Ghost", {0, 2, 0});
  world.Box(ghost, {20, 0.2f, 20}, true);
  platform::SceneObject& ball = world.Object("Ball", {0, 4, 0});
  world.Body(ball, false);
  world.Sphere(ball, 0.5f);
  world.Step(150);
  EXPECT_NEAR(ball.GetNode().Position().y, 0.5f, 0.02f);
  EXPECT_NEAR(ball.GetBehaviour<platform::RigidBody>()->Velocity().y, 0, 0.05f);
}

// A kinematic box standing on a static one (an obstacle's foot on its ground, or in its own
// trigger box) is a pair that nothing new can come of: once tested where they stand, no contact
// is worked out for it step after step, and a trigger's entry is still heard once on each side.
// Moving the box tests it again; a dynamic body on the floor is tested at every step.
TEST(Physics, StillObjectsTestNoContactWithEachOtherButTriggersAndDynamicBodiesDo) {
  struct Case {
    const char* name;
    bool kinematic, footTrigger, groundTrigger;
    size_t tested;  // in the last step
    int entries;    // heard on both sides
  };
  for (const Case& c : {Case{"kinematic on static", true, false, false, 0, 0},
                        Case{"kinematic in a static trigger", true, false, true, 0, 2},
                        Case{"kinematic trigger on static", true, true, false, 0, 2},
                        Case{"dynamic on static", false, false, false, 1, 0}}) {
    SCOPED_TRACE(c.name);
    World world;
    platform::SceneObject& ground = world.Object("Ground", {0, -0.5f, 0});
    world.Box(ground, {4, 1, 4}, c.groundTrigger);
    world.Log(ground);
    platform::SceneObject& foot = world.Object("Foot", {0, 0.45f, 0});
    world.Body(foot, c.kinematic);
    world.Box(foot, {1, 1, 1}, c.footTrigger);
    world.Log(foot);
    world.Step(20);
    EXPECT_EQ(world.physics.ContactPairCount(), c.tested);
    EXPECT_EQ(static_cast<int>(world.log.size()), c.entries) << ::testing::PrintToString(world.log);
    if (!c.kinematic || c.entries == 0) continue;
    // Moved, the pair is tested again; out of the volume and back in, a second entry.
    foot.GetNode().Translate({10, 0, 0}, platform::Space::kWorld);
    world.Step();
    EXPECT_EQ(world.physics.ContactPairCount(), 0u) << "apart";
    foot.GetNode().Translate({-10, 0, 0}, platform::Space::kWorld);
    world.Step();
    EXPECT_GE(world.physics.ContactPairCount(), 1u) << "moved";
    EXPECT_EQ(static_cast<int>(world.log.size()), 2 * c.entries);
    world.Step(3);
    EXPECT_EQ(world.physics.ContactPairCount(), 0u) << "still again";
    EXPECT_EQ(static_cast<int>(world.log.size()), 2 * c.entries);
  }
}

TEST(Physics, AKinematicBodyMovedByTheSceneGraphPushesWithItsSpeed) {
  World world;
  platform::SceneObject& pusher = world.Object("Pusher", {-3, 0, 0});
  world.Body(pusher, true);
  world.Box(pusher, {1, 2, 2}, false);
  platform::SceneObject& ball = world.Object("Ball", {0, 0, 0});
  auto& body = world.Body(ball, false, 1, /*gravity=*/false);
  world.Sphere(ball, 0.5f);
  // 0.1 m per 0.02 s step: 5 m/s. The world sweeps the pusher from one placement to the next,
  // so it hits with that speed rather than just pushing the overlap apart.
  for (int i = 0; i < 40; ++i) {
    pusher.GetNode().Translate({0.1f, 0, 0}, platform::Space::kWorld);
    world.Step();
  }
  EXPECT_GT(body.Velocity().x, 4.5f);
  EXPECT_GT(ball.GetNode().Position().x, pusher.GetNode().Position().x + 0.99f);
}

TEST(Physics, ATriggerOnABodyDoesNotHoldItUp) {
  World world;
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});  // top face at y = 0
  world.Box(floor, {20, 1, 20}, false);
  world.Log(floor);
  platform::SceneObject& ball = world.Object("Ball", {0, 3, 0});
  platform::SceneObject& sensor = world.Object("Sensor", {0, 2, 0}, &ball);
  world.Body(ball, false);
  world.Sphere(ball, 0.5f);
  world.Box(sensor, {1, 2, 1}, true);  // reaches 2 m below the ball's centre
  world.Step(150);
  // It rests on its sphere; the sensor sinks into the floor and says so.
  EXPECT_NEAR(ball.GetNode().Position().y, 0.5f, 0.02f);
  EXPECT_EQ(world.log, (std::vector<std::string>{"Floor<Sensor"}));
}

TEST(Physics, TheSceneGraphCanPlaceADynamicBodyAndItsOwnMovesAreNotCountedAsSuch) {
  World world;
  platform::SceneObject& ball = world.Object("Ball", {0, 0, 0});
  world.Body(ball, false);
  world.Sphere(ball, 0.5f);
  world.Step(5);
  // The world moved the ball; that is not a move to push back in.
  EXPECT_EQ(world.physics.LastSyncCount(), 0u);
  EXPECT_LT(ball.GetNode().Position().y, 0);
  ball.GetNode().SetPosition({3, 10, 0});
  world.Step();
  EXPECT_EQ(world.physics.LastSyncCount(), 1u);
  EXPECT_NEAR(ball.GetNode().Position().x, 3, 1e-5f);
  EXPECT_GT(ball.GetNode().Position().y, 9.9f);
}

TEST(Physics, ColliderCenterAndScaleShapeTheBody) {
  World world;
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});
  world.Box(floor, {20, 1, 20}, false);
  // A box scaled to 2 × 2 × 2, its shape 1 m above its node: it rests with its node 1 m below
  // the box's centre, the box's bottom on the floor.
  platform::SceneObject& crate = world.Object("Crate", {0, 5, 0});
  crate.GetNode().SetLocalScale({2, 2, 2});
  world.Body(crate, false);
  auto& box = world.scene.AddBehaviour<platform::BoxCollider>(crate);
  box.SetEnabled(false);
  box.center = {0, 0.5f, 0};  // in the node's own scale: 1 m
  box.SetEnabled(true);
  world.Step(200);
  EXPECT_NEAR(crate.GetNode().Position().y, 0, 0.03f);
}

// Same inputs, same results, to the bit.
std::vector<float> RunPile() {
  World world;
  platform::SceneObject& floor = world.Object("Floor", {0, -0.5f, 0});
  world.Box(floor, {20, 1, 20}, false);
  std::vector<platform::SceneObject*> balls;
  for (int i = 0; i < 6; ++i) {
    platform::SceneObject& b = world.Object("Ball", {0.3f * i, 1.0f + 1.1f * i, 0.1f * i});
    world.Body(b, false, 1.0f + i);
    world.Sphere(b, 0.5f);
    balls.push_back(&b);
  }
  std::vector<float> out;
  for (int s = 0; s < 120; ++s) {
    if (s == 30) balls[2]->GetBehaviour<platform::RigidBody>()->AddForce({40, 0, 0});
    world.Step();
  }
  for (platform::SceneObject* b : balls) {
    Vec3 p = b->GetNode().Position();
    platform::Quat q = b->GetNode().Rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return out;
}

TEST(Physics, SameInputsGiveTheSameResults) {
  std::vector<float> a = RunPile();
  std::vector<float> b = RunPile();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
}

}  // namespace
