#include "platform/render/gl/scene_renderer.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/runner/autoplay.h"
#include "game/register.h"
#include "platform/app/sdl/offscreen_target.h"
#include "platform/app/sdl/window.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/frame/host.h"
#include "platform/math/mathf.h"
#include "platform/particles/particle_emitter.h"
#include "platform/render/camera.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_generator.h"
#include "platform/render/png_file.h"
#include "platform/render/register.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "support/alloc_count.h"
#include "support/level_content.h"
#include "support/temp_dir.h"

namespace platform::gl {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Rgb {
  float r = 0, g = 0, b = 0;
  float Distance(Rgb o) const {
    return std::max({std::abs(r - o.r), std::abs(g - o.g), std::abs(b - o.b)});
  }
};

Rgb FromColor(ColorRGBA c) {
  return {c.r * 255, c.g * 255, c.b * 255};
}

// One offscreen context and renderer for every case: opening a context is the slow part.
class SceneRendering : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    window_ = new sdl::Window();
    std::string error;
    if (!window_->Open({.width = 64, .height = 64, .offscreen = true}, error)) {
      openError_ = error;
      return;
    }
    renderer_ = new SceneRenderer();
    if (!renderer_->Init(RUNNER_CONTENT_DIR, error)) openError_ = error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(openError_.empty()) << openError_;
    std::string error;
    ASSERT_TRUE(target_.Create(kWidth, kHeight, error)) << error;
    ASSERT_TRUE(counting_.Init(RUNNER_CONTENT_DIR, error)) << error;
  }

  // The frame as a window draws it: the scene's draw list, particles and all, built for the
  // screen, then drawn.
  void Frame(Scene& scene, const RenderSettings& settings, double time) {
    target_.Bind();
    CollectParticleSources(scene, emitters_, particles_);
    list_.Build(scene, static_cast<float>(kWidth) / kHeight, &particles_);
    renderer_->Render(list_, settings, globals_, kWidth, kHeight, time);
  }
  void Draw(Scene& scene, const RenderSettings& settings, double time = 0) {
    Frame(scene, settings, time);
    target_.Resolve();
    sdl::ReadPixels(kWidth, kHeight, pixels_);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The headless renderer counts what this one draws, call for call.
    counting_.Render(list_, settings, globals_, kWidth, kHeight, time);
    const FrameStats drawn = renderer_->LastStats(), counted = counting_.LastStats();
    EXPECT_EQ(drawn.drawCalls, counted.drawCalls);
    EXPECT_EQ(drawn.batches, counted.batches);
    EXPECT_EQ(drawn.items, counted.items);
    EXPECT_EQ(drawn.triangles, counted.triangles);
    EXPECT_EQ(drawn.particleCalls, counted.particleCalls);
    if (const char* dir = std::getenv("RUNNER_RENDER_TEST_PNGS")) {
      std::string error;
      const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
      std::vector<uint8_t> picture = pixels_;
      EXPECT_TRUE(WritePngFile(std::string(dir) + "/" + name + std::to_string(shots_++) + ".png",
                               kWidth, kHeight, picture, error))
          << error;
    }
  }
  // Screen pixels, origin top-left.
  Rgb At(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
    return {float(p[0]), float(p[1]), float(p[2])};
  }
  Rgb Mean(int x0, int y0, int x1, int y1) const {
    Rgb sum;
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb c = At(x, y);
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
        ++n;
      }
    return {sum.r / n, sum.g / n, sum.b / n};
  }

  static sdl::Window* window_;
  static SceneRenderer* renderer_;
  static std::string openError_;
  sdl::OffscreenTarget target_;
  DrawList list_;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<ParticleSource> particles_;
  CountingSceneRenderer counting_;
  ShaderGlobals globals_;
  std::vector<uint8_t> pixels_;
  int shots_ = 0;
};

sdl::Window* SceneRendering::window_ = nullptr;
SceneRenderer* SceneRendering::renderer_ = nullptr;
std::string SceneRendering::openError_;

