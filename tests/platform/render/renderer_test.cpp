#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/register.h"
#include "platform/render/renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_registry.h"

namespace {

using platform::ColorRGBA;
using platform::Material;
using platform::Vec3;

class Renderers : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterRenderBehaviours(types);
    scene.SetTypes(&types);
    input.SetScreenSize(540, 960);
    services.Provide<platform::Input>(&input);
    shared.SetMainColor({0, 1, 0, 1});
    shared.SetFloat("_Blend", 0.5f);
  }
  platform::MeshRenderer& Make(const char* name, size_t slots = 1) {
    platform::SceneObject& o = scene.CreateObject(name);
    scene.HoldMoments();
    auto& r = scene.AddBehaviour<platform::MeshRenderer>(o);
    r.materials.assign(slots, &shared);
    r.boundsSize = {1, 1, 1};
    scene.ReleaseMoments(&o);
    return r;
  }
  platform::Camera& MainCamera() {
    auto& c = scene.AddBehaviour<platform::Camera>(scene.CreateObject("Camera"));
    c.main = true;
    return c;
  }
  platform::TypeRegistry types;
  platform::Input input;
  platform::ToonTints tints;  // outlives the scene, whose renderers hold entries
  platform::Services services;
  platform::Scene scene{"S", &services};
  Material shared;
};

// An own copy is made from the shared material on first access, kept, and private.
TEST_F(Renderers, OwnCopiesAreMadeOnFirstAccessKeptAndPrivate) {
  platform::MeshRenderer& a = Make("A", 2);
  platform::MeshRenderer& b = Make("B");
  EXPECT_FALSE(a.HasOwnMaterial(0));
  EXPECT_EQ(a.DrawnMaterial(0), &shared);
  Material* own = a.OwnMaterial(0);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(own->GetFloat("_Blend"), 0.5f) << "a copy of the shared one";
  EXPECT_EQ(a.OwnMaterial(0), own) << "kept";
  own->SetMainColor({1, 0, 0, 1});
  EXPECT_EQ(shared.MainColor(), (ColorRGBA{0, 1, 0, 1}));
  EXPECT_EQ(b.DrawnMaterial(0)->MainColor(), (ColorRGBA{0, 1, 0, 1}));
  EXPECT_EQ(a.DrawnMaterial(0), own);
  EXPECT_EQ(a.DrawnMaterial(1), &shared) << "per slot";
  EXPECT_EQ(a.OwnMaterial(2), nullptr) << "no such slot";
  // A later change of the shared material no longer reaches the copied slot.
  shared.SetFloat("_Blend", 0.9f);
  EXPECT_EQ(own->GetFloat("_Blend"), 0.5f);
  EXPECT_EQ(a.DrawnMaterial(1)->GetFloat("_Blend"), 0.9f);
}

// Toon colours alone make a light own copy: the shared material drawn under colours kept in the
// host's table, private all the same; asking for the copy itself makes it a full one, with the
// same colours and the shared material's other properties.
TEST_F(Renderers, ToonColoursAloneMakeALightCopyThatAsksForNoMaterial) {
  services.Provide<platform::ToonTints>(&tints);
  platform::MeshRenderer& a = Make("A", 2);
  platform::MeshRenderer& b = Make("B");
  const platform::ToonTint red{{1, 0, 0, 1}, {1, 0.5f, 0.5f, 1}, {0.5f, 0, 0, 1}};
  a.SetOwnToonColors(1, red);
  EXPECT_TRUE(a.HasOwnMaterial(1));
  EXPECT_FALSE(a.HasOwnMaterial(0));
  EXPECT_EQ(tints.Live(), 1u);
  EXPECT_EQ(a.DrawnMaterial(1), &shared) << "drawn as the shared material";
  ASSERT_NE(a.OwnTint(1), nullptr);
  EXPECT_EQ(*a.OwnTint(1), red);
  EXPECT_EQ(a.DrawnColor(1, "_Color"), red.color);
  EXPECT_EQ(a.DrawnColor(1, "_SColor"), red.shadow);
  EXPECT_EQ(a.DrawnColor(1, "_Blend"), ColorRGBA{}) << "no such colour";
  EXPECT_EQ(a.DrawnColor(0, "_Color"), (ColorRGBA{0, 1, 0, 1}));
  EXPECT_EQ(shared.MainColor(), (ColorRGBA{0, 1, 0, 1})) << "private";
  EXPECT_EQ(b.DrawnColor(0, "_Color"), (ColorRGBA{0, 1, 0, 1}));
  EXPECT_EQ(b.OwnTint(0), nullptr);
  a.SetOwnToonColors(1, {{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}});
  EXPECT_EQ(a.DrawnColor(1, "_Color"), (ColorRGBA{0, 0, 1, 1})) << "the same entry, rewritten";
  EXPECT_EQ(tints.Live(), 1u);
  a.SetOwnToonColors(9, red);
  EXPECT_EQ(tints.Live(), 1u) << "no such slot";

  Material* full = a.OwnMaterial(1);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(a.OwnTint(1), nullptr);
  EXPECT_EQ(tints.Live(), 0u) << "the entry went to the full copy";
  EXPECT_EQ(a.DrawnMaterial(1), full);
  EXPECT_EQ(full->MainColor(), (ColorRGBA{0, 0, 1, 1}));
  EXPECT_EQ(full->GetFloat("_Blend"), 0.5f);
  a.SetOwnToonColors(1, red);
  EXPECT_EQ(full->GetColor("_HColor"), red.high) << "later colours go to the full copy";
  EXPECT_EQ(tints.Live(), 0u);

  // Going, a renderer hands its entries back.
  b.SetOwnToonColors(0, red);
  EXPECT_EQ(tints.Live(), 1u);
  scene.Destroy(b.GetObject());
  scene.EndOfFrame();
  EXPECT_EQ(tints.Live(), 0u);
}

