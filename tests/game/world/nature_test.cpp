#include <gtest/gtest.h>

#include "world_fixture.h"

#include "game/runner/player_move.h"
#include "game/world/blend_tree_controller.h"
#include "game/world/change_mat_color.h"
#include "game/world/flower_controller.h"
#include "game/world/tree_controller.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/toon_tints.h"

namespace world_test {
namespace {

using platform::ColorRGBA;
using platform::Lerp;

class Transition : public WorldFixture {
 protected:
  platform::Material& RoadMaterial() { return *Get<platform::Renderer>("Road").OwnMaterial(0); }
  float Blend() { return RoadMaterial().GetFloat("_Blend"); }
  ColorRGBA Sky() { return Nature().skyBox->GetColor("_SkyColor"); }
  ColorRGBA SkyAt(float t) { return Lerp(Nature().badSkyColor, Nature().skyColor, t); }
};

// The start score's look arrives at the first tween update, in no time; before it, the scene's
// authored colours show.
TEST_F(Transition, TheStartScoreIsAppliedAtOnceAtTheFirstUpdate) {
  Start(55, {}, false);
  EXPECT_FLOAT_EQ(Nature().startVal, 0.55f) << "from creation";
  const ColorRGBA authored = Nature().skyBox->GetColor("_SkyColor");
  EXPECT_FALSE(ColorNear(authored, SkyAt(0.55f)));
  Frames(1);
  EXPECT_TRUE(ColorNear(Sky(), SkyAt(0.55f)));
  EXPECT_NEAR(Blend(), 0.45f * 0.7f, 1e-6);
  const auto nature = Events("nature");
  ASSERT_EQ(nature.size(), 1u);
  EXPECT_EQ(nature[0]["balance"], 55);
  EXPECT_EQ(nature[0]["isStart"], true);
}

// A 1-second transition from 0.4 to 0.6 moves "_Blend" from 0.42 to 0.28 in a straight line:
// its start is the value of the moment of the call, not re-read as the transition updates it.
TEST_F(Transition, BlendsInAStraightLineFromTheValueShownToTheTarget) {
  Start(40);
  EXPECT_NEAR(Blend(), 0.42f, 1e-6);
  Nature().Check(60, false);
  for (int frame = 1; frame <= 60; ++frame) {
    Frames(1);
    const float t = 0.4f + 0.2f * static_cast<float>(frame) / 60;
    ASSERT_NEAR(Nature().startVal, t, 1e-5) << "frame " << frame;
    ASSERT_NEAR(Blend(), (1 - t) * 0.7f, 1e-5) << "frame " << frame;
    ASSERT_TRUE(ColorNear(Sky(), SkyAt(t))) << "frame " << frame;
  }
  EXPECT_NEAR(Blend(), 0.28f, 1e-6);
  Frames(10);
  EXPECT_FLOAT_EQ(Nature().startVal, 0.6f) << "nothing moves between transitions";
}

// A new score half way through replaces the running transition without a jump: the new one
// starts from the value last applied.
TEST_F(Transition, ReplacedHalfWayItGoesOnFromWhereItStood) {
  Start(40);
  Nature().Check(60, false);
  Frames(30);
  const float halfWay = Nature().startVal;
  EXPECT_NEAR(halfWay, 0.5f, 1e-5);
  Nature().Check(100, false);
  Frames(1);
  const float next = Nature().startVal;
  EXPECT_NEAR(next, halfWay + (1 - halfWay) / 60, 1e-5) << "one frame on from where it stood";
  EXPECT_TRUE(ColorNear(Sky(), SkyAt(next)));
  Frames(59);
  EXPECT_FLOAT_EQ(Nature().startVal, 1.0f);
  EXPECT_EQ(host_->GetTweener().IsTweening(Nature().GetObject()), false);
}

// The two ends put every world value at its field: polluted at 0, healthy at 100.
TEST_F(Transition, TheEndsAreThePollutedAndHealthyFields) {
  Start(50);
  struct End {
    int32_t balance;
    bool healthy;
    float blend;
  };
  for (const End end : {End{0, false, 0.7f}, End{100, true, 0.0f}}) {
    SCOPED_TRACE(end.balance);
    Nature().Check(end.balance, false);
    Seconds(1.1);
    const game::NatureController& n = Nature();
    auto pick = [&](const ColorRGBA& healthy, const ColorRGBA& polluted) {
      return end.healthy ? healthy : polluted;
    };
    EXPECT_NEAR(Blend(), end.blend, 1e-6);
    EXPECT_TRUE(ColorNear(n.skyBox->GetColor("_SkyColor"), pick(n.skyColor, n.badSkyColor)));
    EXPECT_TRUE(ColorNear(n.skyBox->GetColor("_CloudsShadowColor"),
                          pick(n.cloudsShadowColor, n.badCloudsShadowColor)));
    EXPECT_TRUE(ColorNear(RoadMaterial().GetColor("_SColor"),
                          pick(n.roadShadowColor, n.badRoadShadowColor)));
    EXPECT_TRUE(ColorNear(n.planeRenderer->DrawnColor(0, "_HColor"),
                          pick(n.planeHighColor, n.planeBadHighColor)));
    EXPECT_TRUE(ColorNear(host_->GetRenderSettings().fogColor, pick(n.fogColor, n.fogBadColor)));
    EXPECT_TRUE(ColorNear(n.mountainMat->GetColor("_Color"), pick(n.mountColor, n.mountBadColor)));
    EXPECT_TRUE(ColorNear(n.waterMat->GetColor("_ShalowColor"),
                          pick(n.waterShadowColor, n.waterBadShadowColor)));
    EXPECT_TRUE(ColorNear(n.greenLeafMat->GetColor("_SColor"),
                          pick(n.leafShadowColor, n.leafBadShadowColor)));
  }
}

// The road and the ground change their own copies; the shared materials change for everyone.
TEST_F(Transition, RoadAndGroundChangeTheirOwnCopiesAndSharedMaterialsChangeForAll) {
  Start(50, {Prop("Bush", "Bush", {6, 0, 20})});
  platform::Renderer& road = Get<platform::Renderer>("Road");
  ASSERT_TRUE(road.HasOwnMaterial(0));
  const ColorRGBA sceneRoad = road.SharedMaterial(0)->GetColor("_Color");
  Nature().Check(0, false);
  Seconds(1.1);
  EXPECT_EQ(road.SharedMaterial(0)->GetColor("_Color"), sceneRoad) << "the scene material stays";
  EXPECT_TRUE(ColorNear(road.DrawnMaterial(0)->GetColor("_Color"), Nature().badRoadColor));
  // The bush draws the shared foliage material, and its own copy takes its own tint.
  platform::Renderer& bush = Get<platform::Renderer>("Bush");
  EXPECT_EQ(bush.SharedMaterial(0), Nature().greenLeafMat);
  EXPECT_TRUE(ColorNear(bush.SharedMaterial(0)->GetColor("_Color"), Nature().leafBadColor));
}

// Only the trees active when the controller is created are driven.
TEST_F(Transition, PropsSwitchedOnLaterAreNotDriven) {
  Start(50, {Prop("TreeA", "Tree", {6, 0, 20}), Prop("TreeB", "Tree", {-6, 0, 25}),
             Prop("TreeC", "Tree", {6, 0, 30}, false)});
  Find("TreeC").SetActive(true);
  Nature().Check(20, false);
  Seconds(1.1);
  for (const char* name : {"TreeA/Leaves0", "TreeB/Leaves2"})
    EXPECT_NEAR(Find(name).GetNode().LocalScale().x, 0.2f, 1e-6) << name;
  EXPECT_NEAR(Find("TreeC/Leaves0").GetNode().LocalScale().x, 1.0f, 1e-6);
}

// Frame by frame, every prop shows exactly what its own Check gives at the value the world shows
// (the same floats), also after a prop goes, a light copy is made a full one and its entry is
// taken by another renderer halfway through a transition.
TEST_F(Transition, PropsFollowEveryFrameThroughGoneAndFullCopies) {
  const platform::Json plain = {
      {"name", "Plain"},
      {"position", {-4, 0, 30}},
      {"behaviours",
       {{{"type", "MeshRenderer"},
         {"fields", {{"materials", {"templates/world/materials/Rock.json"}}}}}}}};
  Start(50, {Prop("Tree", "Tree", {6, 0, 20}), Prop("Flower", "Flower", {4, 0, 10}),
             Prop("Blend", "BlendTree", {-6, 0, 20}), Prop("RockA", "Rock", {4, 0, 14}),
             Prop("RockB", "Rock", {-4, 0, 14}), Prop("RockC", "Rock", {-4, 0, 18}), plain});
  const auto& tree = Get<game::TreeController>("Tree");
  const auto& flower = Get<game::FlowerController>("Flower");
  const auto& blend = Get<game::BlendTreeController>("Blend");
  const auto& rockA = Get<game::ChangeMatColor>("RockA");
  const auto& rockC = Get<game::ChangeMatColor>("RockC");
  struct Slot {
    const platform::Renderer* r;
    size_t slot;
    const ColorRGBA *bad, *good;  // main, highlight, shadow
  };
  auto slots = [](const platform::Renderer* r, size_t slot, const auto& p) {
    return Slot{r, slot, &p.bColor, &p.gColor};
  };
  std::vector<Slot> checked = {
      slots(tree.myRenderer.Get(), 0, tree), slots(flower.myRenderer.Get(), 2, flower),
      slots(blend.myRenderer.Get(), 0, blend), slots(rockA.myRenderer.Get(), 0, rockA),
      slots(rockC.myRenderer.Get(), 0, rockC)};
  const ColorRGBA red{1, 0, 0, 1};
  auto expectFollowing = [&](const char* when) {
    SCOPED_TRACE(when);
    const float t = Nature().startVal;
    for (const Slot& s : checked) {
      // The prop declares its three pairs in a row: colour, highlight, shadow.
      EXPECT_EQ(s.r->DrawnColor(s.slot, "_Color"), Lerp(s.bad[0], s.good[0], t));
      EXPECT_EQ(s.r->DrawnColor(s.slot, "_HColor"), Lerp(s.bad[1], s.good[1], t));
      EXPECT_EQ(s.r->DrawnColor(s.slot, "_SColor"), Lerp(s.bad[2], s.good[2], t));
    }
    if (blend.myRenderer->MaterialCount() >= 2) {
      EXPECT_EQ(blend.myRenderer->DrawnColor(1, "_SColor"),
                Lerp(blend.leafBadShadowColor, blend.leafShadowColor, t));
    }
    for (const platform::ObjectRef& leaf : tree.leafs)
      EXPECT_EQ(leaf->GetNode().LocalScale(), (platform::Vec3{t, t, t}));
    EXPECT_EQ(flower.myRenderer->GetBlendShapeWeight(0), 100 - t * 100);
    EXPECT_EQ(blend.myRenderer->GetBlendShapeWeight(0), 100 - t * 100);
  };
  Nature().Check(100, false);
  Frames(1);
  expectFollowing("first frame");
  const float before = Nature().startVal;
  Frames(5);
  ASSERT_GT(Nature().startVal, before);
  expectFollowing("running");
  // RockA's light copy becomes a full one; its entry goes to a renderer tinted by hand.
  ASSERT_NE(rockA.myRenderer->OwnTint(0), nullptr);
  const platform::ToonTint* freed = rockA.myRenderer->OwnTint(0);
  ASSERT_NE(const_cast<platform::Renderer&>(*rockA.myRenderer).OwnMaterial(0), nullptr);
  auto& other = Get<platform::Renderer>("Plain");
  other.SetOwnToonColors(0, {red, red, red});
  EXPECT_EQ(other.OwnTint(0), freed) << "the case wants the freed entry taken again";
  Frames(3);
  expectFollowing("a copy made full");
  EXPECT_EQ(other.DrawnColor(0, "_Color"), red);
  Scene().Destroy(Find("RockB"));
  Frames(3);
  expectFollowing("a prop gone");
  EXPECT_EQ(other.DrawnColor(0, "_HColor"), red);
  Seconds(1);
  EXPECT_EQ(Nature().startVal, 1.0f);
  expectFollowing("at the end");
}

class Rain : public WorldFixture {
 protected:
  platform::SceneObject& Cloud() { return *Nature().rain; }
  platform::SceneObject& Character() { return game::PlayerMove::player->GetObject(); }
};

// Off; on and riding with the character after a 0; left behind for a second; off.
TEST_F(Rain, RidesWithTheCharacterAtZeroThenIsLeftBehindAndGoes) {
  Start(30);
  EXPECT_FALSE(Cloud().ActiveSelf());
  const float h = Cloud().GetNode().Position().y;
  Nature().Check(0, false);
  EXPECT_TRUE(Cloud().ActiveSelf());
  EXPECT_EQ(Cloud().Parent(), &Character());
  EXPECT_TRUE(platform::Approximately(Cloud().GetNode().LocalPosition(), {0, h, 0}));
  Character().GetNode().SetLocalPosition({1.5f, 0, 0});
  Frames(1);
  EXPECT_NEAR(Cloud().GetNode().Position().x, Character().GetNode().Position().x, 1e-5)
      << "it rides along";

  Nature().Check(20, false);
  EXPECT_EQ(Cloud().Parent(), nullptr) << "left where it is";
  const platform::Vec3 left = Cloud().GetNode().Position();
  Character().GetNode().SetLocalPosition({-1.5f, 0, 0});
  Seconds(0.5);
  EXPECT_TRUE(Cloud().ActiveSelf());
  EXPECT_TRUE(platform::Approximately(Cloud().GetNode().Position(), left));
  Seconds(0.52);
  EXPECT_FALSE(Cloud().ActiveSelf()) << "off one second later";
  Nature().Check(40, false);
  Seconds(1.1);
  EXPECT_FALSE(Cloud().ActiveSelf()) << "a cloud that is off stays off";
}

// A 0 during the second of leaving attaches it again, and the earlier wait still ends it.
TEST_F(Rain, AZeroWhileLeavingAttachesAgainAndTheEarlierWaitStillEndsIt) {
  Start(30);
  Nature().Check(0, false);
  Frames(2);
  Nature().Check(10, false);
  Seconds(0.5);
  Nature().Check(0, false);
  EXPECT_EQ(Cloud().Parent(), &Character());
  EXPECT_TRUE(Cloud().ActiveSelf());
  Seconds(0.52);
  EXPECT_FALSE(Cloud().ActiveSelf());
}

// The fog and sky belong to the scene: a switch to a scene that sets none brings the defaults
// back, not the last level's polluted fog.
TEST_F(Transition, RenderSettingsGoWithTheirScene) {
  Start(50);
  platform::RenderSettings& settings = host_->GetRenderSettings();
  EXPECT_TRUE(settings.fog);
  EXPECT_EQ(settings.skybox, Nature().skyBox);
  Nature().Check(0, false);
  Seconds(1.1);
  EXPECT_TRUE(ColorNear(settings.fogColor, Nature().fogBadColor));
  host_->GetSceneManager().LoadScene("Boot");
  Frames(1);
  ASSERT_EQ(Scene().Name(), "Boot");
  EXPECT_FALSE(settings.fog);
  EXPECT_EQ(settings.skybox, nullptr);
  EXPECT_EQ(settings.fogColor, platform::RenderSettings{}.fogColor);
}

}  // namespace
}  // namespace world_test