// Level 1 as shipped, a second into the intro.
class LevelRendering : public SceneRendering {
 protected:
  void SetUp() override {
    SceneRendering::SetUp();
    std::vector<Json> trace;
    std::vector<std::string> warnings;
    std::string error;
    host_ = content_.StartHost(content_.ReadScene("scenes/Level1.json"), trace, warnings, error);
    ASSERT_NE(host_, nullptr) << error;
    host_->GetTrace().SetSink({});
    for (int i = 0; i < 60; ++i)
      host_->RunFrame(1.0 / 60);
    renderer_->ForgetMeshes();
  }
  void TearDown() override { renderer_->ForgetMeshes(); }
  void DrawLevel(const RenderSettings& settings) { Draw(host_->ActiveScene(), settings, 1.0); }

  testsupport::LevelContent content_{"render-gl"};
  std::unique_ptr<Host> host_;
};

// Where the horizon crosses the screen, from the camera's downward pitch.
int HorizonRow(const Camera& camera) {
  const Vec3 f = camera.GetNode().Forward();
  const float pitch = std::asin(-f.y);
  const float t = std::tan(pitch) / std::tan(camera.fieldOfView * 0.5f * kDeg2Rad);
  return static_cast<int>((1 - t) * 0.5f * kHeight);
}

// Level 1 played by the demo mode: wherever its emitters are in view they share calls, and the
// picture is the one a call each draws but for the few pixels where a healed tree's glints (added
// light, drawn after the soft particles) sit on a nearer tree's leaves.
TEST_F(LevelRendering, EmittersInSharedCallsLeaveThePictureAsItWas) {
  runner::Autoplay autoplay(*host_);
  const RenderSettings settings = host_->GetRenderSettings();
  int compared = 0, saved = 0;
  size_t worst = 0;
  for (int frame = 0; frame < 900; ++frame) {
    autoplay.BeforeFrame();
    host_->RunFrame(1.0 / 60);
    if (frame % 30 != 0) continue;
    DrawLevel(settings);
    const std::vector<uint8_t> grouped = pixels_;
    const FrameStats inShared = renderer_->LastStats();
    list_.SetGroupTransparent(false);
    DrawLevel(settings);
    list_.SetGroupTransparent(true);
    const FrameStats each = renderer_->LastStats();
    EXPECT_EQ(inShared.triangles, each.triangles) << frame;
    size_t differ = 0;
    for (size_t k = 0; k < grouped.size(); ++k)
      differ += grouped[k] != pixels_[k];
    EXPECT_LE(differ, size_t{kWidth * kHeight / 1000}) << "frame " << frame;
    worst = std::max(worst, differ);
    if (each.particleCalls > 1) ++compared;
    saved += each.particleCalls - inShared.particleCalls;
  }
  EXPECT_GT(compared, 5) << "frames with emitters in view";
  EXPECT_GT(saved, compared) << "calls the grouping saved";
  EXPECT_GT(worst, 0u) << "the glints do move in front of nearer leaves: else this checks nothing";
}

TEST_F(LevelRendering, SkyOverTheRoadWithTheFarEndInTheFog) {
  RenderSettings settings = host_->GetRenderSettings();
  ASSERT_TRUE(settings.fog);
  ASSERT_NE(settings.skybox, nullptr);
  DrawLevel(settings);
  EXPECT_GT(renderer_->LastStats().items, 50);
  EXPECT_LT(renderer_->LastStats().drawCalls, renderer_->LastStats().items) << "batched";
  const Camera* camera = Camera::Main(host_->ActiveScene());
  ASSERT_NE(camera, nullptr);
  const int horizon = HorizonRow(*camera);
  ASSERT_GT(horizon, 40);

  // The sky: bluer at the top than at the horizon.
  const Rgb top = Mean(200, 0, 340, 4);
  const Rgb atHorizon = Mean(200, horizon - 6, 340, horizon - 2);
  EXPECT_GT(top.b - top.r, atHorizon.b - atHorizon.r + 10) << "top row bluer than the horizon";

  // The road on either side of the character, below the horizon near the bottom: the road's warm
  // grey-beige, not the ground's green, which shows at the screen's edges beyond it.
  for (int x : {150, 390}) {
    const Rgb road = Mean(x - 10, 580, x + 10, 620);
    EXPECT_GE(road.r, road.g - 2) << x;
    EXPECT_GT(road.r, road.b + 5) << x;
  }
  for (int x : {15, 525}) {
    const Rgb ground = Mean(x - 10, 440, x + 10, 470);
    EXPECT_GT(ground.g, ground.r + 20) << "the ground beside the road is green at x " << x;
  }

  // The far end, just below the horizon: in the fog's colour, and only because of the fog.
  const Rgb fogColor = FromColor(settings.fogColor);
  const Rgb farFogged = Mean(240, horizon + 6, 300, horizon + 14);
  EXPECT_LT(farFogged.Distance(fogColor), 24);
  const Rgb nearFogged = Mean(140, 880, 180, 920);
  settings.fog = false;
  DrawLevel(settings);
  const Rgb farClear = Mean(240, horizon + 6, 300, horizon + 14);
  EXPECT_GT(farClear.Distance(fogColor), farFogged.Distance(fogColor) + 20);
  EXPECT_LT(Mean(140, 880, 180, 920).Distance(nearFogged), 6) << "the near ground has no fog";
}

