#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/hazards/block_obstacle.h"
#include "game/hazards/breakable_obstacle.h"
#include "game/pool/object_pool.h"
#include "game/register.h"
#include "hazards_fixture.h"
#include "platform/physics/rigid_body.h"
#include "platform/random/random.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"

namespace hazards_test {
namespace {

using platform::Json;
using platform::Vec3;
using testsupport::LevelContent;

void ExpectNear(Vec3 a, Vec3 b, float tol, const char* what) {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Obstacles : public HazardsFixture {
 protected:
  // The finish line far beyond the obstacles.
  void Road(int32_t balance, const std::vector<Placed>& obstacles) {
    Level(balance, obstacles, 0.9f);
  }
  // Runs on the centre lane until the character is stopped by an obstacle.
  double RunIntoObstacle() {
    Run();
    EXPECT_TRUE(RunUntil([&] { return player_->isDead; }, 12)) << "no obstacle met";
    return Now();
  }
  platform::SceneObject* ActiveBlockEffect() {
    for (const platform::ObjectRef& o : game::ObjectPool::SharedInstance->lists[4])
      if (o && o->ActiveSelf()) return o.Get();
    return nullptr;
  }
};

// Either kind: the character stops at the contact, the level is lost 1.5 s later and its panel
// shows 1 s after that, reported as lost with score 0.
TEST_F(Obstacles, AHitStopsTheRunAndLosesTheLevelOnTheTimeline) {
  struct Case {
    const char* kind;
    const char* trigger;
  };
  for (const Case c : {Case{"Block", "Falling2"}, Case{"Breakable", "Falling"}}) {
    SCOPED_TRACE(c.kind);
    trace_.clear();
    Road(70, {{"Hazard", c.kind, 0, 80}});
    const double hit = RunIntoObstacle();
    EXPECT_EQ(player_->followSpeed, 0);
    EXPECT_EQ(follower_->followSpeed, 0);
    const float z = player_->GetNode().Position().z;
    const float stoppedAt = follower_->GetNode().Position().z;
    EXPECT_GT(z, 78) << "stopped at the obstacle";
    EXPECT_LT(z, 80);
    EXPECT_EQ(Falls(), std::vector<std::string>{c.trigger});
    EXPECT_EQ(TriggersOn("PlayerRoot/Player/Looks/GREEN1").back(), c.trigger)
        << "on the look shown";

    Seconds(4);
    const double off = FirstTime("active", "object", "Canvas/InGamePanel", "active", false);
    const double panel = FirstTime("active", "object", "Canvas/LosePanel", "active", true);
    EXPECT_NEAR(off - hit, 1.5, kFrame + 1e-6);
    EXPECT_NEAR(panel - hit, 2.5, kFrame + 1e-6);
    EXPECT_EQ(FirstTime("active", "object", "Canvas/WinPanel", "active", true), -1);
    EXPECT_EQ(Find("Canvas/LosePanel/Detail").GetBehaviour<platform::TextLabel>()->text,
              std::string(c.kind) == "Block" ? "A barrier stopped you" : "You tripped over a plank")
        << "the panel says what ended the run";
    const std::vector<Json> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["won"], false);
    EXPECT_EQ(reports[0]["score"], 0.0) << "a loss scores 0 whatever the balance";
    EXPECT_EQ(player_->followSpeed, 0) << "still stopped";
    EXPECT_NEAR(follower_->GetNode().Position().z, stoppedAt, 1e-4) << "the follower stays";
  }
}

// How the character ends up, seen on the look shown from the contact to the lose panel: the
// block knocks it over backwards onto the ground, where it lies; the breakable trips it forward.
TEST_F(Obstacles, TheBlockKnocksTheCharacterDownAndTheBreakableTripsItForward) {
  struct Case {
    const char* kind;
    bool lies;       // the head comes down to the road
    float headLead;  // the head's place along the character's forward, from the hips: its sign
  };
  for (const Case c : {Case{"Block", true, -1}, Case{"Breakable", false, 1}}) {
    SCOPED_TRACE(c.kind);
    trace_.clear();
    Road(50, {{"Hazard", c.kind, 0, 80}});
    const double hit = RunIntoObstacle();
    const std::string look = player_->anim.Get()->GetObject().Path();
    platform::Node& head = Find(look + "/Hips/Torso/Head").GetNode();
    platform::Node& hips = Find(look + "/Hips").GetNode();
    float highest = -1e9f, lowest = 1e9f, lead = 0;
    while (Now() < hit + 2.5) {
      Frames(1);
      if (Now() < hit + 0.8) continue;  // on its way down
      const float ground = player_->GetNode().Position().y;
      highest = std::fmax(highest, head.Position().y - ground);
      lowest = std::fmin(lowest, head.Position().y - ground);
      lead = platform::Dot(head.Position() - hips.Position(), player_->GetNode().Forward());
      EXPECT_GT(lead * c.headLead, 0.0f) << "at " << Now() - hit << " s";
    }
    if (c.lies) {
      EXPECT_LT(highest, 0.45f) << "the head lies on the road until the panel";
      EXPECT_GT(lowest, 0.0f) << "not through it";
      EXPECT_LT(lead, -0.5f) << "fallen backwards, full length";
    } else {
      EXPECT_GT(lowest, 0.7f) << "a stumble, not a fall to the ground";
    }
  }
}

// A hit is felt: the chase camera shakes and settles back where it rode, and the screen's edges
// flash red and fade, all within the moment before the lose panel.
TEST_F(Obstacles, AHitShakesTheCameraAndFlashesTheEdgesRed) {
  Road(55, {{"Hazard", "Block", 0, 80}});
  platform::Node& cam = platform::Camera::Main(Scene())->GetNode();
  const Vec3 rest = cam.LocalPosition();
  const auto edgeAlpha = [&] {
    float a = 0;
    for (const char* e : {"Top", "Bottom", "Left", "Right"})
      a = std::fmax(
          a, Find(std::string("Canvas/HitFlash/") + e).GetBehaviour<platform::Image>()->color.a);
    return a;
  };
  Run();
  float before = 0, shake = 0;
  while (Now() < 20) {
    Frames(1);
    if (player_->isDead) break;
    before = std::fmax(before, edgeAlpha());
    EXPECT_LT(platform::Distance(cam.LocalPosition(), rest), 1e-6f) << "steady while running";
  }
  ASSERT_TRUE(player_->isDead);
  EXPECT_EQ(before, 0) << "no flash before the hit";
  const double hit = Now();
  EXPECT_GT(edgeAlpha(), 0.4f) << "the edges flash at the hit";
  float last = edgeAlpha();
  while (Now() < hit + 1.2) {
    Frames(1);
    shake = std::fmax(shake, platform::Distance(cam.LocalPosition(), rest));
    EXPECT_LE(edgeAlpha(), last + 1e-6f) << "the flash only fades";
    last = edgeAlpha();
  }
  EXPECT_GT(shake, 0.08f) << "the camera shook";
  EXPECT_LT(shake, 0.5f) << "a shake, not a jump";
  EXPECT_EQ(edgeAlpha(), 0) << "faded within the second";
  EXPECT_EQ(cam.LocalPosition(), rest) << "back where it rode";
}

TEST_F(Obstacles, TheBlockEffectShowsAboveTheContactForThreeSecondsAndStaysThere) {
  Road(55, {{"Hazard", "Block", 0, 80}});
  const double hit = RunIntoObstacle();
  const Vec3 at = player_->GetNode().Position();
  platform::SceneObject* effect = ActiveBlockEffect();
  ASSERT_NE(effect, nullptr) << "an effect of pool slot 4 is on";
  ExpectNear(effect->GetNode().Position(), at + Vec3{0, 0.7f, 0}, 1e-4f, "0.7 above the character");
  // The character moved on would not take the effect along; nothing moves it afterwards.
  player_->GetNode().SetPosition(at + Vec3{1, 0, 0});
  Seconds(1);
  ExpectNear(effect->GetNode().Position(), at + Vec3{0, 0.7f, 0}, 1e-4f, "stays where it showed");
  RunUntil([&] { return !effect->ActiveSelf(); }, 3);
  EXPECT_NEAR(Now() - hit, 3, kFrame + 1e-6) << "the pool switches it off after 3 s";
}

// What enters an obstacle's volume and what it does.
TEST_F(Obstacles, OnlyTheLivingCharactersFirstContactReacts) {
  // Something else than the character: no reaction, and the character runs on.
  Road(55, {{"Hazard", "Block", 0, 400}, {"Other", "Breakable", 40, 400}});
  game::Obstacle& hazard = ObstacleAt("Hazard");
  platform::Collider& piece = *Find("Other/Broken/Piece0").GetBehaviour<platform::Collider>();
  Find("Other/Broken").SetActive(true);
  Run();
  hazard.OnTriggerEnter(piece);
  hazard.OnTriggerEnter(*Find("Other").GetBehaviour<platform::Collider>());
  Seconds(2);
  EXPECT_FALSE(player_->isDead);
  EXPECT_GT(follower_->followSpeed, 0);
  EXPECT_TRUE(Falls().empty());
  EXPECT_TRUE(Reports().empty());

  // The character: stopped by the first, ignored by the second.
  hazard.OnTriggerEnter(PlayerCollider());
  ObstacleAt("Other").OnTriggerEnter(PlayerCollider());
  EXPECT_TRUE(player_->isDead);
  EXPECT_EQ(Falls(), std::vector<std::string>{"Falling2"});
  EXPECT_TRUE(Find("Other/Plane").ActiveSelf()) << "the second obstacle did not break";
  Seconds(3);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0]["won"], false);
}

