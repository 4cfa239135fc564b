// The scene effects in a host of their own: the cloud layers' placements and draws, the wind
// globals, the spinning prop and the sprite's size in the log.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/effects/clouds_volume.h"
#include "game/effects/contact_shadow.h"
#include "game/effects/environment_manager.h"
#include "game/effects/rot_object.h"
#include "game/register.h"
#include "platform/core/node.h"
#include "platform/frame/host.h"
#include "platform/io/json_util.h"
#include "platform/render/draw_list.h"
#include "platform/scene/type_registry.h"
#include "support/alloc_count.h"
#include "support/temp_dir.h"

namespace {

using platform::Json;
using platform::Mat4;
using platform::Vec3;

class Effects : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("content/build.json", R"({"scenes": ["scenes/Test.json"]})");
    dir_.Write("content/materials/Cloud.json",
               R"({"shader": "Clouds", "colors": {"_Color": "#ffffffc0"},
                   "floats": {"_Transparent": 1}})");
  }

  // Starts a host on a scene of these root objects; the error names what was refused.
  bool Start(const std::vector<Json>& objects, std::string* refusal = nullptr) {
    dir_.Write("content/scenes/Test.json", Json{{"objects", objects}}.dump());
    platform::HostConfig config;
    config.contentDir = dir_ / "content";
    config.settingsFile = dir_ / "settings.json";
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetLog().SetDebugOut([this](const std::string& line) { log_.push_back(line); });
    host_->GetLog().SetWarningOut({});
    std::string error;
    const bool ok = host_->Start(error);
    if (refusal) *refusal = error;
    return ok;
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i)
      host_->RunFrame(dt);
  }
  template <class T>
  T& Get(const std::string& path) {
    platform::SceneObject* o = host_->ActiveScene().FindObject(path);
    if (!o || !o->GetBehaviour<T>()) throw std::runtime_error("no such behaviour on " + path);
    return *o->GetBehaviour<T>();
  }
  static Json Clouds(int samples, float size, Vec3 at = {3, 40, -7}, Vec3 euler = {},
                     Vec3 scale = {1, 1, 1}) {
    return {{"name", "Clouds"},
            {"position", {at.x, at.y, at.z}},
            {"euler", {euler.x, euler.y, euler.z}},
            {"scale", {scale.x, scale.y, scale.z}},
            {"behaviours",
             {{{"type", "CloudsVolume"},
               {"fields",
                {{"volumeSamples", samples},
                 {"volumeSize", size},
                 {"quadMesh", {{{"shape", "plane"}, {"size", {100, 1, 100}}, {"segments", 3}}}},
                 {"cloudsMaterial", "materials/Cloud.json"}}}}}}};
  }
  const platform::Graphics& Drawn() { return host_->GetGraphics(); }

  testsupport::TempDir dir_{"effects-test"};
  std::unique_ptr<platform::Host> host_;
  std::vector<std::string> log_;
};

Vec3 Translation(const Mat4& m) {
  return {m.m[12], m.m[13], m.m[14]};
}

::testing::AssertionResult SameMatrix(const Mat4& a, const Mat4& b, float tol = 1e-4f) {
  for (int i = 0; i < 16; ++i)
    if (std::fabs(a.m[i] - b.m[i]) > tol)
      return ::testing::AssertionFailure() << "entry " << i << ": " << a.m[i] << " vs " << b.m[i];
  return ::testing::AssertionSuccess();
}