TEST_F(LevelRendering, ARunningLevelDrawsWithoutAllocating) {
  const RenderSettings& settings = host_->GetRenderSettings();
  for (int i = 0; i < 5; ++i) {
    host_->RunFrame(1.0 / 60);
    Draw(host_->ActiveScene(), settings, i / 60.0);
  }
  testsupport::ResetAllocCounts();
  testsupport::TraceAllocations(5);
  {
    testsupport::CountingScope counting;
    for (int i = 0; i < 10; ++i)
      Frame(host_->ActiveScene(), settings, i / 60.0);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  if (testsupport::CurrentAllocCounts().allocations) testsupport::PrintAllocationTraces(stderr);
}

// A scene built in code: a camera at the origin looking down +z.
class ObjectRendering : public SceneRendering {
 protected:
  void SetUp() override {
    SceneRendering::SetUp();
    renderer_->ForgetMeshes();
    clock_.frameTime = 1.0f / 60;
    scene_.SetClock(&clock_);
    services_.Provide<ToonTints>(&tints_);
    auto& c = scene_.AddBehaviour<Camera>(scene_.CreateObject("Camera"));
    c.main = true;
    settings_.ambientColor = {0.5f, 0.5f, 0.5f, 1};
    toon_.shader = "Toon";
    toon_.SetColor("_Color", {0.8f, 0.15f, 0.15f, 1});
    toon_.SetColor("_HColor", {1.0f, 0.85f, 0.3f, 1});
    toon_.SetColor("_SColor", {0.2f, 0.1f, 0.45f, 1});
  }
  void TearDown() override {
    scene_.Unload();
    renderer_->ForgetMeshes();
  }
  static void Shape(MeshParts& out, ShapeKind kind, Vec3 size, int32_t segments,
                    Vec3 morphScale = Vec3::One()) {
    std::vector<ShapePart> parts(1);
    parts[0].shape = kind;
    parts[0].size = size;
    parts[0].segments = segments;
    parts[0].morphScale = morphScale;
    out.Set(parts);
  }
  template <class R = MeshRenderer>
  R& Make(Vec3 at, const MeshParts& mesh, Material* m) {
    SceneObject& o = scene_.CreateObject("R");
    o.GetNode().SetPosition(at);
    scene_.HoldMoments();
    auto& r = scene_.AddBehaviour<R>(o);
    r.materials.assign(1, m);
    scene_.ReleaseMoments(&o);
    r.SetMesh(mesh.mesh.get());
    return r;
  }
  void Draw() { SceneRendering::Draw(scene_, settings_); }
  // Pixels within `tol` of a colour, and where they are on average.
  struct Found {
    int count = 0;
    float x = 0, y = 0;
  };
  Found Near(Rgb colour, float tol) const {
    Found f;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (At(x, y).Distance(colour) <= tol) {
          ++f.count;
          f.x += x;
          f.y += y;
        }
    if (f.count) {
      f.x /= f.count;
      f.y /= f.count;
    }
    return f;
  }

  ToonTints tints_;  // outlives the scene, whose renderers hold entries
  Services services_;
  FrameClock clock_;
  Scene scene_{"Objects", &services_};
  RenderSettings settings_;
  Material toon_;
};

// The light comes from above, the right and behind the camera: the highlight sits upper right,
// the shadow lower left, the main colour between.
TEST_F(ObjectRendering, ToonSphereShowsMainHighlightAndShadowWhereTheLightFalls) {
  MeshParts ball;
  Shape(ball, ShapeKind::kSphere, {2, 2, 2}, 48);
  Make({0, -1, 4}, ball, &toon_);
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1) << "no sky without a skybox";
  const Found main = Near(FromColor(toon_.GetColor("_Color")), 12);
  const Found high = Near(FromColor(toon_.GetColor("_HColor")), 12);
  const Found shadow = Near(FromColor(toon_.GetColor("_SColor")), 12);
  EXPECT_GT(main.count, 2000);
  EXPECT_GT(high.count, 2000);
  EXPECT_GT(shadow.count, 2000);
  EXPECT_GT(high.x, main.x);
  EXPECT_LT(high.y, main.y);
  EXPECT_LT(shadow.x, main.x);
  EXPECT_GT(shadow.y, main.y);
  // The sphere is round and in the middle: the clear colour around it.
  EXPECT_LT(At(5, 5).Distance({0, 0, 0}), 1);
  EXPECT_NEAR(main.x, kWidth / 2, 80);

  // Vertex colours and a dim ambient darken it.
  settings_.ambientColor = {0.1f, 0.1f, 0.1f, 1};
  Draw();
  EXPECT_EQ(Near(FromColor(toon_.GetColor("_HColor")), 12).count, 0);
  EXPECT_LT(At(static_cast<int>(high.x), static_cast<int>(high.y)).r,
            FromColor(toon_.GetColor("_HColor")).r - 30);
}

