#include "platform/render/draw_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/register.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/shader.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "support/alloc_count.h"

namespace {

using platform::DrawList;
using platform::Material;
using platform::Vec3;

// A camera at the origin looking down +z, and renderers placed in front of it.
class DrawLists : public ::testing::Test {
 protected:
  void SetUp() override {
    input.SetScreenSize(540, 960);
    services.Provide<platform::Input>(&input);
    opaque.shader = "Toon";
    other.shader = "Toon";
    glass.shader = "Toon";
    glass.SetFloat("_Transparent", 1);
    std::vector<platform::ShapePart> parts(1);
    parts[0].shape = platform::ShapeKind::kBox;
    box.Set(parts);
    parts[0].shape = platform::ShapeKind::kSphere;
    ball.Set(parts);
    parts[0].morphScale = {2, 2, 2};
    morphing.Set(parts);
    auto& c = scene.AddBehaviour<platform::Camera>(scene.CreateObject("Camera"));
    c.main = true;
    c.farClip = 200;
  }
  template <class R = platform::MeshRenderer>
  R& Make(Vec3 at, const platform::MeshParts& mesh, Material* m) {
    platform::SceneObject& o = scene.CreateObject("R");
    o.GetNode().SetPosition(at);
    scene.HoldMoments();
    auto& r = scene.AddBehaviour<R>(o);
    r.materials.assign(1, m);
    scene.ReleaseMoments(&o);
    r.SetMesh(mesh.mesh.get());
    return r;
  }
  DrawList& Build() {
    list.Build(scene, 540.0f / 960.0f);
    return list;
  }