// The stack's spacing and its top and lowest layers, and every layer drawn once on its own and
// once more in the one instanced draw, in order, top first.
TEST_F(Effects, CloudLayersStackEvenlyAroundTheVolumeAndDrawTwice) {
  struct Case {
    int samples;
    float size, offset, top, lowest;  // heights relative to the volume's position
  };
  const Case cases[] = {
      {50, 500, 5, 125, -120},  // the defaults
      {1, 500, 250, 125, 125},  // one layer: a quarter of the size above, not at the position
      {4, 8, 1, 2, -1},
      {3, 0, 0, 0, 0},  // no size: all at the position
  };
  const Vec3 p{3, 40, -7};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " layers of " + std::to_string(c.size));
    ASSERT_TRUE(Start({Clouds(c.samples, c.size, p)}));
    Frames(1);
    const auto& clouds = Get<game::CloudsVolume>("Clouds");
    EXPECT_FLOAT_EQ(clouds.VolumeOffset(), c.offset);
    const auto& m = clouds.Matrices();
    ASSERT_EQ(m.size(), static_cast<size_t>(c.samples));
    EXPECT_EQ(Translation(m.front()), (p + Vec3{0, c.top, 0}));
    EXPECT_EQ(Translation(m.back()), (p + Vec3{0, c.lowest, 0}));
    for (size_t i = 0; i < m.size(); ++i)
      EXPECT_NEAR(Translation(m[i]).y, p.y + c.top - c.offset * static_cast<float>(i), 1e-4f);
    EXPECT_TRUE(SameMatrix(clouds.Matrix(), m.back())) << "the last computed: the lowest";

    const auto& draws = Drawn().Draws();
    ASSERT_EQ(draws.size(), m.size() + 1);
    for (size_t i = 0; i < m.size(); ++i) {
      EXPECT_FALSE(draws[i].instanced);
      EXPECT_EQ(draws[i].count, 1u);
      EXPECT_EQ(draws[i].mesh, clouds.QuadMesh());
      EXPECT_EQ(draws[i].material, clouds.cloudsMaterial);
      EXPECT_TRUE(SameMatrix(Drawn().MatricesOf(draws[i])[0], m[i])) << "layer " << i;
    }
    const platform::MeshDraw& all = draws.back();
    EXPECT_TRUE(all.instanced);
    EXPECT_EQ(all.subMesh, 0u);
    ASSERT_EQ(all.count, m.size());
    for (size_t i = 0; i < m.size(); ++i)
      EXPECT_TRUE(SameMatrix(Drawn().MatricesOf(all)[i], m[i])) << "instance " << i;
    // The material learns the volume's height and size.
    EXPECT_FLOAT_EQ(clouds.cloudsMaterial->GetFloat("_cloudsPosition"), p.y);
    EXPECT_FLOAT_EQ(clouds.cloudsMaterial->GetFloat("_cloudsHeight"), c.size);
  }
}

// No layers: no single draw, the instanced draw still made with none, and the last computed
// placement kept from the frame before.
TEST_F(Effects, NoLayersDrawOneEmptyInstancedDrawAndKeepTheLastPlacement) {
  ASSERT_TRUE(Start({Clouds(2, 10)}));
  Frames(1);
  auto& clouds = Get<game::CloudsVolume>("Clouds");
  const Mat4 before = clouds.Matrix();
  EXPECT_NEAR(Translation(before).y, 40, 1e-4f) << "the lower of two layers 2.5 apart";
  clouds.volumeSamples = 0;
  clouds.GetNode().SetPosition({0, 90, 0});
  Frames(1);
  ASSERT_EQ(Drawn().Draws().size(), 1u);
  EXPECT_TRUE(Drawn().Draws()[0].instanced);
  EXPECT_EQ(Drawn().Draws()[0].count, 0u);
  EXPECT_TRUE(clouds.Matrices().empty());
  EXPECT_TRUE(SameMatrix(clouds.Matrix(), before, 0));
  EXPECT_EQ(clouds.VolumeOffset(), 0.0f) << "no layers, no spacing (not the size over zero)";
  EXPECT_FLOAT_EQ(clouds.cloudsMaterial->GetFloat("_cloudsPosition"), 90);

  // The draw list has nothing to draw for it, with or without a camera looking.
  platform::DrawList list;
  list.Build(host_->ActiveScene(), 0.5625f);
  EXPECT_TRUE(list.Items().empty());
}