TEST_F(Obstacles, TwoObstaclesEnteredInTheSameStepReactOnce) {
  // Both in the same place: whichever hears first acts, the other finds the character dead.
  Road(55, {{"First", "Breakable", 0, 80}, {"Second", "Block", 0, 80}});
  RunIntoObstacle();
  const bool broke = !Find("First/Plane").ActiveSelf();
  const bool blocked = ActiveBlockEffect() != nullptr;
  Seconds(3);
  EXPECT_NE(broke, blocked) << "exactly one of them reacts";
  EXPECT_EQ(Falls(), std::vector<std::string>{broke ? "Falling" : "Falling2"});
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(Obstacles, ABreakWithoutLoosePiecesStillSwapsFreesTheFeetAndStumbles) {
  // A copy of the breakable obstacle without loose pieces; the character turned away from the
  // road's direction stumbles along its own forward axis.
  Json t = LevelContent::ReadJsonFile(content_.Root() / "templates/hazards/BreakableObstacle.json");
  t["object"]["behaviours"][1]["fields"]["rigids"] = Json::array();
  content_.WriteScene("templates/hazards/BarrierObstacle.json", t);
  Road(55, {{"Hazard", "Barrier", 0, 80}});
  auto& breakable = *Find("Hazard").GetBehaviour<game::BreakableObstacle>();
  ASSERT_TRUE(breakable.rigids.empty());
  Run();
  player_->GetNode().SetLocalEuler({0, 90, 0});
  ASSERT_TRUE(RunUntil([&] { return player_->isDead; }, 12));
  // The contact's frame has begun the stumble; the character was on the centre line, on the road.
  const float z = player_->GetNode().Position().z;
  EXPECT_EQ(FirstTime("sound", "clip", "break"), Now());
  EXPECT_FALSE(Find("Hazard/Plane").ActiveSelf());
  EXPECT_TRUE(Find("Hazard/Broken").ActiveSelf());
  EXPECT_FALSE(breakable.foot1->IsKinematic());
  EXPECT_FALSE(breakable.foot2->IsKinematic());
  const float footY = breakable.foot1->GetNode().Position().y;
  Seconds(1);
  ExpectNear(player_->GetNode().Position(), Vec3{2, -0.58f, z}, 1e-4f,
             "two units along its own forward axis, a little lower");
  EXPECT_NE(breakable.foot1->GetNode().Position().y, footY) << "the freed foot moves";
}

TEST(BreakForces, ThreeDrawsInOrderGiveAnUpwardScatter) {
  platform::Random random(42), replay(42);
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (int i = 0; i < 2000; ++i) {
    const Vec3 f = game::BreakableObstacle::DrawForce(random);
    const float a = replay.Range(-1.0f, 1.0f);
    const float b = replay.Range(1.0f, 2.0f);
    const float c = replay.Range(-1.0f, 1.0f);
    ASSERT_EQ(f.x, 100 * a);
    ASSERT_EQ(f.y, 100 * b);
    ASSERT_EQ(f.z, 100 * c);
    lo = {std::fmin(lo.x, f.x), std::fmin(lo.y, f.y), std::fmin(lo.z, f.z)};
    hi = {std::fmax(hi.x, f.x), std::fmax(hi.y, f.y), std::fmax(hi.z, f.z)};
  }
  EXPECT_GE(lo.x, -100);
  EXPECT_LE(hi.x, 100);
  EXPECT_GE(lo.y, 100);
  EXPECT_LE(hi.y, 200);
  EXPECT_GE(lo.z, -100);
  EXPECT_LE(hi.z, 100);
  // The draws cover their ranges: sideways both ways, upwards from gentle to hard.
  EXPECT_LT(lo.x, -90);
  EXPECT_GT(hi.x, 90);
  EXPECT_LT(lo.y, 110);
  EXPECT_GT(hi.y, 190);
}

TEST_F(Obstacles, TheBreakPushesEachPieceThenEachFootOverOneStep) {
  Road(55, {{"Hazard", "Breakable", 0, 400}});
  auto& breakable = *Find("Hazard").GetBehaviour<game::BreakableObstacle>();
  ASSERT_EQ(breakable.rigids.size(), 4u);
  host_->GetRandom().Seed(7);
  platform::Random replay(7);
  std::vector<platform::RigidBody*> bodies;
  for (const auto& r : breakable.rigids)
    bodies.push_back(r.Get());
  bodies.push_back(breakable.foot1.Get());
  bodies.push_back(breakable.foot2.Get());
  std::vector<Vec3> forces;
  for (size_t i = 0; i < bodies.size(); ++i)
    forces.push_back(game::BreakableObstacle::DrawForce(replay));

  breakable.Action();
  // One frame of one fixed step: velocity = (force / mass + gravity) × step.
  host_->RunFrame(0.02);
  const Vec3 g = host_->GetPhysics().gravity;
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(bodies[i]->GetObject().Path());
    const Vec3 expected = (forces[i] * (1 / bodies[i]->mass) + g) * 0.02f;
    ExpectNear(bodies[i]->Velocity(), expected, 2e-3f, "one step of the push");
  }
}