// A blend shape twice as wide in full: the drawn silhouette widens with the weight.
TEST_F(ObjectRendering, ABlendShapeWeightChangesTheSilhouette) {
  MeshParts pillar;
  Shape(pillar, ShapeKind::kCylinder, {1, 2, 1}, 24, {2.5f, 1, 1});
  auto& r = Make<SkinnedMeshRenderer>({0, -1, 6}, pillar, &toon_);
  auto widthAtMiddle = [&] {
    int n = 0;
    for (int x = 0; x < kWidth; ++x)
      n += At(x, kHeight / 2).Distance({0, 0, 0}) > 10;
    return n;
  };
  Draw();
  const int base = widthAtMiddle();
  ASSERT_TRUE(r.SetBlendShapeWeight(0, 100));
  Draw();
  const int full = widthAtMiddle();
  ASSERT_TRUE(r.SetBlendShapeWeight(0, 40));
  Draw();
  const int part = widthAtMiddle();
  EXPECT_GT(base, 30);
  EXPECT_NEAR(static_cast<float>(full) / base, 2.5f, 0.3f);
  EXPECT_GT(part, base + 10);
  EXPECT_LT(part, full - 10);
  ASSERT_TRUE(r.SetBlendShapeWeight(0, 0));
  Draw();
  EXPECT_NEAR(widthAtMiddle(), base, 2) << "back to the base shape";
}

// Two of the same one-shape mesh at different weights: one call, each its own silhouette.
TEST_F(ObjectRendering, BlendShapeWeightsTravelPerInstanceInOneCall) {
  MeshParts pillar;
  Shape(pillar, ShapeKind::kCylinder, {0.6f, 2, 0.6f}, 24, {2.5f, 1, 1});
  auto& thin = Make<SkinnedMeshRenderer>({-1.5f, -1, 8}, pillar, &toon_);
  auto& wide = Make<SkinnedMeshRenderer>({1.5f, -1, 8}, pillar, &toon_);
  ASSERT_TRUE(thin.SetBlendShapeWeight(0, 0));
  ASSERT_TRUE(wide.SetBlendShapeWeight(0, 100));
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1);
  int left = 0, right = 0;
  for (int x = 0; x < kWidth; ++x)
    if (At(x, kHeight / 2).Distance({0, 0, 0}) > 10) ++(x < kWidth / 2 ? left : right);
  EXPECT_GT(left, 20);
  EXPECT_NEAR(static_cast<float>(right) / left, 2.5f, 0.3f);
}