  platform::Input input;
  platform::Services services;
  platform::Scene scene{"S", &services};
  Material opaque, other, glass;
  platform::MeshParts box, ball, morphing;
  DrawList list;
};

TEST_F(DrawLists, OnlyWhatTheCameraSeesOnActiveObjectsAndEnabledRenderers) {
  auto& ahead = Make({0, 0, 10}, box, &opaque);
  Make({0, 0, -10}, box, &opaque);  // behind
  Make({80, 0, 10}, box, &opaque);  // far off to the side
  Make({0, 0, 500}, box, &opaque);  // beyond the far clip
  auto& off = Make({1, 0, 12}, box, &opaque);
  off.SetEnabled(false);
  auto& hidden = Make({-1, 0, 12}, box, &opaque);
  hidden.GetObject().SetActive(false);
  Make({0, 0, 30}, platform::MeshParts{}, &opaque);  // no mesh: nothing to draw
  ASSERT_EQ(Build().Items().size(), 1u);
  EXPECT_EQ(list.Items()[0].renderer, &ahead);
  // The model matrix is the object's world placement.
  EXPECT_FLOAT_EQ(list.Items()[0].model.m[14], 10);
  EXPECT_EQ(list.Stats().triangles, static_cast<int64_t>(box.mesh->TriangleCount()));

  // No main camera: nothing at all.
  scene.FindObject("Camera")->SetActive(false);
  EXPECT_TRUE(Build().Items().empty());
}

TEST_F(DrawLists, OpaqueFirstGroupedByStateThenTransparentBackToFront) {
  auto& nearGlass = Make({0, 0, 5}, box, &glass);
  auto& farGlass = Make({0, 0, 40}, box, &glass);
  auto& midGlass = Make({0, 0, 20}, ball, &glass);
  Make({0, 0, 30}, box, &opaque);
  Make({0, 0, 8}, ball, &other);
  Make({0, 0, 12}, box, &other);
  Make({0, 0, 9}, box, &opaque);
  const auto& items = Build().Items();
  ASSERT_EQ(items.size(), 7u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_FALSE(items[i].transparent) << i;
  // Same material and mesh side by side, nearer first among equals.
  EXPECT_EQ(items[0].material, items[1].material);
  EXPECT_EQ(items[0].mesh, items[1].mesh);
  EXPECT_LT(items[0].depth, items[1].depth);
  EXPECT_EQ(items[2].material, items[3].material);
  EXPECT_NE(items[1].material, items[2].material);
  EXPECT_EQ(items[4].renderer, &farGlass);
  EXPECT_EQ(items[5].renderer, &midGlass);
  EXPECT_EQ(items[6].renderer, &nearGlass);
  // Moving one changes the order next frame.
  nearGlass.GetNode().SetPosition({0, 0, 60});
  EXPECT_EQ(Build().Items()[4].renderer, &nearGlass);
}

// Identical items make one instanced call; an own copy, another mesh, or blend shapes in on a
// mesh of more than one each make a call of their own. A mesh of one shape takes its weight per
// instance. Transparent twins side by side in the back-to-front order batch too.
TEST_F(DrawLists, IdenticalOpaqueItemsBatchIntoOneInstancedCall) {
  for (int i = 0; i < 5; ++i)
    Make({static_cast<float>(i) - 2, 0, 10}, box, &opaque);
  Build();
  EXPECT_EQ(list.Stats().items, 5);
  EXPECT_EQ(list.Stats().drawCalls, 1);
  EXPECT_EQ(list.Stats().batches, 1);
  ASSERT_EQ(list.Batches().size(), 1u);
  EXPECT_EQ(list.Batches()[0].count, 5u);

  auto& copied = Make({0, 1, 10}, box, &opaque);
  copied.OwnMaterial(0)->SetMainColor({1, 0, 0, 1});
  Make({0, 2, 10}, ball, &opaque);
  auto& skinned = Make<platform::SkinnedMeshRenderer>({0, 3, 10}, morphing, &opaque);
  auto& skinnedTwin = Make<platform::SkinnedMeshRenderer>({1, 3, 10}, morphing, &opaque);
  Make({0, -1, 10}, box, &glass);
  Make({1, -1, 10}, box, &glass);
  Build();
  EXPECT_EQ(list.Stats().items, 11);
  // Five boxes, the copy, the ball, the two undeformed morphing shapes (one batch), and the two
  // glass boxes, which blend but share a call too: the nearer one is drawn after the other.
  EXPECT_EQ(list.Stats().drawCalls, 1 + 1 + 1 + 1 + 1);
  EXPECT_EQ(list.Stats().batches, 3);

  ASSERT_TRUE(skinned.SetBlendShapeWeight(0, 50));
  ASSERT_TRUE(skinnedTwin.SetBlendShapeWeight(0, 100));
  Build();
  EXPECT_EQ(list.Stats().drawCalls, 1 + 1 + 1 + 1 + 1) << "one shape: weights per instance";
  EXPECT_EQ(list.Stats().batches, 3);
  std::vector<float> morphs;
  for (const platform::DrawItem& it : list.Items())
    if (it.renderer == &skinned || it.renderer == &skinnedTwin) morphs.push_back(it.morph);
  std::sort(morphs.begin(), morphs.end());
  EXPECT_EQ(morphs, (std::vector<float>{0.5f, 1.0f}));

  // A second shape: the weights are added in on the CPU, one renderer at a time.
  auto twoShapes = std::make_shared<platform::Mesh>(*morphing.mesh);
  twoShapes->EditBlendShapes().push_back(twoShapes->BlendShapes()[0]);
  twoShapes->MarkChanged();
  skinned.SetMesh(twoShapes.get());
  skinnedTwin.SetMesh(twoShapes.get());
  ASSERT_TRUE(skinned.SetBlendShapeWeight(1, 50));
  ASSERT_TRUE(skinnedTwin.SetBlendShapeWeight(1, 50));
  Build();
  EXPECT_EQ(list.Stats().drawCalls, 1 + 1 + 1 + 2 + 1) << "deformed shapes are drawn one by one";
  EXPECT_EQ(list.Stats().batches, 2);
  for (const platform::DrawBatch& b : list.Batches())
    if (b.count > 1)
      for (uint32_t i = b.first; i < b.first + b.count; ++i) {
        EXPECT_EQ(list.Items()[i].material, list.Items()[b.first].material);
        EXPECT_EQ(list.Items()[i].mesh, box.mesh.get());
      }
  skinned.SetMesh(nullptr);
  skinnedTwin.SetMesh(nullptr);
}

// Transparent items batch only where they follow one another back to front, so a batch draws
// them in the order they blend in.
TEST_F(DrawLists, TransparentTwinsBatchOnlyWhereTheyAreNeighboursBackToFront) {
  auto& far1 = Make({0, 0, 40}, box, &glass);
  auto& far2 = Make({0, 0, 30}, box, &glass);
  auto& mid = Make({0, 0, 20}, ball, &glass);
  auto& near1 = Make({0, 0, 10}, box, &glass);
  auto& near2 = Make({0, 0, 5}, box, &glass);
  Build();
  ASSERT_EQ(list.Batches().size(), 3u);
  const std::vector<const platform::Renderer*> order = {&far1, &far2, &mid, &near1, &near2};
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(list.Items()[i].renderer, order[i]) << i;
  EXPECT_EQ(list.Batches()[0].count, 2u);
  EXPECT_EQ(list.Batches()[1].count, 1u);
  EXPECT_EQ(list.Batches()[2].count, 2u);
  // The ball moved behind them all: the four boxes are neighbours now.
  mid.GetNode().SetPosition({0, 0, 60});
  Build();
  ASSERT_EQ(list.Batches().size(), 2u);
  EXPECT_EQ(list.Items()[0].renderer, &mid);
  EXPECT_EQ(list.Batches()[1].count, 4u);
}

// The size rule: with the screen's height given, a renderer whose bounding sphere covers under
// DrawList::kMinPixels across is left out and one just over it is drawn, in the middle of the
// view and at its side edge alike (where the sphere only overlaps the view); without the height,
// nothing is left out for its size.
TEST_F(DrawLists, RenderersUnderAPixelOrTwoAcrossAreLeftOut) {
  constexpr int kHeight = 960;
  constexpr float kScale = 0.05f;
  auto& probe = Make({0, 0, 10}, box, &opaque);
  probe.GetNode().SetLocalScale({kScale, kScale, kScale});
  const float radius = (probe.WorldBounds().Size() * 0.5f).Length();
  const platform::Camera& camera = *platform::Camera::Main(scene);
  const float tanHalf = camera.TanHalfFieldOfView();
  const float side = std::atan(tanHalf * 540.0f / 960.0f);
  struct Case {
    float pixels;    // what the sphere covers across at its nearest depth
    bool atTheEdge;  // its centre just outside the view's right side, the sphere overlapping it
    int height;      // the screen's height given to the list (0: none)
    bool drawn;
  };
  const Case cases[] = {
      {DrawList::kMinPixels * 0.9f, false, kHeight, false},
      {DrawList::kMinPixels * 1.1f, false, kHeight, true},
      {DrawList::kMinPixels * 0.9f, true, kHeight, false},
      {DrawList::kMinPixels * 1.1f, true, kHeight, true},
      {DrawList::kMinPixels * 0.9f, false, 0, true},
      {DrawList::kMinPixels * 0.9f, true, 0, true},
  };
  for (const Case& c : cases) {
    const float nearest = radius * static_cast<float>(kHeight) / (tanHalf * c.pixels);
    const float depth = nearest + radius;
    ASSERT_LT(depth + radius, camera.farClip);
    const float x = c.atTheEdge ? depth * std::tan(side) + 0.5f * radius / std::cos(side) : 0;
    probe.GetNode().SetPosition({x, 0, depth});
    list.SetScreenHeight(c.height);
    Build();
    const bool drawn =
        std::any_of(list.Items().begin(), list.Items().end(),
                    [&](const platform::DrawItem& it) { return it.renderer == &probe; });
    EXPECT_EQ(drawn, c.drawn) << c.pixels << " px, edge " << c.atTheEdge << ", height " << c.height;
  }
  // A sphere across the camera's plane is never too small, however small the screen.
  probe.GetNode().SetLocalScale({1, 1, 1});
  probe.GetNode().SetPosition({0, 0, camera.nearClip + 0.1f});
  ASSERT_GT(probe.WorldBounds().Size().Length() * 0.5f, camera.nearClip + 0.1f);
  list.SetScreenHeight(1);
  Build();
  EXPECT_EQ(list.Stats().items, 1);
}

// The fog rule: with the scene's render settings given, a renderer wholly past the fog's end and
// below the eye is left out, unless its shader is one the fog only partly covers (clouds); one
// reaching back into the fog or up past the eye (against the sky) is drawn, and without fog, or
// without the settings, nothing is left out for it.
TEST_F(DrawLists, RenderersWhollyPastTheFogsEndAreLeftOut) {
  platform::RenderSettings settings;
  settings.fog = true;
  settings.fogDensity = 0.04f;  // whole from 100 units on
  Material cloud;
  cloud.shader = "Clouds";
  auto& probe = Make({0, 0, 10}, box, &opaque);
  auto& deck = Make({0, 0, 10}, box, &cloud);
  const float fogEnd = settings.FogEnd(platform::Camera::Main(scene)->farClip);
  ASSERT_FLOAT_EQ(fogEnd, 100.0f);
  struct Case {
    float distance;
    float height;  // the probe's centre; the eye is at 0 and the box reaches 0.87 about it
    bool fog;
    bool given;
    bool probeDrawn;
  };
  const Case cases[] = {
      {fogEnd + 20, -2, true, true, false},
      {fogEnd, -2, true, true, true},  // its near half is not wholly fogged
      {fogEnd + 20, -0.5f, true, true, true},
      {fogEnd + 20, -2, false, true, true},
      {fogEnd + 20, -2, true, false, true},
  };
  for (const Case& c : cases) {
    probe.GetNode().SetPosition({0, c.height, c.distance});
    deck.GetNode().SetPosition({1, -2, c.distance});
    settings.fog = c.fog;
    list.SetFog(c.given ? &settings : nullptr);
    Build();
    const auto drawn = [&](const platform::Renderer& r) {
      return std::any_of(list.Items().begin(), list.Items().end(),
                         [&](const platform::DrawItem& it) { return it.renderer == &r; });
    };
    EXPECT_EQ(drawn(probe), c.probeDrawn)
        << c.distance << " at " << c.height << " fog " << c.fog << " given " << c.given;
    EXPECT_TRUE(drawn(deck)) << c.distance;
  }
}

TEST_F(DrawLists, SubMeshesAreItemsWithTheirSlotsMaterial) {
  std::vector<platform::ShapePart> parts(2);
  parts[1].slot = 1;
  parts[1].shape = platform::ShapeKind::kCone;
  platform::MeshParts two;
  two.Set(parts);
  auto& r = Make({0, 0, 10}, two, &opaque);
  r.materials.push_back(&glass);
  const auto& items = Build().Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].material, &opaque);
  EXPECT_EQ(items[1].material, &glass);
  EXPECT_TRUE(items[1].transparent);
  EXPECT_EQ(items[0].indexCount + items[1].indexCount, two.mesh->Indices().size());
}