// A turned and scaled volume turns and scales every quad, but the layers still stack along the
// world's vertical; moving it moves them from the next frame on.
TEST_F(Effects, ATurnedVolumeTurnsItsQuadsButStacksThemUpright) {
  const Vec3 euler{0, 30, 90}, scale{2, 1, 3};
  ASSERT_TRUE(Start({Clouds(5, 20, {1, 10, 2}, euler, scale)}));
  Frames(1);
  auto& clouds = Get<game::CloudsVolume>("Clouds");
  const platform::Quat rotation = clouds.GetNode().Rotation();
  for (size_t i = 0; i < 5; ++i) {
    const Vec3 at{1, 10 + 5 - 2.0f * static_cast<float>(i), 2};
    EXPECT_TRUE(SameMatrix(clouds.Matrices()[i], Mat4::TRS(at, rotation, scale))) << i;
  }
  // The quad's own up points sideways, yet the next layer is straight below.
  const Vec3 quadUp = clouds.Matrices()[0].MultiplyVector(Vec3::Up());
  EXPECT_NEAR(quadUp.y, 0, 1e-5f);
  EXPECT_NEAR(quadUp.Length(), 1, 1e-5f);
  clouds.GetNode().SetPosition({-4, 0, 6});
  Frames(1);
  EXPECT_EQ(Translation(clouds.Matrices()[0]), (Vec3{-4, 5, 6}));
}

// The draw list takes the frame's drawn meshes in: a single draw per visible layer and one item
// carrying every placement for the instanced draw, a batch of its own. The layers, neighbours
// back to front with one mesh and material, batch into one call.
TEST_F(Effects, TheDrawListTakesTheLayersInWithTheInstancedDrawAsOneItem) {
  const Json camera = {{"name", "Camera"},
                       {"position", {0, 0, -60}},
                       {"behaviours", {{{"type", "Camera"}, {"fields", {{"main", true}}}}}}};
  ASSERT_TRUE(Start({camera, Clouds(6, 12, {0, 0, 0})}));
  Frames(1);
  platform::DrawList list;
  list.Build(host_->ActiveScene(), 0.5625f);
  int singles = 0, instanced = 0;
  for (const platform::DrawItem& it : list.Items()) {
    if (it.instances) {
      ++instanced;
      EXPECT_EQ(it.instanceCount, 6u);
    } else {
      ++singles;
    }
    EXPECT_TRUE(it.transparent);
  }
  EXPECT_EQ(singles, 6);
  EXPECT_EQ(instanced, 1);
  EXPECT_EQ(list.Stats().drawCalls, 2);
  EXPECT_EQ(list.Stats().batches, 1);
  // Only this frame's: the next frame's draws replace them.
  Get<game::CloudsVolume>("Clouds").volumeSamples = 2;
  Frames(1);
  EXPECT_EQ(Drawn().Draws().size(), 3u);
}