// A grid of the same box with the same material is one instanced call, every copy in its place.
TEST_F(ObjectRendering, IdenticalItemsAreOneInstancedCall) {
  MeshParts box;
  Shape(box, ShapeKind::kBox, {0.5f, 0.5f, 0.5f}, 8);
  toon_.SetColor("_HColor", toon_.GetColor("_Color"));
  toon_.SetColor("_SColor", toon_.GetColor("_Color"));
  std::vector<MeshRenderer*> boxes;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 4; ++col)
      boxes.push_back(&Make({-1.5f + col, -2.5f + row * 1.2f, 8}, box, &toon_));
  Draw();
  EXPECT_EQ(renderer_->LastStats().items, 20);
  EXPECT_EQ(renderer_->LastStats().batches, 1);
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1);
  EXPECT_EQ(renderer_->LastStats().triangles, 20 * static_cast<int64_t>(box.mesh->TriangleCount()));
  // Every copy drawn where it stands: one patch of the colour per box.
  const Rgb red = FromColor(toon_.MainColor());
  const Found all = Near(red, 12);
  EXPECT_GT(all.count, 20 * 300);
  const Found before = all;
  boxes[7]->OwnMaterial(0)->SetMainColor({0.1f, 0.8f, 0.1f, 1});
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 2) << "an own copy is drawn apart";
  EXPECT_EQ(renderer_->LastStats().batches, 1);
  const Found green = Near({25, 204, 25}, 12);
  EXPECT_GT(green.count, 200);
  EXPECT_LT(Near(red, 12).count, before.count - green.count / 2);
}

// Props sharing a mesh and a material, each with its own colours (light own copies, as the
// world's mood makes them), are still one call, and each shows its own colours where it stands.
TEST_F(ObjectRendering, OwnToonColoursTravelPerInstanceInOneCall) {
  MeshParts box;
  Shape(box, ShapeKind::kBox, {0.8f, 0.8f, 0.8f}, 8);
  const auto flat = [](ColorRGBA c) { return ToonTint{c, c, c}; };
  toon_.SetColor("_HColor", toon_.GetColor("_Color"));
  toon_.SetColor("_SColor", toon_.GetColor("_Color"));
  const ColorRGBA green{0.1f, 0.8f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 1};
  MeshRenderer& plain = Make({-2, -0.4f, 8}, box, &toon_);
  MeshRenderer& left = Make({0, -0.4f, 8}, box, &toon_);
  MeshRenderer& right = Make({2, -0.4f, 8}, box, &toon_);
  left.SetOwnToonColors(0, flat(green));
  right.SetOwnToonColors(0, flat(blue));
  ASSERT_EQ(left.DrawnMaterial(0), &toon_) << "light copies";
  Draw();
  EXPECT_EQ(renderer_->LastStats().items, 3);
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1) << "one call whatever the colours";
  // Each box's own colour, and only there: the plain one keeps the material's.
  const Found r = Near(FromColor(toon_.MainColor()), 14), g = Near(FromColor(green), 14),
              b = Near(FromColor(blue), 14);
  ASSERT_GT(r.count, 300);
  ASSERT_GT(g.count, 300);
  ASSERT_GT(b.count, 300);
  EXPECT_LT(r.x, g.x - 40);
  EXPECT_LT(g.x, b.x - 40);
  EXPECT_NEAR(g.x, kWidth / 2, 20);
  // A colour changed between frames shows in the next, still in one call; the old one is gone.
  right.SetOwnToonColors(0, flat(green));
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1);
  EXPECT_EQ(Near(FromColor(blue), 14).count, 0);
  EXPECT_GT(Near(FromColor(green), 14).count, g.count * 3 / 2);
  EXPECT_EQ(plain.OwnTint(0), nullptr);
}