TEST_F(DrawLists, ParticlesAreTransparentItemsAmongTheOthers) {
  Make({0, 0, 10}, box, &glass);
  Make({0, 0, 30}, box, &glass);
  Material spark;
  spark.shader = "Particle";
  // No box given: seen, whatever it covers.
  std::vector<platform::ParticleSource> sources = {{nullptr, &spark, {0, 0, 20}, 7, {}, false},
                                                   {nullptr, &spark, {0, 0, 15}, 0, {}, false}};
  list.Build(scene, 540.0f / 960.0f, &sources);
  const auto& items = list.Items();
  ASSERT_EQ(items.size(), 3u) << "an emitter with no live particles draws nothing";
  EXPECT_EQ(items[1].particles, &sources[0]);
  EXPECT_EQ(list.Stats().triangles, 2 * 12 + 2 * 7);
}

// Emitters of one material and streaking share a call when nothing drawn between them in the
// back-to-front order covers the same screen; whatever overlaps keeps its order, but for added
// light, which passes other particles; an emitter out of view draws nothing. Off, every emitter is
// a call of its own in the plain order.
TEST_F(DrawLists, EmittersSharingAMaterialDrawInOneCallWhereNothingBetweenCoversThem) {
  Material spark, glow;
  spark.shader = glow.shader = "Particle";
  glow.SetFloat("_Additive", 1);
  const auto source = [](Vec3 at, uint32_t n, Material* m, bool stretch = false) {
    platform::ParticleSource s;
    s.material = m;
    s.centre = at;
    s.count = n;
    s.bounds.min = at - Vec3{0.3f, 0.3f, 0.3f};
    s.bounds.max = at + Vec3{0.3f, 0.3f, 0.3f};
    s.bounds.empty = false;
    s.stretch = stretch;
    return s;
  };
  Make({0, 0, 30}, box, &glass);  // a pane in the middle of the screen
  // Farthest first: a, b, the pane, c, h, g, e, f, d.
  std::vector<platform::ParticleSource> sources = {
      source({-4, 0, 40}, 3, &spark),        // a
      source({4, 0, 35}, 5, &spark),         // b: joins a
      source({-4, 0, 25}, 7, &spark),        // c: past the pane, which it does not cover: joins a
      source({-4, 0, 24}, 2, &spark, true),  // h: streaks, and covers c: a call of its own
      source({-4, 0, 23.5f}, 1, &glow),      // g: adds light: passes h and c, which it covers
      source({4, 0, 22}, 4, &glow),          // e: joins g
      source({4, 0, 21}, 6, &glow),          // f: glows too: joins e
      source({0, 0, 20}, 8, &spark),         // d: in front of the pane, so after it
      source({0, 0, -20}, 9, &spark)};       // behind the camera
  struct Case {
    bool grouped;
    std::vector<std::vector<uint32_t>> calls;  // each call's emitters' particle counts, in order
  };
  const Case cases[] = {{true, {{3, 5, 7}, {}, {2}, {1, 4, 6}, {8}}},
                        {false, {{3}, {5}, {}, {7}, {2}, {1}, {4}, {6}, {8}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grouped ? "grouped" : "a call each");
    list.SetGroupTransparent(c.grouped);
    list.Build(scene, 540.0f / 960.0f, &sources);
    const auto& items = list.Items();
    const auto& batches = list.Batches();
    ASSERT_EQ(batches.size(), c.calls.size());
    int particleCalls = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
      std::vector<uint32_t> counts;
      for (uint32_t k = 0; k < batches[b].count; ++k) {
        const platform::DrawItem& it = items[batches[b].first + k];
        ASSERT_TRUE(it.transparent);
        if (it.particles) counts.push_back(it.particles->count);
      }
      if (items[batches[b].first].particles) {
        ++particleCalls;
        EXPECT_EQ(counts.size(), batches[b].count) << "a call of particles holds only particles";
      } else {
        EXPECT_EQ(items[batches[b].first].material, &glass);
      }
      EXPECT_EQ(counts, c.calls[b]) << "call " << b;
    }
    EXPECT_EQ(list.Stats().particleCalls, particleCalls);
    EXPECT_EQ(list.Stats().drawCalls, static_cast<int32_t>(batches.size()));
    EXPECT_EQ(list.Stats().items, 9);
    EXPECT_EQ(list.Stats().triangles, 12 + 2 * (3 + 5 + 7 + 2 + 1 + 4 + 6 + 8));
  }

  // Warm, grouping again allocates nothing.
  list.SetGroupTransparent(true);
  list.Build(scene, 540.0f / 960.0f, &sources);
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    for (int frame = 0; frame < 10; ++frame)
      list.Build(scene, 540.0f / 960.0f, &sources);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
}

