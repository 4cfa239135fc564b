#include <gtest/gtest.h>

#include "world_fixture.h"

#include "game/world/blend_tree_controller.h"
#include "game/world/tree_controller.h"
#include "platform/render/skinned_mesh_renderer.h"

namespace world_test {
namespace {

using platform::Vec3;

// Ahead of the chase camera, and behind it.
constexpr Vec3 kOnScreen{4, 0, 25};
constexpr Vec3 kOffScreen{4, 0, -40};

class Trees : public WorldFixture {};

// The effect pass of a leaf-cluster tree: scale at once, an effect only when on screen and only
// for a change, withering at the first cluster or healing above the tree.
TEST_F(Trees, EffectPassTable) {
  struct Case {
    const char* name;
    Vec3 at;
    float startVal, target;
    int withering, healing;
  };
  const Case cases[] = {
      {"worse on screen", kOnScreen, 0.6f, 0.4f, 1, 0},
      {"better on screen", kOnScreen, 0.6f, 0.8f, 0, 1},
      {"equal mood", kOnScreen, 0.6f, 0.6f, 0, 0},
      {"worse off screen", kOffScreen, 0.6f, 0.4f, 0, 0},
      {"better off screen", kOffScreen, 0.6f, 0.8f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(60, {Prop("TreeA", "Tree", c.at)});
    auto& tree = Get<game::TreeController>("TreeA");
    ASSERT_EQ(tree.myRenderer->IsVisible(), c.at.z > 0);
    Nature().startVal = c.startVal;
    tree.Check(c.target, true);
    for (const auto& leaf : tree.leafs)
      EXPECT_TRUE(platform::Approximately(leaf->GetNode().LocalScale(), Vec3{1, 1, 1} * c.target));
    EXPECT_EQ(ActiveEffects(0), c.withering);
    EXPECT_EQ(ActiveEffects(3), c.healing);
    if (c.withering) {
      platform::SceneObject& fx = *ActiveEffectObjects(0)[0];
      EXPECT_TRUE(
          platform::Approximately(fx.GetNode().Position(), tree.leafs[0]->GetNode().Position()));
      const Vec3 e = fx.GetNode().Euler();
      EXPECT_NEAR(e.x, 0, 1e-3);
      EXPECT_NEAR(e.z, 0, 1e-3);
    }
    if (c.healing) {
      EXPECT_TRUE(platform::Approximately(ActiveEffectObjects(3)[0]->GetNode().Position(),
                                          tree.GetNode().Position() + Vec3{0, 2.2f, 0}));
    }
    EXPECT_TRUE(ColorNear(tree.myRenderer->DrawnColor(0, "_Color"),
                          platform::Lerp(tree.bColor, tree.gColor, c.target)));
  }
}

// The effects last their slot's time, and a whole transition draws none.
TEST_F(Trees, ATransitionDrawsNoEffectAndEffectsEndOnTime) {
  Start(60, {Prop("TreeA", "Tree", kOnScreen), Prop("TreeB", "Tree", {-4, 0, 30})});
  Nature().Check(40, false);
  EXPECT_EQ(ActiveEffects(0), 2);
  Seconds(1.1);
  EXPECT_EQ(ActiveEffects(0), 2) << "updates of the transition show nothing more";
  EXPECT_EQ(ActiveEffects(3), 0);
  Seconds(3.95);
  EXPECT_EQ(ActiveEffects(0), 0) << "gone 5 s after they were shown";
  Nature().Check(80, false);
  EXPECT_EQ(ActiveEffects(3), 2);
  Seconds(2.55);
  EXPECT_EQ(ActiveEffects(3), 0);
}

// The blend-shape tree: no effect on the first call, withering 2 units above its origin, healing
// only with leaf points.
TEST_F(Trees, BlendTreeEffectPassTable) {
  struct Case {
    const char* name;
    bool isFirst;
    bool withLeafs;
    float target;
    int withering, healing;
  };
  const Case cases[] = {
      {"first call, worse", true, true, 0.3f, 0, 0},
      {"first call, better", true, true, 0.9f, 0, 0},
      {"worse", false, true, 0.3f, 1, 0},
      {"better", false, true, 0.9f, 0, 1},
      {"better without leaf points", false, false, 0.9f, 0, 0},
      {"worse without leaf points", false, false, 0.3f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(60, {Prop("Blend", "BlendTree", kOnScreen)});
    auto& tree = Get<game::BlendTreeController>("Blend");
    if (!c.withLeafs) tree.leafs.clear();
    tree.Check(c.target, c.isFirst, true);
    EXPECT_EQ(ActiveEffects(0), c.withering);
    EXPECT_EQ(ActiveEffects(3), c.healing);
    if (c.withering) {
      EXPECT_TRUE(platform::Approximately(ActiveEffectObjects(0)[0]->GetNode().Position(),
                                          tree.GetNode().Position() + Vec3{0, 2, 0}));
    }
    EXPECT_NEAR(tree.myRenderer->GetBlendShapeWeight(0), 100 - c.target * 100, 1e-4);
  }
}

// The shipped first call with a start score shows nothing on any tree.
TEST_F(Trees, TheStartScoreShowsNoEffect) {
  Start(50, {Prop("TreeA", "Tree", kOnScreen), Prop("Blend", "BlendTree", {-4, 0, 25})});
  Frames(5);
  EXPECT_EQ(ActiveEffects(0) + ActiveEffects(3), 0);
  EXPECT_NEAR(Get<game::BlendTreeController>("Blend").myRenderer->GetBlendShapeWeight(0), 50, 1e-4);
}

// Weight and both colour slots follow the mood; BlendAnim gives the look of the matching mood.
TEST_F(Trees, BlendTreeWeightAndSlots) {
  Start(50, {Prop("Blend", "BlendTree", kOffScreen)});
  auto& tree = Get<game::BlendTreeController>("Blend");
  platform::SkinnedMeshRenderer& r = *tree.myRenderer;
  ASSERT_EQ(r.BlendShapeCount(), 1) << "the generated mesh has its polluted form";
  for (float b : {0.0f, 0.25f, 1.0f}) {
    tree.Check(b, false, false);
    EXPECT_NEAR(r.GetBlendShapeWeight(0), 100 - b * 100, 1e-4);
    EXPECT_TRUE(ColorNear(r.DrawnColor(0, "_HColor"),
                          platform::Lerp(tree.bHighlightColor, tree.gHighlightColor, b)));
    EXPECT_TRUE(ColorNear(r.DrawnColor(1, "_SColor"),
                          platform::Lerp(tree.leafBadShadowColor, tree.leafShadowColor, b)));
  }
  tree.BlendAnim(75);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 75, 1e-4);
  EXPECT_TRUE(ColorNear(r.DrawnColor(1, "_Color"),
                        platform::Lerp(tree.leafBadColor, tree.leafColor, 0.25f)));
  // With one material the body alone takes its colours.
  r.materials.resize(1);
  tree.Check(0.5f, false, false);
  EXPECT_TRUE(ColorNear(r.DrawnColor(0, "_Color"), platform::Lerp(tree.bColor, tree.gColor, 0.5f)));
}

}  // namespace
}  // namespace world_test