// The cloud deck is drawn smaller and laid over the background where nothing stands in front:
// with no sky, by a call of its own.
TEST_F(ObjectRendering, TheCloudDeckShowsOnlyWhereNothingStandsInFront) {
  Material clouds;
  clouds.shader = "Clouds";
  clouds.SetFloat("_Transparent", 1);
  clouds.SetFloat("_Coverage", 1);
  clouds.SetFloat("_Scale", 0.5f);
  clouds.SetColor("_Color", {1, 1, 1, 1});
  clouds.SetColor("_ShadowColor", {1, 1, 1, 1});
  MeshParts deck, box;
  Shape(deck, ShapeKind::kPlane, {60, 1, 60}, 3);
  Shape(box, ShapeKind::kBox, {1.5f, 1.5f, 0.2f}, 8);
  Make({0, 2, 10}, deck, &clouds);
  toon_.SetColor("_HColor", toon_.GetColor("_Color"));
  toon_.SetColor("_SColor", toon_.GetColor("_Color"));
  Make({0, 1.2f, 5}, box, &toon_);
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 3) << "the box, the layer, laying the deck";
  // Above the horizon the deck lightens the black background; below it nothing changes; the box
  // in front keeps its own colour.
  const Rgb sky = Mean(10, 10, 110, 110), ground = Mean(10, kHeight - 110, 110, kHeight - 10);
  EXPECT_GT(sky.r + sky.g + sky.b, 3 * 60);
  EXPECT_LT(ground.Distance({0, 0, 0}), 1);
  const Found red = Near(FromColor(toon_.MainColor()), 12);
  EXPECT_GT(red.count, 2000);
  EXPECT_LT(red.y, kHeight / 2) << "the box stands in front of the deck";
}

