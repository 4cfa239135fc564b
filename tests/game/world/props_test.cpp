#include <gtest/gtest.h>

#include "world_fixture.h"

#include "game/world/change_mat_color.h"
#include "game/world/flower_controller.h"
#include "platform/render/skinned_mesh_renderer.h"

namespace world_test {
namespace {

class Props : public WorldFixture {};

// A flower at 0.25: weight 75, petals (slot 2) a quarter of the way to healthy, slots 0 and 1
// untouched; BlendAnim(75) looks the same.
TEST_F(Props, FlowerWeightAndPetalSlot) {
  Start(50, {Prop("Flower", "Flower", {4, 0, 10})});
  auto& flower = Get<game::FlowerController>("Flower");
  platform::SkinnedMeshRenderer& r = *flower.myRenderer;
  flower.Check(0.25f);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 75, 1e-4);
  const platform::ColorRGBA main = r.DrawnColor(2, "_Color");
  const platform::ColorRGBA shadow = r.DrawnColor(2, "_SColor");
  EXPECT_TRUE(ColorNear(main, platform::Lerp(flower.bColor, flower.gColor, 0.25f)));
  EXPECT_FALSE(r.HasOwnMaterial(0));
  EXPECT_FALSE(r.HasOwnMaterial(1));
  flower.Check(1);
  flower.BlendAnim(75);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 75, 1e-4);
  EXPECT_EQ(r.DrawnColor(2, "_Color"), main);
  EXPECT_EQ(r.DrawnColor(2, "_SColor"), shadow);
}

// Flowers follow the transition only, not the effect pass.
TEST_F(Props, FlowersChangeWithTheTransition) {
  Start(50, {Prop("Flower", "Flower", {4, 0, 10})});
  auto& r = *Get<game::FlowerController>("Flower").myRenderer;
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 50, 1e-4);
  Nature().Check(100, false);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 50, 1e-4) << "nothing until the first update";
  Seconds(0.5);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 25, 0.1);
  Seconds(0.55);
  EXPECT_NEAR(r.GetBlendShapeWeight(0), 0, 1e-4);
}

// A tinted prop sharing its scene material with an untinted object changes alone, and its
// scene data list changes nothing.
TEST_F(Props, TintedPropChangesItsOwnCopyOnly) {
  const platform::Json plain = {
      {"name", "Plain"},
      {"position", {-4, 0, 10}},
      {"behaviours",
       {{{"type", "MeshRenderer"},
         {"fields", {{"materials", {"templates/world/materials/Rock.json"}}}}}}}};
  Start(50, {Prop("Rock", "Rock", {4, 0, 10}), Prop("Listed", "Rock", {4, 0, 14}), plain});
  auto& rock = Get<game::ChangeMatColor>("Rock");
  auto& listed = Get<game::ChangeMatColor>("Listed");
  listed.humans = {{1, 2}, {3, 4}};
  platform::Material* shared = rock.myRenderer->SharedMaterial(0);
  ASSERT_EQ(shared, listed.myRenderer->SharedMaterial(0));
  const platform::ColorRGBA sceneColor = shared->MainColor();
  Nature().Check(0, false);
  Seconds(1.1);
  EXPECT_TRUE(ColorNear(rock.myRenderer->DrawnColor(0, "_Color"), rock.bColor));
  EXPECT_EQ(shared->MainColor(), sceneColor);
  platform::Renderer& untinted = Get<platform::Renderer>("Plain");
  EXPECT_EQ(untinted.SharedMaterial(0), shared);
  EXPECT_EQ(untinted.DrawnMaterial(0)->MainColor(), sceneColor) << "the untinted object keeps it";
  EXPECT_EQ(listed.myRenderer->DrawnColor(0, "_Color"), rock.myRenderer->DrawnColor(0, "_Color"));
  rock.ChangeMat(0.75f);
  EXPECT_TRUE(ColorNear(rock.myRenderer->DrawnColor(0, "_HColor"),
                        platform::Lerp(rock.bHighlightColor, rock.gHighlightColor, 0.75f)));
}

// A flower whose renderer lacks the petal slot is refused with its location.
TEST_F(Props, AFlowerWithoutThreeSlotsIsRefusedAtLoad) {
  platform::Json flower = Prop("Flower", "Flower", {4, 0, 10});
  flower["behaviours"] = platform::Json::array(
      {{{"type", "SkinnedMeshRenderer"},
        {"fields", {{"materials", {"templates/world/materials/Stem.json"}}}}},
       {{"type", "FlowerController"}, {"fields", {{"myRenderer", "Flower"}}}}});
  flower.erase("template");
  platform::Json scene = content_.ReadScene("scenes/Level1.json");
  scene["objects"].push_back(flower);
  std::vector<platform::Json> trace;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_EQ(content_.StartHost(scene, trace, warnings, error), nullptr);
  EXPECT_NE(error.find("myRenderer"), std::string::npos) << error;
  EXPECT_NE(error.find("at least 3"), std::string::npos) << error;
}

// A level whose nature controller lacks a scene reference it cannot run without is refused with
// the field's location, rather than failing later.
TEST_F(Props, ANatureControllerWithoutItsRainOrMaterialsIsRefused) {
  for (const char* field : {"rain", "skyBox", "planeRenderer", "greenLeafMat"}) {
    SCOPED_TRACE(field);
    platform::Json scene = content_.ReadScene("scenes/Level1.json");
    testsupport::LevelContent::Fields(scene, "NatureController", "NatureController").erase(field);
    std::vector<platform::Json> trace;
    std::vector<std::string> warnings;
    std::string error;
    EXPECT_EQ(content_.StartHost(scene, trace, warnings, error), nullptr);
    EXPECT_NE(error.find(std::string("needs its field '") + field + "' set"), std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace world_test
