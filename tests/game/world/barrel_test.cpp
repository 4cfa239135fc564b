#include <gtest/gtest.h>

#include "world_fixture.h"

#include <optional>

#include "game/world/barrel_controller.h"

namespace world_test {
namespace {

using platform::Vec3;

// A barrel prop the nature controller did not find (switched on after it was created), so a
// case decides its runs alone. Its objects start in a known state: all on, the barrel at local
// height -0.3, the mushrooms at (0, -0.2, 0).
class Barrels : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    Start(50, {Prop("Prop", "BarrelProp", {5, 0, 20}, false)});
    Find("Prop").SetActive(true);
    barrel_ = &Get<game::BarrelController>("Prop");
    for (platform::SceneObject* o : {&Barrel(), &Mushrooms(), &Oil()})
      o->SetActive(true);
    Barrel().GetNode().SetLocalPosition({0.2f, -0.3f, 0.1f});
    Mushrooms().GetNode().SetLocalPosition({0, -0.2f, 0});
  }
  platform::SceneObject& Barrel() { return *barrel_->barrel; }
  platform::SceneObject& Mushrooms() { return *barrel_->mushrooms; }
  platform::SceneObject& Oil() { return *barrel_->oilEffect; }
  // A run that changes nothing and ends at once, so the next is not a first run.
  void EndFirstRun() { barrel_->Check(70); }
  void Run(float startVal, int32_t balance) {
    Nature().startVal = startVal;
    barrel_->Check(balance);
  }

  game::BarrelController* barrel_ = nullptr;
};

struct State {
  bool barrel, mushrooms, oil;
  float barrelY;
  Vec3 mushroomsAt;
};

void ExpectState(const char* when, const State& want, platform::SceneObject& barrel,
                 platform::SceneObject& mushrooms, platform::SceneObject& oil) {
  SCOPED_TRACE(when);
  EXPECT_EQ(barrel.ActiveSelf(), want.barrel);
  EXPECT_EQ(mushrooms.ActiveSelf(), want.mushrooms);
  EXPECT_EQ(oil.ActiveSelf(), want.oil);
  EXPECT_NEAR(barrel.GetNode().LocalPosition().y, want.barrelY, 1e-4);
  EXPECT_NEAR(barrel.GetNode().LocalPosition().x, 0.2f, 1e-6) << "only the height moves";
  EXPECT_TRUE(
      platform::Approximately(mushrooms.GetNode().LocalPosition(), want.mushroomsAt, 1e-4f));
}

TEST_F(Barrels, BandsFirstRunsAndDirections) {
  struct Case {
    const char* name;
    bool firstRun;
    float startVal;
    int32_t balance;
    State now;    // right after the call
    State later;  // 1.1 s later
  };
  const Vec3 m0{0, -0.2f, 0};
  const State untouched{true, true, true, -0.3f, m0};
  const Case cases[] = {
      {"15 at any time",
       false,
       0.5f,
       15,
       {true, false, true, -0.3f, m0},
       {true, false, true, 0, m0}},
      {"below 0 is the first band",
       true,
       0.5f,
       -5,
       {true, false, true, -0.3f, m0},
       {true, false, true, 0, m0}},
      {"first run with 30",
       true,
       0.5f,
       30,
       {true, true, true, -0.8f, m0},
       {true, false, true, -0.1f, {0, -0.3f, 0}}},
      {"35 worse",
       false,
       0.5f,
       35,
       {true, true, true, -0.8f, m0},
       {true, false, true, -0.1f, {0, -0.3f, 0}}},
      {"35 better",
       false,
       0.15f,
       35,
       {true, false, false, -0.3f, m0},
       {true, false, false, -0.1f, m0}},
      {"35 level", false, 0.35f, 35, untouched, untouched},
      {"first run with 50",
       true,
       0.5f,
       50,
       {true, true, true, -0.3f, {0, -1, 0}},
       {false, true, true, -0.5f, {0, -0.1f, 0}}},
      {"50 better",
       false,
       0.3f,
       50,
       {true, true, true, -0.3f, {0, -1, 0}},
       {false, true, true, -0.5f, {0, -0.1f, 0}}},
      {"50 worse", false, 0.7f, 50, untouched, {true, true, true, -0.3f, {0, -0.1f, 0}}},
      {"50 level", false, 0.5f, 50, untouched, untouched},
      {"70 first run", true, 0.2f, 70, untouched, untouched},
      {"70 later", false, 0.9f, 70, untouched, untouched},
      {"90 better",
       false,
       0.7f,
       90,
       {false, true, true, -0.3f, m0},
       {false, true, true, -0.3f, {}}},
      {"90 not better",
       false,
       0.95f,
       90,
       {false, true, true, -0.3f, m0},
       {false, true, true, -0.3f, m0}},
      {"90 first run",
       true,
       0.95f,
       90,
       {false, true, true, -0.3f, m0},
       {false, true, true, -0.3f, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (!c.firstRun) EndFirstRun();
    Run(c.startVal, c.balance);
    ExpectState("now", c.now, Barrel(), Mushrooms(), Oil());
    Seconds(1.1);
    ExpectState("later", c.later, Barrel(), Mushrooms(), Oil());
  }
}

// A first run with 30 and, half a second later, one with 50 (still a first run): each run's
// last switch comes after its own wait.
TEST_F(Barrels, OverlappingFirstRunsEachEndAfterTheirOwnWait) {
  Run(0.5f, 30);
  Seconds(0.5);
  Run(0.3f, 50);
  EXPECT_TRUE(Mushrooms().ActiveSelf()) << "the 50 run shows the mushrooms";
  EXPECT_TRUE(platform::Approximately(Mushrooms().GetNode().LocalPosition(), {0, -1, 0}));
  Seconds(0.52);
  EXPECT_FALSE(Mushrooms().ActiveSelf()) << "the 30 run's wait ends";
  EXPECT_TRUE(Barrel().ActiveSelf());
  Seconds(0.5);
  EXPECT_FALSE(Barrel().ActiveSelf()) << "the 50 run's wait ends";
}

// In the level, the controller tells every barrel it found: the start score's first run.
TEST_F(Barrels, TheControllerRunsEveryBarrelItFoundWithTheStartScore) {
  Start(50, {Prop("Found", "BarrelProp", {5, 0, 20})});
  auto& found = Get<game::BarrelController>("Found");
  EXPECT_TRUE(found.mushrooms->ActiveSelf());
  EXPECT_TRUE(
      platform::Approximately(found.mushrooms->GetNode().LocalPosition(), {0, -1, 0}, 0.05f));
  Seconds(1.1);
  EXPECT_FALSE(found.barrel->ActiveSelf());
  EXPECT_NEAR(found.mushrooms->GetNode().LocalPosition().y, -0.1f, 1e-4);
  Nature().Check(10, false);
  EXPECT_TRUE(found.barrel->ActiveSelf());
  EXPECT_TRUE(found.oilEffect->ActiveSelf());
  EXPECT_FALSE(found.mushrooms->ActiveSelf());
}

}  // namespace
}  // namespace world_test