// Additive particles brighten where they are; stretched ones reach further along their flight.
TEST_F(ObjectRendering, ParticlesAreCameraFacingQuadsStretchedAlongTheirVelocity) {
  Material spark;
  spark.shader = "Particle";
  spark.SetFloat("_Additive", 1);
  SceneObject& o = scene_.CreateObject("Sparks");
  o.GetNode().SetPosition({0, 0, 6});
  scene_.HoldMoments();
  auto& e = scene_.AddBehaviour<ParticleEmitter>(o);
  e.burst = 1;
  e.maxParticles = 4;
  e.shape = EmitterShape::kBox;
  e.boxSize = {0, 0, 0};
  e.speedMin = e.speedMax = 12;
  e.sizeMin = e.sizeMax = 0.4f;
  e.lifetimeMin = e.lifetimeMax = 10;
  e.colors = {{0.9f, 0.6f, 0.2f, 1}};
  e.endColor = {0.9f, 0.6f, 0.2f, 1};
  e.material = &spark;
  scene_.ReleaseMoments(&o);
  scene_.RunFirstActives();
  scene_.RunFrameStep();
  ASSERT_EQ(e.Particles().size(), 1u);
  auto lit = [&] {
    Found f;
    int top = kHeight, bottom = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (At(x, y).r > 40) {
          ++f.count;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    f.y = static_cast<float>(bottom - top);
    return f;
  };
  Draw();
  EXPECT_EQ(renderer_->LastStats().items, 1);
  EXPECT_EQ(renderer_->LastStats().triangles, 2);
  const Found round = lit();
  EXPECT_GT(round.count, 300);
  e.stretch = true;
  Draw();
  const Found streak = lit();
  EXPECT_GT(streak.y, round.y * 1.5f) << "long along the upward flight";
}

// Blended emitters drawn in shared calls make the very picture a call each makes: overlapping
// emitters of two materials, some streaking, with a pane among them; and every particle is drawn.
TEST_F(ObjectRendering, EmittersInSharedCallsDrawThePictureACallEachDraws) {
  Material soft, mist, glass;
  soft.shader = mist.shader = "Particle";
  soft.SetFloat("_Additive", 0);
  mist.SetFloat("_Additive", 0);
  mist.SetColor("_Color", {0.6f, 0.9f, 1.0f, 1});
  glass.shader = "Toon";
  glass.SetFloat("_Transparent", 1);
  glass.SetColor("_Color", {0.2f, 0.4f, 0.9f, 0.5f});
  MeshParts pane;
  Shape(pane, ShapeKind::kBox, {1.2f, 1.2f, 0.1f}, 1);
  Make({0.4f, 0.2f, 9.5f}, pane, &glass);
  std::vector<ParticleEmitter*> made;
  for (int i = 0; i < 12; ++i) {
    SceneObject& o = scene_.CreateObject("Puff");
    o.GetNode().SetPosition({static_cast<float>(i % 4) - 1.5f, static_cast<float>(i / 4) - 1.0f,
                             8.0f + static_cast<float>((i * 5) % 7) * 0.6f});
    scene_.HoldMoments();
    auto& e = scene_.AddBehaviour<ParticleEmitter>(o);
    e.burst = 20 + i;
    e.maxParticles = 40;
    e.shape = EmitterShape::kSphere;
    e.radius = 0.3f;
    e.speedMin = 0.5f;
    e.speedMax = 6;
    e.sizeMin = 0.2f;
    e.sizeMax = 0.5f;
    e.lifetimeMin = e.lifetimeMax = 10;
    e.colors = {{0.9f, 0.5f, 0.2f, 0.7f}, {0.3f, 0.8f, 0.4f, 0.9f}, {0.4f, 0.5f, 1.0f, 0.6f}};
    e.endColor = {1, 1, 1, 0.2f};
    e.stretch = i % 5 == 4;
    e.material = i % 3 == 2 ? &mist : &soft;
    e.seed = 11 + i;
    scene_.ReleaseMoments(&o);
    made.push_back(&e);
  }
  scene_.RunFirstActives();
  for (int frame = 0; frame < 12; ++frame)
    scene_.RunFrameStep();
  int64_t particles = 0;
  for (const ParticleEmitter* e : made)
    particles += static_cast<int64_t>(e->Particles().size());
  ASSERT_GT(particles, 12 * 20);

  Draw();
  const std::vector<uint8_t> grouped = pixels_;
  const FrameStats inShared = renderer_->LastStats();
  list_.SetGroupTransparent(false);
  Draw();
  list_.SetGroupTransparent(true);
  const FrameStats each = renderer_->LastStats();
  EXPECT_EQ(each.particleCalls, 12);
  EXPECT_LT(inShared.particleCalls, each.particleCalls);
  EXPECT_EQ(inShared.triangles, each.triangles);
  EXPECT_EQ(inShared.triangles, 2 * particles + 12) << "every particle, and the pane";
  size_t differ = 0, lit = 0;
  for (size_t i = 0; i < grouped.size(); ++i)
    differ += grouped[i] != pixels_[i];
  for (size_t i = 0; i + 4 <= grouped.size(); i += 4)
    lit += std::max({grouped[i], grouped[i + 1], grouped[i + 2]}) > 60;
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(lit, size_t{kWidth * kHeight / 50}) << "the emitters are on screen";
}

TEST(SceneRendererShaders, AMissingOrBrokenShaderIsReportedWithItsFile) {
  sdl::Window window;
  std::string error;
  ASSERT_TRUE(window.Open({.width = 32, .height = 32, .offscreen = true}, error)) << error;
  testsupport::TempDir dir("render-gl-shaders");
  std::filesystem::copy(std::filesystem::path(RUNNER_CONTENT_DIR) / "shaders",
                        dir.Path() / "shaders");
  {
    SceneRenderer r;
    ASSERT_TRUE(r.Init(dir.Path(), error)) << error;
  }
  std::filesystem::remove(dir.Path() / "shaders" / "water.frag");
  {
    SceneRenderer r;
    EXPECT_FALSE(r.Init(dir.Path(), error));
    EXPECT_NE(error.find("water.frag"), std::string::npos) << error;
  }
  testsupport::WriteFile(dir.Path() / "shaders" / "water.frag",
                         "#version 330 core\nout vec4 c;\nvoid main() { c = nothing; }\n");
  {
    SceneRenderer r;
    EXPECT_FALSE(r.Init(dir.Path(), error));
    EXPECT_NE(error.find("water.frag"), std::string::npos) << error;
    EXPECT_NE(error.find("nothing"), std::string::npos) << "the compiler's log: " << error;
  }
  std::filesystem::remove(dir.Path() / "shaders" / "frame.glsl");
  {
    SceneRenderer r;
    EXPECT_FALSE(r.Init(dir.Path(), error));
    EXPECT_NE(error.find("frame.glsl"), std::string::npos) << error;
  }
}

// Meshes drawn by behaviours: an instanced draw of many placements is a single GL call showing
// every copy where its placement puts it.
TEST_F(ObjectRendering, AnInstancedMeshDrawIsOneCallShowingEveryPlacement) {
  Graphics graphics;
  services_.Provide<Graphics>(&graphics);
  MeshParts box;
  Shape(box, ShapeKind::kBox, {0.3f, 0.3f, 0.3f}, 8);
  Material flat;
  flat.shader = "Unlit";
  flat.SetMainColor({0.9f, 0.1f, 0.1f, 1});
  std::vector<Mat4> placements;
  for (int i = 0; i < 7; ++i)
    placements.push_back(Mat4::TRS({-1.8f + 0.6f * i, 0, 10}, Quat::Identity(), Vec3::One()));
  graphics.DrawMeshInstanced(*box.mesh, 0, &flat, placements.data(), placements.size());
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 1);
  EXPECT_EQ(renderer_->LastStats().items, 1);
  EXPECT_EQ(renderer_->LastStats().triangles, 7 * static_cast<int64_t>(box.mesh->TriangleCount()));
  // Seven separate patches along one row: red on each box's centre, dark between them.
  const float tanV = std::tan(Camera::Main(scene_)->fieldOfView * 0.5f * kDeg2Rad);
  auto screen = [&](Vec3 p) {  // the camera sits at the origin looking down +z
    const float aspect = float(kWidth) / kHeight;
    return std::pair<int, int>(int((0.5f + 0.5f * p.x / (p.z * tanV * aspect)) * kWidth),
                               int((0.5f - 0.5f * p.y / (p.z * tanV)) * kHeight));
  };
  for (int i = 0; i < 7; ++i) {
    const Vec3 centre = placements[static_cast<size_t>(i)].MultiplyPoint3x4({0, 0.15f, 0});
    const auto [sx, sy] = screen(centre);
    const auto [gx, gy] = screen(centre + Vec3{0.3f, 0, 0});
    ASSERT_TRUE(gx > 0 && gx < kWidth && sy > 0 && sy < kHeight);
    EXPECT_LT(At(sx, sy).Distance({230, 25, 25}), 12) << "box " << i;
    EXPECT_GT(At(gx, gy).Distance({230, 25, 25}), 100) << "gap " << i;
  }
  // None: nothing drawn, no call made.
  graphics.Clear();
  graphics.DrawMeshInstanced(*box.mesh, 0, &flat, placements.data(), 0);
  Draw();
  EXPECT_EQ(renderer_->LastStats().drawCalls, 0);
  services_.Provide<Graphics>(nullptr);
}