TEST_F(Effects, BrokenCloudVolumesAreRefusedNamingTheField) {
  struct Case {
    const char* field;
    Json value;
    const char* says;
  };
  const Case cases[] = {
      {"volumeSamples", -1, "volumeSamples"},
      {"volumeSamples", 5000, "volumeSamples"},
      {"quadMesh", Json::array(), "quadMesh"},
      {"cloudsMaterial", nullptr, "cloudsMaterial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Json clouds = Clouds(5, 10);
    clouds["behaviours"][0]["fields"][c.field] = c.value;
    std::string error;
    EXPECT_FALSE(Start({clouds}, &error));
    EXPECT_NE(error.find("Test.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST_F(Effects, TheCloudsDrawWithoutAllocatingOnceWarm) {
  ASSERT_TRUE(Start({Clouds(50, 500)}));
  Frames(3);
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    Frames(30);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
  EXPECT_EQ(Drawn().Draws().size(), 51u);
}

const std::vector<std::string> kWindGlobals = {
    "WindPower",  "WindSpeed",  "WindBurstsPower", "WindBurstsSpeed", "WindBurstsScale",
    "MicroPower", "MicroSpeed", "MicroFrequency",  "GrassRenderDist"};

// Every setting published under its name, in order, every frame (a change shows on the next
// one), and the debug keyword following showWind both ways.
TEST_F(Effects, TheWindSettingsArePublishedInOrderEveryFrame) {
  const Json fields = {{"baseWindPower", 1.5}, {"baseWindSpeed", 2},  {"burstsPower", 3},
                       {"burstsSpeed", 4},     {"burstsScale", 5},    {"microPower", 0.25},
                       {"microSpeed", 7},      {"microFrequency", 8}, {"renderDistance", 9},
                       {"showWind", true}};
  ASSERT_TRUE(Start(
      {{{"name", "Env"}, {"behaviours", {{{"type", "EnvironmentManager"}, {"fields", fields}}}}}}));
  const platform::ShaderGlobals& globals = host_->GetShaderGlobals();
  EXPECT_EQ(globals.FloatCount(), 0u);
  Frames(1);
  ASSERT_EQ(globals.FloatCount(), kWindGlobals.size());
  const float values[] = {1.5f, 2, 3, 4, 5, 0.25f, 7, 8, 9};
  for (size_t i = 0; i < kWindGlobals.size(); ++i) {
    EXPECT_EQ(platform::PropertyName(globals.FloatIdAt(i)), kWindGlobals[i]) << "published " << i;
    EXPECT_EQ(globals.GetFloat(kWindGlobals[i]), values[i]) << kWindGlobals[i];
  }
  EXPECT_TRUE(globals.IsKeywordEnabled("_WINDDEBUGVIEW_ON"));

  auto& env = Get<game::EnvironmentManager>("Env");
  env.microFrequency = 0.5f;
  env.showWind = false;
  Frames(1);
  EXPECT_EQ(globals.GetFloat("MicroFrequency"), 0.5f);
  EXPECT_FALSE(globals.IsKeywordEnabled("_WINDDEBUGVIEW_ON"));
  EXPECT_EQ(globals.UniformValue(platform::PropertyToId("_WINDDEBUGVIEW_ON")), 0);
  env.showWind = true;
  Frames(1);
  EXPECT_EQ(globals.UniformValue(platform::PropertyToId("_WINDDEBUGVIEW_ON")), 1);
}

// The ranged wind settings refuse a scene's value beyond either end, naming the setting.
TEST_F(Effects, AWindSettingBeyondItsRangeIsRefused) {
  const std::pair<const char*, double> cases[] = {{"baseWindPower", 5.5}, {"baseWindPower", -1},
                                                  {"burstsPower", 11},    {"burstsPower", -0.5},
                                                  {"microPower", 1.5},    {"microPower", -0.1}};
  for (const auto& [field, value] : cases) {
    SCOPED_TRACE(std::string(field) + " " + std::to_string(value));
    std::string error;
    EXPECT_FALSE(
        Start({{{"name", "Env"},
                {"behaviours", {{{"type", "EnvironmentManager"}, {"fields", {{field, value}}}}}}}},
              &error));
    EXPECT_NE(error.find(field), std::string::npos) << error;
  }
}

// (0, 90, 0) degrees a second is a quarter turn about the object's own vertical in one second,
// at any frame rate; nothing spins with (0, 0, 0).
TEST_F(Effects, ARotObjectTurnsAtItsRateWhateverTheFrameRate) {
  const Vec3 tilt{20, 0, 0};
  for (int fps : {60, 24}) {
    SCOPED_TRACE(std::to_string(fps) + " frames a second");
    auto spinner = [&](const char* name, Vec3 rot) {
      return Json{
          {"name", name},
          {"euler", {tilt.x, tilt.y, tilt.z}},
          {"behaviours", {{{"type", "RotObject"}, {"fields", {{"rot", {rot.x, rot.y, rot.z}}}}}}}};
    };
    ASSERT_TRUE(Start({spinner("Spin", {0, 90, 0}), spinner("Still", {0, 0, 0})}));
    platform::Node& spin = Get<game::RotObject>("Spin").GetNode();
    platform::Node& still = Get<game::RotObject>("Still").GetNode();
    const platform::Quat start = spin.LocalRotation();
    const platform::Quat stillStart = still.LocalRotation();
    Frames(fps, 1.0 / fps);
    // A quarter turn about its own (tilted) y: the start turned by 90 degrees in local axes.
    const platform::Quat want = start * platform::Quat::Euler({0, 90, 0});
    const platform::Quat got = spin.LocalRotation();
    EXPECT_NEAR(std::fabs(platform::Dot(got, want)), 1.0f, 1e-5f);
    // Its own up stays put; its forward turned to where its right was.
    EXPECT_LT(platform::Distance(spin.Up(), start * Vec3::Up()), 1e-3f);
    EXPECT_LT(platform::Distance(spin.Forward(), start * Vec3::Right()), 1e-3f);
    const platform::Quat s = still.LocalRotation();
    EXPECT_TRUE(s.x == stillStart.x && s.y == stillStart.y && s.z == stillStart.z &&
                s.w == stillStart.w);
  }
}

// The blob stays on the ground straight under its carrier, whatever height the carrier is at
// (a tilted ground's "up" included), and shrinks as the highest active body rises: by a
// quarter at a quarter of fadeHeight, to nothing at it and above; a body switched off counts for
// nothing. Once warm it allocates nothing.
TEST_F(Effects, AContactShadowLiesOnTheGroundUnderItsCarrierAndShrinksAsItsBodyRises) {
  const Json shadow = {{"name", "Shadow"},
                       {"scale", {2, 1, 1}},
                       {"behaviours",
                        {{{"type", "ContactShadow"},
                          {"fields",
                           {{"ground", "Road"},
                            {"bodies", {"Road/Carrier/Body", "Road/Carrier/Other"}},
                            {"lift", 0.05},
                            {"fadeHeight", 1}}}}}}};
  const Json carrier = {{"name", "Carrier"},
                        {"position", {1, 0, 3}},
                        {"children",
                         {shadow,
                          {{"name", "Body"}, {"position", {0, 0.7, 0}}},
                          {{"name", "Other"}, {"position", {0, 0.7, 0}}, {"active", false}}}}};
  ASSERT_TRUE(Start({{{"name", "Road"},
                      {"position", {0, 2, 0}},
                      {"euler", {0, 0, 10}},
                      {"children", {carrier}}}}));
  auto& s = Get<game::ContactShadow>("Road/Carrier/Shadow");
  platform::Node& road = host_->ActiveScene().FindObject("Road")->GetNode();
  platform::Node& carried = host_->ActiveScene().FindObject("Road/Carrier")->GetNode();
  platform::Node& body = host_->ActiveScene().FindObject("Road/Carrier/Body")->GetNode();
  platform::Node& other = host_->ActiveScene().FindObject("Road/Carrier/Other")->GetNode();
  other.SetLocalPosition({0, 5, 0});
  struct Case {
    Vec3 carrier;
    float bodyRise;
    float scale;  // of the shadow's first scale
  };
  // The carrier's own height counts as rising too; sinking below the ground keeps the full blob.
  const Case cases[] = {{{1, 0, 3}, 0, 1}, {{1, 0.5f, 3}, 0, 0.5f}, {{-2, 0, 6}, 0.25f, 0.75f},
                        {{0, 0, 0}, 1, 0}, {{0, 0, 0}, 3, 0},       {{0, -0.6f, 1}, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bodyRise);
    carried.SetLocalPosition(c.carrier);
    body.SetLocalPosition({0, 0.7f + c.bodyRise, 0});
    Frames(1);
    const Vec3 at = road.InverseTransformPoint(s.GetNode().Position());
    EXPECT_NEAR(at.x, c.carrier.x, 1e-4f);
    EXPECT_NEAR(at.y, 0.05f, 1e-4f) << "on the ground, not at the carrier's height";
    EXPECT_NEAR(at.z, c.carrier.z, 1e-4f);
    EXPECT_NEAR(s.rise, c.carrier.y + c.bodyRise, 1e-4f);
    EXPECT_NEAR(s.GetNode().LocalScale().x, 2 * c.scale, 1e-4f);
    EXPECT_NEAR(s.GetNode().LocalScale().z, c.scale, 1e-4f);
  }
  testsupport::ResetAllocCounts();
  {
    testsupport::CountingScope counting;
    Frames(30);
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations, 0u);
}

// Without the ground it stands on, a shadow is refused, naming the field.
TEST_F(Effects, AContactShadowWithoutItsGroundIsRefused) {
  std::string error;
  EXPECT_FALSE(
      Start({{{"name", "Shadow"}, {"behaviours", {{{"type", "ContactShadow"}}}}}}, &error));
  EXPECT_NE(error.find("ground"), std::string::npos) << error;
}

// A 512 x 256 sprite: its width, then its height, once, as the number alone; switching the
// painter off and on again logs nothing more.
TEST_F(Effects, ASpritePainterLogsItsSpritesWidthThenHeightOnce) {
  std::vector<unsigned char> pixels(512 * 256 * 4, 200);
  std::filesystem::create_directories(dir_ / "content/sprites");
  ASSERT_TRUE(stbi_write_png((dir_ / "content/sprites/Wide.png").string().c_str(), 512, 256, 4,
                             pixels.data(), 512 * 4));
  const Json painter = {
      {"name", "Canvas"},
      {"behaviours",
       {{{"type", "SpriteRenderer"}, {"fields", {{"sprite", "sprites/Wide.png"}}}},
        {{"type", "SpritePainter"}, {"fields", {{"_sr", "Canvas"}}}}}}};
  ASSERT_TRUE(Start({painter}));
  Frames(2);
  EXPECT_EQ(log_, (std::vector<std::string>{"512", "256"}));
  platform::SceneObject* canvas = host_->ActiveScene().FindObject("Canvas");
  canvas->SetActive(false);
  Frames(1);
  canvas->SetActive(true);
  Frames(1);
  EXPECT_EQ(log_.size(), 2u);

  // A sprite that is not a picture, and a painter without its renderer, are refused.
  dir_.Write("content/sprites/Text.png", "not a picture");
  Json broken = painter;
  broken["behaviours"][0]["fields"]["sprite"] = "sprites/Text.png";
  std::string error;
  EXPECT_FALSE(Start({broken}, &error));
  EXPECT_NE(error.find("sprites/Text.png"), std::string::npos) << error;
  broken = painter;
  broken["behaviours"][1]["fields"]["_sr"] = nullptr;
  EXPECT_FALSE(Start({broken}, &error));
  EXPECT_NE(error.find("_sr"), std::string::npos) << error;
}

// The placeholders load, with their fields, and run without doing anything.
TEST_F(Effects, ThePlaceholderBehavioursLoadAndDoNothing) {
  ASSERT_TRUE(Start({{{"name", "Gate"},
                      {"behaviours",
                       {{{"type", "GateController"},
                         {"fields", {{"redMat", "materials/Cloud.json"}, {"blueMat", nullptr}}}},
                        {{"type", "GrassParticle"}},
                        {{"type", "TreeHollowController"}}}}}}));
  const Json before = host_->DumpState()["objects"];
  Frames(3);
  EXPECT_EQ(host_->DumpState()["objects"], before);
}

}  // namespace