// The cloud deck's layers are drawn in a pass of their own: layers of one mesh and material share
// a call, in their own order, whatever lies between them in the blended order.
TEST_F(DrawLists, CloudLayersOfOneMeshAndMaterialShareACall) {
  Material clouds;
  clouds.shader = "Clouds";
  clouds.SetFloat("_Transparent", 1);
  auto& high = Make({0, 0, 50}, box, &clouds);
  auto& pane = Make({0, 0, 40}, box, &glass);  // between them, on the same screen
  auto& low = Make({0, 0, 30}, box, &clouds);
  Build();
  EXPECT_TRUE(list.HasDeck());
  const auto& items = list.Items();
  ASSERT_EQ(list.Batches().size(), 2u);
  ASSERT_EQ(list.Batches()[0].count, 2u);
  EXPECT_EQ(items[0].renderer, &high);
  EXPECT_EQ(items[1].renderer, &low);
  EXPECT_EQ(items[2].renderer, &pane);
  list.SetGroupTransparent(false);
  EXPECT_EQ(Build().Batches().size(), 3u);
}

TEST_F(DrawLists, RebuildingEachFrameAllocatesNothingOnceWarm) {
  std::vector<platform::MeshRenderer*> made;
  for (int i = 0; i < 40; ++i)
    made.push_back(&Make({static_cast<float>(i % 8) - 4, 0, 5.0f + static_cast<float>(i)},
                         i % 3 ? box : ball, i % 5 ? &opaque : &glass));
  Build();
  Build();
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    for (int frame = 0; frame < 30; ++frame) {
      // Props moved now and then, into cells never used and back, and one every frame.
      if (frame % 7 == 0)
        made[static_cast<size_t>(frame)]->GetNode().SetPosition({0, 0, 900.0f + frame});
      made[39]->GetNode().SetPosition({0, 0, 5.0f + static_cast<float>(frame)});
      Build();
    }
  }
  EXPECT_GT(list.Stats().items, 30);
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
}