// The wind: a trunk material's vertices move with the wind's power, a plain material's stay; the
// debug keyword paints the wind's strength instead of the surface.
TEST_F(ObjectRendering, TheWindSwaysTrunksOnlyAndItsDebugViewShowsIt) {
  MeshParts pole;
  Shape(pole, ShapeKind::kBox, {0.3f, 5, 0.3f}, 8);
  Material trunk = toon_, plain = toon_;
  trunk.SetFloat("_Wind", 1);
  for (Material* m : {&trunk, &plain}) {
    m->SetColor("_HColor", m->GetColor("_Color"));
    m->SetColor("_SColor", m->GetColor("_Color"));
  }
  Make({-1.5f, -2.5f, 9}, pole, &trunk);
  Make({1.5f, -2.5f, 9}, pole, &plain);
  auto frame = [&](float power) {
    globals_.SetFloat("WindPower", power);
    globals_.SetFloat("WindSpeed", 1);
    SceneRendering::Draw(scene_, settings_, 0.7);
    return pixels_;
  };
  // Pixels that differ between two frames, left and right of the screen's middle.
  auto changed = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool left) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = left ? 0 : kWidth / 2; x < (left ? kWidth / 2 : kWidth); ++x) {
        const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        if (std::abs(int(a[i]) - int(b[i])) > 8 || std::abs(int(a[i + 1]) - int(b[i + 1])) > 8) ++n;
      }
    return n;
  };
  const std::vector<uint8_t> calm = frame(0), windy = frame(5);
  EXPECT_GT(changed(calm, windy, true), 300) << "the trunk leans";
  EXPECT_EQ(changed(calm, windy, false), 0) << "the plain pole stands";

  globals_.EnableKeyword("_WINDDEBUGVIEW_ON");
  const std::vector<uint8_t> debug = frame(5);
  globals_.DisableKeyword("_WINDDEBUGVIEW_ON");
  EXPECT_GT(changed(windy, debug, false), 1000) << "the debug view recolours every surface";
  EXPECT_EQ(changed(windy, frame(5), false), 0) << "and is gone with the keyword";
  globals_.Clear();
}

}  // namespace
}  // namespace platform::gl