// Without the host's table a renderer makes full copies, as before.
TEST_F(Renderers, WithoutTheTableToonColoursMakeAFullCopy) {
  platform::MeshRenderer& a = Make("A");
  a.SetOwnToonColors(0, {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
  ASSERT_TRUE(a.HasOwnMaterial(0));
  EXPECT_EQ(a.OwnTint(0), nullptr);
  EXPECT_NE(a.DrawnMaterial(0), &shared);
  EXPECT_EQ(a.DrawnMaterial(0)->MainColor(), (ColorRGBA{1, 0, 0, 1}));
  EXPECT_EQ(a.DrawnMaterial(0)->GetFloat("_Blend"), 0.5f);
}

TEST_F(Renderers, ACopiedRendererStartsWithTheSharedMaterials) {
  platform::MeshRenderer& a = Make("A");
  a.OwnMaterial(0)->SetMainColor({1, 0, 0, 1});
  platform::SceneObject& copy = platform::Instantiate(a.GetObject(), scene);
  auto* c = copy.GetBehaviour<platform::Renderer>();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->HasOwnMaterial(0));
  EXPECT_EQ(c->DrawnMaterial(0), &shared);
}

// Visible: on, with a main camera whose frustum holds the world bounds.
TEST_F(Renderers, VisibleThroughTheMainCamerasFrustum) {
  platform::MeshRenderer& r = Make("R");
  EXPECT_FALSE(r.IsVisible()) << "no main camera";
  platform::Camera& cam = MainCamera();
  struct Case {
    Vec3 at;
    bool seen;
  };
  for (const Case c : {Case{{0, 0, 10}, true}, Case{{0, 0, -10}, false}, Case{{40, 0, 10}, false},
                       Case{{0, 0, 2000}, false}, Case{{3.5f, 0, 10}, true}}) {
    r.GetNode().SetPosition(c.at);
    EXPECT_EQ(r.IsVisible(), c.seen) << c.at.x << " " << c.at.z;
  }
  // Bounds count, not the origin: a long object reaching into view is seen.
  r.GetNode().SetPosition({0, 0, -10});
  r.GetNode().SetLocalScale({1, 1, 30});
  EXPECT_TRUE(r.IsVisible());
  r.SetEnabled(false);
  EXPECT_FALSE(r.IsVisible());
  r.SetEnabled(true);
  cam.main = false;
  EXPECT_FALSE(r.IsVisible());
}

TEST_F(Renderers, BlendShapeWeightsAreHeldWithinTheRangeAndTheMeshesShapes) {
  platform::SceneObject& o = scene.CreateObject("Flower");
  scene.HoldMoments();
  auto& r = scene.AddBehaviour<platform::SkinnedMeshRenderer>(o);
  auto& g = scene.AddBehaviour<platform::MeshGenerator>(o);
  platform::ShapePart part;
  part.shape = platform::ShapeKind::kCone;
  part.morphScale = {0.5f, 0.5f, 0.5f};
  g.parts.Set({part});
  scene.ReleaseMoments(&o);
  ASSERT_EQ(r.BlendShapeCount(), 1);
  EXPECT_TRUE(r.SetBlendShapeWeight(0, 40));
  EXPECT_EQ(r.GetBlendShapeWeight(0), 40);
  r.SetBlendShapeWeight(0, 140);
  EXPECT_EQ(r.GetBlendShapeWeight(0), 100);
  r.SetBlendShapeWeight(0, -3);
  EXPECT_EQ(r.GetBlendShapeWeight(0), 0);
  EXPECT_FALSE(r.SetBlendShapeWeight(1, 50));
  EXPECT_EQ(r.GetBlendShapeWeight(1), 0);
}

}  // namespace