// The headless scene renderer counts what a GPU renderer draws of a list: a call a batch and one
// for the sky; nothing before a sound Init, without a camera or without a size.
TEST_F(DrawLists, TheCountingRendererCountsACallForEachBatchAndOneForTheSky) {
  platform::CountingSceneRenderer renderer;
  platform::RenderSettings settings;
  platform::ShaderGlobals globals;
  Make({0, 0, 10}, box, &opaque);
  Make({1, 0, 10}, box, &opaque);  // batched with the first
  Make({0, 0, 12}, ball, &glass);  // blended: a call of its own
  Build();
  renderer.Render(list, settings, globals, 540, 960, 1);
  EXPECT_EQ(renderer.LastStats().drawCalls, 0) << "before Init";
  std::string error;
  ASSERT_TRUE(renderer.Init("content", error)) << error;
  EXPECT_EQ(renderer.ContentDir(), "content");
  renderer.Render(list, settings, globals, 540, 960, 1.5);
  EXPECT_EQ(renderer.LastStats().drawCalls, 2);
  EXPECT_EQ(renderer.LastStats().batches, 1);
  EXPECT_EQ(renderer.LastStats().items, 3);
  EXPECT_EQ(renderer.LastStats().triangles, list.Stats().triangles);
  Material sky;
  settings.skybox = &sky;
  renderer.Render(list, settings, globals, 270, 480, 2);
  EXPECT_EQ(renderer.LastStats().drawCalls, 3);
  EXPECT_EQ(renderer.LastWidth(), 270);
  EXPECT_EQ(renderer.LastTime(), 2);
  renderer.Render(list, settings, globals, 0, 480, 2);
  EXPECT_EQ(renderer.LastStats().drawCalls, 0) << "no size";
  platform::Camera::Main(scene)->SetEnabled(false);
  Build();
  renderer.Render(list, settings, globals, 540, 960, 3);
  EXPECT_EQ(renderer.LastStats().drawCalls, 0) << "no camera";
  EXPECT_EQ(renderer.Frames(), 5);

  platform::CountingSceneRenderer failing;
  failing.FailInit("shaders/toon.frag: it is empty", true);
  EXPECT_FALSE(failing.Init("content", error));
  EXPECT_EQ(error, "shaders/toon.frag: it is empty");
  EXPECT_TRUE(failing.FailedOnContent());
}

}  // namespace

