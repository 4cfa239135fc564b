#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics_fixture.h"

namespace {

using physics_test::TriggerLog;
using physics_test::World;
using platform::Vec3;
using Log = std::vector<std::string>;

// An item (a static trigger box) and a kinematic mover that the scene graph moves.
struct ItemAndMover : ::testing::Test {
  ItemAndMover() {
    world.Box(item, {1, 1, 1}, true);
    world.Log(item);
    world.Body(mover, true);
    world.Sphere(mover, 0.5f);
    world.Log(mover);
    mover.SetTag("Player");
  }
  void MoveTo(float z, int steps = 1) {
    mover.GetNode().SetPosition({0, 0, z});
    world.Step(steps);
  }
  World world;
  platform::SceneObject& item = world.Object("Item", {0, 0, 0});
  platform::SceneObject& mover = world.Object("Mover", {0, 0, -5});
};

TEST_F(ItemAndMover, AnEntryIsReportedOnceToBothSides) {
  world.Step();
  EXPECT_TRUE(world.log.empty());
  MoveTo(-1.2f);  // 0.2 short of touching
  EXPECT_TRUE(world.log.empty());
  MoveTo(-0.9f, 5);  // overlapping, and staying for five steps
  EXPECT_EQ(world.log, (Log{"Item<Mover", "Mover<Item"}));
  MoveTo(0, 5);  // deeper inside: still the same entry
  EXPECT_EQ(world.log.size(), 2u);
  EXPECT_EQ(world.physics.OverlapCount(), 1u);
}

TEST_F(ItemAndMover, LeavingAndComingBackIsANewEntry) {
  MoveTo(0);
  MoveTo(3);  // out
  EXPECT_EQ(world.physics.OverlapCount(), 0u);
  MoveTo(0.5f);  // back in
  EXPECT_EQ(world.log, (Log{"Item<Mover", "Mover<Item", "Item<Mover", "Mover<Item"}));
}

struct TagReader : platform::Behaviour {
  static constexpr std::string_view kTypeName = "TagReader";
  void OnTriggerEnter(platform::Collider& other) override { tag = other.GetObject().Tag(); }
  std::string tag;
};

TEST_F(ItemAndMover, HandlersReadTheOtherSidesTag) {
  auto& reader = world.scene.AddBehaviour<TagReader>(item);
  MoveTo(0);
  EXPECT_EQ(reader.tag, "Player");
}

TEST_F(ItemAndMover, AKinematicBodyIsSweptThroughAThinTriggerItPassesInOneStep) {
  // The trigger is thin; the mover jumps across it between two steps. Swept or not, the entry
  // needs the shapes to overlap at the step's end, so the mover lands inside here.
  MoveTo(-0.6f);
  EXPECT_EQ(world.log.size(), 2u);
}

// A collider switched off and on again while it overlaps gives a new entry, whichever way it
// was switched; staying on gives none.
struct Toggle {
  const char* name;
  void (*off)(platform::SceneObject& item, platform::SceneObject& mover);
  void (*on)(platform::SceneObject& item, platform::SceneObject& mover);
  size_t entries;  // after toggling once, counting the first entry
};

class SwitchedOffAndOn : public ::testing::TestWithParam<Toggle> {};

TEST_P(SwitchedOffAndOn, ReEnters) {
  World world;
  platform::SceneObject& item = world.Object("Item", {0, 0, 0});
  platform::SceneObject& mover = world.Object("Mover", {0, 0, 0.3f});
  world.Box(item, {1, 1, 1}, true);
  world.Body(mover, true);
  world.Sphere(mover, 0.5f);
  auto& log = world.Log(mover);
  world.Step(3);
  ASSERT_EQ(log.count, 1);
  GetParam().off(item, mover);
  world.Step();
  EXPECT_EQ(world.physics.OverlapCount(), 0u);
  GetParam().on(item, mover);
  world.Step(3);
  EXPECT_EQ(static_cast<size_t>(log.count), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, SwitchedOffAndOn,
    ::testing::Values(
        Toggle{"ItemCollider",
               [](platform::SceneObject& i, platform::SceneObject&) {
                 i.GetBehaviour<platform::Collider>()->SetEnabled(false);
               },
               [](platform::SceneObject& i, platform::SceneObject&) {
                 i.GetBehaviour<platform::Collider>()->SetEnabled(true);
               },
               2},
        Toggle{"ItemObject",
               [](platform::SceneObject& i, platform::SceneObject&) { i.SetActive(false); },
               [](platform::SceneObject& i, platform::SceneObject&) { i.SetActive(true); }, 2},
        Toggle{"MoverObject",
               [](platform::SceneObject&, platform::SceneObject& m) { m.SetActive(false); },
               [](platform::SceneObject&, platform::SceneObject& m) { m.SetActive(true); }, 2},
        // Without its body the mover's collider is static too: two static colliders never pair.
        Toggle{"MoverBody",
               [](platform::SceneObject&, platform::SceneObject& m) {
                 m.GetBehaviour<platform::RigidBody>()->SetEnabled(false);
               },
               [](platform::SceneObject&, platform::SceneObject& m) {
                 m.GetBehaviour<platform::RigidBody>()->SetEnabled(true);
               },
               2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics, TwoStaticCollidersNeverPairButABodyMakesThemCount) {
  World world;
  platform::SceneObject& a = world.Object("A", {0, 0, 0});
  platform::SceneObject& b = world.Object("B", {0.5f, 0, 0});
  platform::SceneObject& c = world.Object("C", {0, 0.5f, 0});
  world.Box(a, {1, 1, 1}, true);
  world.Box(b, {1, 1, 1}, true);
  world.Box(c, {1, 1, 1}, false);
  world.Log(a);
  world.Step(3);
  EXPECT_TRUE(world.log.empty());
  EXPECT_EQ(world.physics.OverlapCount(), 0u);

  // The same overlaps count once one side has a body (kinematic, so nothing falls): b's
  // trigger meets a and the solid c.
  world.Body(b, true);
  world.Step();
  EXPECT_EQ(world.log, (Log{"A<B"}));
  EXPECT_EQ(world.physics.OverlapCount(), 2u);
  // Solid colliders are no trigger pair, bodies or not.
  platform::SceneObject& d = world.Object("D", {10, 0, 0});
  platform::SceneObject& e = world.Object("E", {10.5f, 0, 0});
  platform::SceneObject& f = world.Object("F", {10, 0.5f, 0});
  world.Body(d, true);
  world.Box(d, {1, 1, 1}, false);
  world.Body(e, true);
  world.Box(e, {1, 1, 1}, false);
  world.Box(f, {1, 1, 1}, false);
  world.Step();
  EXPECT_EQ(world.physics.OverlapCount(), 2u);
}

TEST(Physics, TriggersCountShapesNotTheirBoundingBoxes) {
  World world;
  platform::SceneObject& item = world.Object("Item", {0, 0, 0});
  platform::SceneObject& mover = world.Object("Mover", {0, 0, -5});
  world.Box(item, {1, 1, 1}, true);
  world.Body(mover, true);
  world.Sphere(mover, 0.5f);
  world.Log(mover);
  // Off the box's corner (0.5, 0.5, 0.5) along its diagonal, 0.1 away: the bounding boxes
  // overlap. Off a face, 0.01 away: the world already keeps a contact there. Neither is an entry.
  const float diagonal = 1 / std::sqrt(3.0f);
  const float off = 0.5f + 0.6f * diagonal;
  for (Vec3 at : {Vec3{off, off, off}, Vec3{0, 0, -1.01f}}) {
    mover.GetNode().SetPosition(at);
    world.Step(2);
    EXPECT_TRUE(world.log.empty()) << at.x << " " << at.z;
  }
  const float c = 0.5f + 0.45f * diagonal;  // 0.05 deep
  mover.GetNode().SetPosition({c, c, c});
  world.Step();
  EXPECT_EQ(world.log, (Log{"Mover<Item"}));
}

TEST(Physics, ADynamicBodyFallsIntoATrigger) {
  World world;
  platform::SceneObject& item = world.Object("Item", {0, 0.5f, 0});  // top face at y = 1
  platform::SceneObject& ball = world.Object("Ball", {0, 5, 0});
  world.Box(item, {4, 1, 4}, true);
  world.Log(item);
  world.Body(ball, false);
  world.Sphere(ball, 0.5f);
  int entryStep = -1;
  for (int i = 0; i < 100 && entryStep < 0; ++i) {
    world.Step();
    if (!world.log.empty()) entryStep = world.steps;
  }
  // The ball's bottom reaches y = 1 after falling 3.5 m: sqrt(2 × 3.5 / 9.81) = 0.845 s, the
  // 43rd step of 0.02 s (the world sees the overlap from the step after).
  EXPECT_GE(entryStep, 42);
  EXPECT_LE(entryStep, 44);
  EXPECT_EQ(world.log, (Log{"Item<Ball"}));
  // A trigger does not hold the ball up.
  world.Step(50);
  EXPECT_LT(ball.GetNode().Position().y, -1.0f);
  EXPECT_EQ(world.log.size(), 1u);
}

TEST(Physics, EntriesReachTheBodysObjectWhenItIsAParent) {
  World world;
  platform::SceneObject& runner = world.Object("Runner", {0, 0, -3});
  platform::SceneObject& feet = world.Object("Feet", {0, 0, -3}, &runner);
  platform::SceneObject& item = world.Object("Item", {0, 0, 0});
  world.Body(runner, true);
  world.Sphere(feet, 0.5f);
  world.Log(runner);
  world.Log(feet);
  world.Box(item, {1, 1, 1}, true);
  EXPECT_EQ(feet.GetBehaviour<platform::Collider>()->AttachedRigidBody(),
            runner.GetBehaviour<platform::RigidBody>());
  runner.GetNode().SetPosition({0, 0, 0});
  world.Step();
  EXPECT_EQ(world.log, (Log{"Feet<Item", "Runner<Item"}));
}

TEST(Physics, EntriesNameTheCollidersOfBodiesMadeOfSeveral) {
  World world;
  platform::SceneObject& cart = world.Object("Cart", {0, 0, 0});
  platform::SceneObject& front = world.Object("Front", {0, 0, 0}, &cart);
  platform::SceneObject& back = world.Object("Back", {0, 0, -3}, &cart);
  world.Body(cart, true);
  world.Box(front, {1, 1, 1}, false);
  world.Box(back, {1, 1, 1}, false);
  // A gate with two parts of its own: a solid post, a trigger beam across the path.
  platform::SceneObject& gate = world.Object("Gate", {10, 0, 20});
  platform::SceneObject& post = world.Object("Post", {0.9f, 0, 20}, &gate);
  platform::SceneObject& beam = world.Object("Beam", {0, 0, 20}, &gate);
  world.Body(gate, true);
  world.Box(post, {1, 1, 1}, false);
  world.Box(beam, {2, 1, 0.5f}, true);
  platform::SceneObject& item = world.Object("Item", {0, 0, 10});
  world.Box(item, {1, 1, 1}, true);
  for (platform::SceneObject* o : {&item, &beam, &post, &front, &back})
    world.Log(*o);
  world.Step();
  auto moveTo = [&](float z) {
    cart.GetNode().SetPosition({0, 0, z});
    world.Step();
    Log got = world.log;
    world.log.clear();
    return got;
  };
  EXPECT_EQ(moveTo(9.5f), (Log{"Front<Item", "Item<Front"}));
  EXPECT_EQ(moveTo(12.5f), (Log{"Back<Item", "Item<Back"}));
  // The beam meets the front part; the post, overlapping it too, is solid against solid.
  EXPECT_EQ(moveTo(19.5f), (Log{"Front<Beam", "Beam<Front"}));
  EXPECT_EQ(moveTo(22.5f), (Log{"Back<Beam", "Beam<Back"}));
}

// The mover that matters most: a path follower moves its object every frame through the scene
// graph, and the character below it carries a kinematic body and a collider.
class PathFollower : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PathFollower";
  void OnFrame() override {
    GetNode().Translate({0, 0, speed * FrameTime()}, platform::Space::kWorld);
  }
  float speed = 6;
};

TEST(Physics, AKinematicMoverCarriedByItsParentEntersStaticTriggers) {
  World world;
  platform::SceneObject& runner = world.Object("Runner", {0, 0, 0});
  auto& follower = world.scene.AddBehaviour<PathFollower>(runner);
  platform::SceneObject& character = world.Object("Character", {0, 1, 0}, &runner);
  world.Body(character, true);
  auto& capsule = world.scene.AddBehaviour<platform::CapsuleCollider>(character);
  world.Log(character);
  // Items along the path, and as many off it that it never reaches.
  std::vector<TriggerLog*> items;
  for (int i = 0; i < 150; ++i) {
    platform::SceneObject& on = world.Object("On" + std::to_string(i), {0, 1, 2.0f + i});
    world.Box(on, {0.5f, 0.5f, 0.5f}, true);
    items.push_back(&world.Log(on));
    platform::SceneObject& off = world.Object("Off" + std::to_string(i), {3, 1, 2.0f + i});
    world.Box(off, {0.5f, 0.5f, 0.5f}, true);
    items.push_back(&world.Log(off));
  }
  EXPECT_EQ(capsule.AttachedRigidBody(), character.GetBehaviour<platform::RigidBody>());

  // Frames of 1/60 s as the host runs them: fixed steps of 0.02 s first, then the frame step.
  double accumulator = 0;
  int steps = 0, frames = 0;
  std::vector<size_t> syncs;
  while (runner.GetNode().Position().z < 100) {
    world.clock.frameTime = 1.0f / 60;
    accumulator += 1.0 / 60;
    while (accumulator + 1e-9 >= 0.02) {
      accumulator -= 0.02;
      world.Step();
      syncs.push_back(world.physics.LastSyncCount());
      ++steps;
    }
    world.scene.RunFrameStep();
    ++frames;
    ASSERT_LT(frames, 2000) << follower.speed;
  }
  world.Step();
  // Every item on the path up to z = 100 was entered once, none off it.
  for (int i = 0; i < 150; ++i) {
    const int expected = 2.0f + i < runner.GetNode().Position().z + 0.75f ? 1 : 0;
    EXPECT_EQ(items[2 * i]->count, expected) << "On" << i;
    EXPECT_EQ(items[2 * i + 1]->count, 0) << "Off" << i;
  }
  // Only what moved was taken in: the character's node, at the steps that followed a frame
  // step (a frame with two steps moves nothing before its second).
  for (size_t s : syncs)
    EXPECT_LE(s, 1u);
  EXPECT_GT(std::count(syncs.begin(), syncs.end(), size_t{1}), steps / 2);
}

// A node already dirty is not queued again by the scene graph; the world reads what it takes off
// its list, so the next move is heard.
TEST(Physics, EveryMoveAfterAStepIsHeardAgain) {
  World world;
  platform::SceneObject& parent = world.Object("Parent", {0, 0, 0});
  platform::SceneObject& post = world.Object("Post", {0, 0, 5}, &parent);
  world.Box(post, {1, 1, 1}, false);
  world.Step();
  EXPECT_EQ(world.physics.LastSyncCount(), 0u);
  platform::RaycastHit hit;
  for (int i = 1; i <= 4; ++i) {
    const float x = static_cast<float>(i);
    // Alternately the collider's own node and its parent.
    if (i % 2)
      post.GetNode().SetPosition({x, 0, 5});
    else
      parent.GetNode().SetPosition({x - post.GetNode().LocalPosition().x, 0, 0});
    world.Step();
    EXPECT_EQ(world.physics.LastSyncCount(), 1u) << i;
    ASSERT_TRUE(world.physics.Raycast({x, 0, 0}, {0, 0, 1}, 20, hit)) << i;
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f) << i;
  }
  world.Step();
  EXPECT_EQ(world.physics.LastSyncCount(), 0u);
}

TEST(Physics, AStaticColliderMovedUnderABodyBecomesPartOfIt) {
  World world;
  platform::SceneObject& carrier = world.Object("Carrier", {0, 0, 0});
  platform::SceneObject& box = world.Object("Box", {0, 0, 2});
  world.Body(carrier, true);
  auto& collider = world.Box(box, {1, 1, 1}, true);
  EXPECT_EQ(collider.AttachedRigidBody(), nullptr);
  box.GetNode().SetParent(&carrier.GetNode());
  world.Step();
  EXPECT_EQ(collider.AttachedRigidBody(), carrier.GetBehaviour<platform::RigidBody>());
  // It moves with its body now, and with a body it counts against static triggers.
  platform::SceneObject& item = world.Object("Item", {0, 0, 10});
  world.Box(item, {1, 1, 1}, true);
  world.Log(item);
  carrier.GetNode().SetPosition({0, 0, 8});
  world.Step();
  EXPECT_EQ(world.log, (Log{"Item<Box"}));
  box.GetNode().SetParent(nullptr);
  world.Step();
  EXPECT_EQ(collider.AttachedRigidBody(), nullptr);
}

// What handlers do to the scene while entries are being delivered. Destruction waits for the
// end of the frame, so a destroyed object still hears the rest of its step; a deactivated one
// hears nothing more.
struct Mischief : platform::Behaviour {
  static constexpr std::string_view kTypeName = "Mischief";
  enum class Act {
    kDestroyOther,
    kDeactivateOther,
    kDisableOther,
    kDeactivateSelf,
    kDestroySelf,
    kAddToSelf
  };
  void OnTriggerEnter(platform::Collider& other) override {
    ++*heard;
    platform::SceneObject& o = other.GetObject();
    switch (act) {
      case Act::kDestroyOther:
        GetScene().Destroy(o);
        break;
      case Act::kDeactivateOther:
        o.SetActive(false);
        break;
      case Act::kDisableOther:
        other.SetEnabled(false);
        break;
      case Act::kDeactivateSelf:
        GetObject().SetActive(false);
        break;
      case Act::kDestroySelf:
        GetScene().Destroy(GetObject());
        break;
      // Grows the object's list of behaviours while it is being walked.
      case Act::kAddToSelf:
        for (int i = 0; i < 8; ++i)
          GetScene().AddBehaviour<TriggerLog>(GetObject());
        break;
    }
  }
  Act act = Act::kDestroyOther;
  int* heard = nullptr;  // outside: the behaviour may be gone when it is read
};

struct MischiefCase {
  const char* name;
  Mischief::Act act;
  int moverHeard;  // each of the mover's two handlers
  int laterHeard;  // the handler after the mischief
  int itemHeard;   // each item
};

class DeliveryMischief : public ::testing::TestWithParam<MischiefCase> {};

TEST_P(DeliveryMischief, LeavesTheWorldSound) {
  const MischiefCase& c = GetParam();
  World world;
  platform::SceneObject& mover = world.Object("Mover", {0, 0, -10});
  world.Body(mover, true);
  world.Sphere(mover, 0.5f);
  auto& mischief = world.scene.AddBehaviour<Mischief>(mover);
  int heard = 0;
  mischief.act = c.act;
  mischief.heard = &heard;
  world.Log(mover);  // a second handler, after the mischief
  // Three items overlapping the same spot: three entries in the same step, the mover's side
  // first in each (it joined first).
  for (int i = 0; i < 3; ++i) {
    platform::SceneObject& item = world.Object("Item" + std::to_string(i), {0, 0, 0.1f * i});
    world.Box(item, {1, 1, 1}, true);
    world.Log(item);
  }
  world.Step();
  mover.GetNode().SetPosition({0, 0, 0});
  world.Step(3);
  // The log outlives what was destroyed: count its lines.
  auto lines = [&](const std::string& prefix) {
    return std::count_if(world.log.begin(), world.log.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(heard, c.moverHeard);
  EXPECT_EQ(lines("Mover<"), c.laterHeard);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines("Item" + std::to_string(i) + "<"), c.itemHeard) << i;
  // Nothing keeps pointing at what went.
  world.Step(2);
  world.scene.Unload();
  EXPECT_EQ(world.physics.ColliderCount(), 0u);
  EXPECT_EQ(world.physics.BodyCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, DeliveryMischief,
    ::testing::Values(MischiefCase{"DestroyOther", Mischief::Act::kDestroyOther, 3, 3, 1},
                      MischiefCase{"DeactivateOther", Mischief::Act::kDeactivateOther, 3, 3, 0},
                      MischiefCase{"DisableOther", Mischief::Act::kDisableOther, 3, 3, 1},
                      MischiefCase{"DeactivateSelf", Mischief::Act::kDeactivateSelf, 1, 0, 1},
                      MischiefCase{"DestroySelf", Mischief::Act::kDestroySelf, 3, 3, 1},
                      MischiefCase{"AddToSelf", Mischief::Act::kAddToSelf, 3, 3, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