// A scene that breaks an obstacle's rules is refused at load, naming the object.
TEST(ObstacleScenes, AnObstacleWithoutAReactionOrThatWouldSwitchItselfOffIsRefused) {
  struct Case {
    const char* name;
    Json object;
    const char* location;
    const char* reason;
  };
  const Json trigger = {{"type", "BoxCollider"}, {"fields", {{"isTrigger", true}}}};
  const Case cases[] = {
      {"NoReaction",
       {{"name", "Rock"}, {"behaviours", Json::array({{{"type", "Obstacle"}}, trigger})}},
       "at /objects/0/behaviours/0/fields:",
       "the obstacle 'Rock' has no reaction"},
      {"PlaneIsItself",
       {{"name", "Gate"},
        {"behaviours", Json::array({{{"type", "Obstacle"}},
                                    {{"type", "BreakableObstacle"},
                                     {"fields",
                                      {{"breakablePlane", "Gate/Broken"},
                                       {"plane", "Gate"},
                                       {"foot1", "Gate/Foot"},
                                       {"foot2", "Gate/Foot"},
                                       {"sound", "Gate"},
                                       {"breakSound", "sounds/break.wav"}}}},
                                    {{"type", "AudioSource"}},
                                    trigger})},
        {"children",
         Json::array({{{"name", "Broken"}},
                      {{"name", "Foot"},
                       {"behaviours", Json::array({{{"type", "RigidBody"},
                                                    {"fields", {{"isKinematic", true}}}}})}}})}},
       "at /objects/0/behaviours/1/fields/plane:",
       "not 'Gate' itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelContent content("hazards-scene");
    content.WriteScene("scenes/Bad.json", {{"objects", Json::array({c.object})}});
    platform::HostConfig config;
    config.contentDir = content.Root();
    config.settingsFile = content.Dir() / "settings.json";
    config.startScene = (content.Root() / "scenes/Bad.json").string();
    config.checkAllScenes = false;
    platform::Host host(config);
    game::RegisterBehaviours(host.Types());
    host.GetLog().SetDebugOut({});
    host.GetLog().SetWarningOut({});
    std::string error;
    ASSERT_FALSE(host.Start(error));
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.location), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace hazards_test