// The grid the draw list culls by must see exactly what testing every renderer sees, however
// renderers came, went, moved, or changed mesh since the last frame.
TEST_F(DrawLists, TheCullingGridSeesWhatTestingEveryRendererSees) {
  std::vector<platform::MeshRenderer*> all;
  platform::SceneObject& parent = scene.CreateObject("Parent");
  for (int i = 0; i < 60; ++i) {
    // Along the view, behind it, off to the sides and past the far clip, a few cells apart.
    const float x = static_cast<float>((i * 37) % 300) - 150;
    const float z = static_cast<float>((i * 53) % 700) - 200;
    auto& r = Make({x, 0, z}, i % 3 ? box : ball, &opaque);
    if (i % 5 == 0) r.GetNode().SetParent(&parent.GetNode());
    all.push_back(&r);
  }
  platform::Mesh edited;
  std::vector<platform::ShapePart> parts(1);
  parts[0].shape = platform::ShapeKind::kBox;
  platform::BuildShapeMesh(parts, edited);
  all[7]->SetMesh(&edited);
  Build();  // filed

  const platform::Camera& camera = *platform::Camera::Main(scene);
  auto check = [&](const char* step) {
    std::vector<const platform::Renderer*> expected, drawn;
    for (const auto* r : all)
      if (r->ActiveAndEnabled() && !r->GetObject().PendingDestroy() &&
          DrawList::Sees(camera, 540.0f / 960.0f, r->WorldBounds()))
        expected.push_back(r);
    for (const auto& it : Build().Items())
      drawn.push_back(it.renderer);
    std::sort(expected.begin(), expected.end());
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, expected) << step;
  };
  check("as loaded");
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"one behind the camera moved in front",
       [&] {
         all[1]->GetNode().SetPosition({0, 0, 20});
       }},
      {"one in view moved far behind",
       [&] {
         all[1]->GetNode().SetPosition({0, 0, -400});
       }},
      {"the parent carried its children into view",
       [&] {
         parent.GetNode().SetPosition({0, 0, 150});
       }},
      {"a mesh edited in place grew into view",
       [&] {
         all[7]->GetNode().SetPosition({0, 0, -60});
         parts[0].morphScale = {200, 200, 200};
         platform::BuildShapeMesh(parts, edited);
       }},
      {"a renderer given a larger mesh", [&] { all[11]->SetMesh(&edited); }},
      {"switched off and on",
       [&] {
         all[2]->SetEnabled(false);
         all[3]->GetObject().SetActive(false);
       }},
      {"switched on again",
       [&] {
         all[2]->SetEnabled(true);
         all[3]->GetObject().SetActive(true);
       }},
      {"the camera turned round",
       [&] {
         scene.FindObject("Camera")->GetNode().SetEuler({0, 180, 0});
       }},
      {"moving every frame",
       [&] {
         all[4]->GetNode().SetPosition({0, 0, -300});
       }},
      {"moving every frame, into view",
       [&] {
         all[4]->GetNode().SetPosition({0, 0, -30});
       }},
      {"moving every frame, out again",
       [&] {
         all[4]->GetNode().SetPosition({0, 0, 30});
       }},
      {"one destroyed", [&] { scene.Destroy(all[5]->GetObject()); }},
  };
  for (const Step& s : steps) {
    s.change();
    check(s.what);
  }
}
