// The lawn's measurement and texture hand-over in a host of their own: scenes of one mask each
// in a build list of three, the mask's texels set by the test, measured on the CPU device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/effects/lawn/percentage_checker.h"
#include "game/effects/lawn/rt_setter.h"
#include "game/flow/level_counter.h"
#include "game/register.h"
#include "platform/frame/host.h"
#include "platform/render/shader.h"
#include "support/alloc_count.h"
#include "support/level_content.h"

namespace {

using platform::Json;
using Wexo::Lawn::PercentageChecker;

// Builds a scene of two objects: "Lawn", whose renderer holds two materials with the checker
// pointed at the second, and "Bar", the image the checker fills. Without a texture name the field
// is left out, so the checker keeps its own default, which Start takes to be "_NoGrassTex".
Json CheckerScene(const std::string& texName) {
  Json checker = {{"_cs", "shaders/coverage.comp"},
                  {"_meshRenderer", "Lawn"},
                  {"_matIndex", 1},
                  {"_filledSlider", "Bar"}};
  if (!texName.empty()) checker["_mainTexName"] = texName;
  return {{"format", 1},
          {"objects",
           Json::array(
               {{{"name", "Lawn"},
                 {"behaviours",
                  Json::array({{{"type", "MeshRenderer"},
                                {"fields",
                                 {{"materials", Json::array({"templates/world/materials/Road.json",
                                                             "templates/lawn/Grass.json"})}}}},
                               {{"type", "PercentageChecker"}, {"fields", checker}}})}},
                {{"name", "Bar"},
                 {"behaviours",
                  Json::array({{{"type", "Image"}, {"fields", {{"fillAmount", 0}}}}})}}})}};
}

// A host whose build list is three copies of a checker scene; `install` puts the masks into the
// mask renderer's material before the first frame (when the checker is first active).
class Lawn : public ::testing::Test {
 protected:
  // Ends with the mask installed and measured once. The build list holds T0, T1 and T2 in that
  // order, so `scene` is both the number in the start scene's name and its build index, and the
  // index expected after a load can be worked out from it.
  void Start(int32_t scene, int w, int h, const std::string& texName = "") {
    const Json s = CheckerScene(texName);
    for (const char* name : {"T0", "T1", "T2"})
      content_.WriteScene(std::string("scenes/") + name + ".json", s);
    testsupport::WriteFile(content_.Root() / "test-build.json",
                           R"({"scenes": ["scenes/T0.json", "scenes/T1.json", "scenes/T2.json"]})");
    platform::HostConfig config;
    config.contentDir = content_.Root();
    config.buildList = "test-build.json";
    config.settingsFile = content_.Dir() / "settings.json";
    config.startScene = "T" + std::to_string(scene);
    host_ = std::make_unique<platform::Host>(config);
    game::RegisterBehaviours(host_->Types());
    host_->GetLog().SetDebugOut({});
    host_->GetLog().SetWarningOut([this](const std::string& w) { warnings_.push_back(w); });
    std::string error;
    ASSERT_TRUE(host_->Start(error)) << error;
    mask_ = Install(texName.empty() ? "_NoGrassTex" : texName, w, h);
    host_->RunFrame(1.0 / 60);  // first active, and a first measurement of the empty mask
    // Belongs to the active scene, so it must not be used once another scene has loaded; the tests
    // that let a load through look only at the host afterwards.
    checker_ = host_->ActiveScene().FindFirst<PercentageChecker>();
    ASSERT_NE(checker_, nullptr);
  }
  // Start calls this before `checker_` is set, so the checker is looked up in the scene here. Slot
  // 1 has to match the `_matIndex` given in CheckerScene, or the mask would land in a material
  // that is not measured.
  std::shared_ptr<platform::RenderTexture> Install(const std::string& prop, int w, int h) {
    auto t = std::make_shared<platform::RenderTexture>(
        platform::RenderTextureDesc{w, h, 0, platform::RenderTextureFormat::kRFloat, true});
    std::string error;
    EXPECT_TRUE(t->Create(error)) << error;
    platform::Material* m =
        host_->ActiveScene().FindFirst<PercentageChecker>()->_meshRenderer->SharedMaterial(1);
    m->SetRenderTexture(platform::PropertyToId(prop), t);
    return t;
  }
  float Bar() { return checker_->_filledSlider->fillAmount; }
  // The build index a measurement asked for, or -1, which no scene has, when it asked for none.
  // Tests call OnFrame directly before this, because a whole RunFrame would also carry the load
  // out.
  int32_t Requested() {
    auto r = host_->GetSceneManager().TakeRequest();
    return r ? r->index : -1;
  }

  // Declared before the host so that it is destroyed after it: the host's content and settings
  // paths point into this folder.
  testsupport::LevelContent content_{"lawn"};
  std::unique_ptr<platform::Host> host_;
  std::shared_ptr<platform::RenderTexture> mask_;
  PercentageChecker* checker_ = nullptr;
  std::vector<std::string> warnings_;
};

// 60 texels of 1, one of v and three of 0 in an 8 x 8 mask sum to 60 + v in a float.
TEST_F(Lawn, TheNearestFloatTo095DoesNotLoadAndTheNextOneDoes) {
  Start(1, 8, 8);
  const float below = 0.8f;  // 60.8 / 64 is the float nearest 0.95
  // Dividing by 64 is exact in binary, so neighbouring sums give neighbouring shares: one float
  // step above 60.8 becomes one step above 0.95. Taking 60 off and adding it back is exact too, so
  // the mask's sum hits that very float.
  const float above = std::nextafter(60.8f, 100.0f) - 60.0f;
  ASSERT_EQ((60.0f + below) / 64.0f, 0.95f);
  ASSERT_EQ((60.0f + above) / 64.0f, std::nextafter(0.95f, 1.0f));
  struct Case {
    float partial;
    float percentage;
    int32_t request;
  } cases[] = {{below, 0.95f, -1}, {above, std::nextafter(0.95f, 1.0f), 2}};
  for (const Case& c : cases) {
    for (int i = 0; i < 64; ++i)
      mask_->Set(i % 8, i / 8, i < 60 ? 1.0f : (i == 60 ? c.partial : 0.0f));
    // Only rows announced as written are measured again, so the mark comes after the Set loop and
    // before OnFrame. Fill, used in the other tests, is followed by no such call.
    mask_->MarkChanged();
    checker_->OnFrame();
    EXPECT_EQ(checker_->percentage, c.percentage);
    EXPECT_EQ(Bar(), c.percentage);
    EXPECT_EQ(Requested(), c.request) << "at " << c.partial;
  }
}

TEST_F(Lawn, AFullyMarkedMaskFillsTheBarAndLoadsTheNextSceneInTheSameFrame) {
  Start(1, 16, 16);
  mask_->Fill(1);
  checker_->OnFrame();
  EXPECT_EQ(checker_->percentage, 1.0f);
  EXPECT_EQ(Bar(), 1.0f);
  EXPECT_EQ(Requested(), 2);
  // The mask is still full, and one frame is enough both to ask for the next scene and to load it.
  host_->RunFrame(1.0 / 60);
  EXPECT_EQ(host_->GetSceneManager().ActiveSceneName(), "T2");
  // -5 is the fallback handed to GetInt, so getting it back shows that the key was never stored.
  EXPECT_EQ(host_->Settings().GetInt(game::kPlayerLevelKey, -5), -5)
      << "the level counter is left alone";
}

// From index 2 the next would be 3, past the list of three. Wrapping to the start of the list
// would give 0, so ending at 1 shows that the first entry is skipped.
TEST_F(Lawn, AfterTheLastSceneItLoadsSceneOneNotTheBootScene) {
  Start(2, 8, 8);
  mask_->Fill(1);
  host_->RunFrame(1.0 / 60);
  EXPECT_EQ(host_->GetSceneManager().ActiveSceneIndex(), 1);
}

// 20 x 12: two groups across and one down, 16 x 8 texels measured; the other 112 entries keep
// what the buffer held and still count in the divisor.
TEST_F(Lawn, TexelsOfPartialGroupsKeepTheBuffersValuesAndStillCount) {
  Start(1, 20, 12);
  ASSERT_EQ(checker_->Results().size(), 240u);
  std::vector<float> held(240, 0.25f);
  // Has to follow Start, whose first frame already wrote the measured texels into the buffer.
  checker_->SumBuffer()->SetData(held);
  mask_->Fill(1);
  checker_->OnFrame();
  const auto& r = checker_->Results();
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(r[static_cast<size_t>(y * 20 + x)], x < 16 && y < 8 ? 1.0f : 0.25f)
          << x << "," << y;
  // (128 + 28) / 240 = 0.65, so even a full mask of this size stays under the threshold and no
  // load is requested.
  EXPECT_FLOAT_EQ(checker_->percentage, (128 + 112 * 0.25f) / 240);
  EXPECT_EQ(Requested(), -1);
}

TEST_F(Lawn, AnotherPropertyNameMeasuresThatTexture) {
  Start(1, 8, 8, "_OtherMask");
  // An empty mask under the name the other tests use: if the checker read this one, the share
  // would be 0 instead of 1.
  auto unmarked = Install("_NoGrassTex", 8, 8);
  mask_->Fill(1);
  checker_->OnFrame();
  EXPECT_EQ(checker_->percentage, 1.0f);
}

TEST_F(Lawn, ATextureThatIsNotARenderTextureStopsTheFrameWithAnError) {
  Start(1, 8, 8);
  mask_->Fill(0.5f);
  // Sets a share that is neither 0 nor 1, so that keeping the old value can be told from a reset
  // and from a new measurement.
  checker_->OnFrame();
  ASSERT_EQ(checker_->percentage, 0.5f);
  checker_->_mainMaterial->SetTexture(platform::PropertyToId("_NoGrassTex"), "textures/grass.png");
  // The material no longer refers to this mask; a checker still reading it would report 1. The two
  // calls that follow fail alike, yet may give only one warning.
  mask_->Fill(1);
  checker_->OnFrame();
  checker_->OnFrame();
  EXPECT_EQ(checker_->percentage, 0.5f) << "nothing else happens in that frame";
  EXPECT_EQ(Bar(), 0.5f);
  EXPECT_EQ(Requested(), -1);
  EXPECT_NE(checker_->LastError().find("not a render texture ('textures/grass.png')"),
            std::string::npos)
      << checker_->LastError();
  ASSERT_EQ(warnings_.size(), 1u) << "said once";
  EXPECT_NE(warnings_[0].find("PercentageChecker on 'Lawn'"), std::string::npos) << warnings_[0];
}

TEST_F(Lawn, MeasuringEveryFrameAllocatesNothingOnceWarm) {
  Start(1, 64, 256);
  mask_->Fill(0.5f);
  // Warm-up: whatever is created on first use is created here, before the counting begins.
  host_->RunFrame(1.0 / 60);
  const uint64_t before = testsupport::CurrentAllocCounts().allocations;
  {
    testsupport::CountingScope counting;
    for (int i = 0; i < 30; ++i) {
      // Thirty texels raised from 0.5 to 1 among 16384 barely move the share, so no scene load,
      // with its allocations, falls inside the counted frames.
      mask_->Set(i, i, 1);
      mask_->MarkChanged();
      host_->RunFrame(1.0 / 60);
    }
  }
  EXPECT_EQ(testsupport::CurrentAllocCounts().allocations - before, 0u);
  EXPECT_EQ(host_->CpuCompute().Temporaries().Size(), 1u) << "one working texture, reused";
  EXPECT_EQ(host_->CpuCompute().Temporaries().InUse(), 0u);
}

// Rows written since the last frame are all that is measured again; the share is the one a
// whole measurement gives, to the last bit: values that do not add exactly in a float, written
// row by row, a whole fill, rows in the last partial group, and a buffer written from outside.
TEST_F(Lawn, MeasuringOnlyTheRowsWrittenGivesTheWholeMeasurementsShare) {
  Start(1, 24, 100);  // 12 rows of groups and 4 rows outside them
  platform::RenderTexture& m = *mask_;
  // The expected share, added up from scratch. Float sums depend on their order, so bit equality
  // needs this row by row order. Texels are clamped because the test writes up to 999 / 997, just
  // over 1, and the last four rows come from the results since no group covers them.
  auto whole = [&] {
    float sum = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 24; ++x)
        sum += y < 96 ? std::clamp(m.Get(x, y), 0.0f, 1.0f) : checker_->Results()[y * 24 + x];
    return sum / 2400.0f;
  };
  uint32_t seed = 12345;
  auto next = [&] {
    // A fixed seed repeats the same writes on each run. The lowest 8 bits are dropped because in a
    // generator that wraps at a power of two they repeat after short cycles.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int frame = 0; frame < 200; ++frame) {
    SCOPED_TRACE(frame);
    if (frame == 120) {
      m.Fill(0.3f);
    } else if (frame == 150) {
      std::vector<float> outside(2400, 0.7f);
      // No mask row is marked in this frame, yet all 96 measured rows must be restored from the
      // mask, while the last four keep 0.7.
      checker_->SumBuffer()->SetData(outside);
    } else {
      const int y0 = static_cast<int>(next() % 100), y1 = std::min(99, y0 + int(next() % 5));
      for (int y = y0; y <= y1; ++y)
        for (int x = 0; x < 24; ++x)
          if (next() % 3 == 0) m.Set(x, y, static_cast<float>(next() % 1000) / 997.0f);
      // Covers the whole range, including rows where the draw happened to set no texel; a range of
      // up to five rows may cross a group border or reach past row 95.
      m.MarkRowsChanged(y0, y1);
    }
    checker_->OnFrame();
    ASSERT_EQ(checker_->percentage, whole());
  }
}

TEST(LawnScene, AMaterialSlotOutsideTheRendererIsRefusedWithTheField) {
  testsupport::LevelContent content("lawn-bad");
  Json s = CheckerScene("");
  // The path follows the order in CheckerScene: first object, second behaviour. Two materials make
  // slots 0 and 1 valid, so 2 is the first one outside.
  s["objects"][0]["behaviours"][1]["fields"]["_matIndex"] = 2;
  std::vector<Json> trace;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_EQ(content.StartHost(s, trace, warnings, error), nullptr);
  EXPECT_NE(error.find("_matIndex"), std::string::npos) << error;
  EXPECT_NE(error.find("2 material slots, found 2"), std::string::npos) << error;
}

// RTSetter hands the first material's texture over once, when first active.
TEST(RTSetter, CopiesTheTextureOnceIntoTheSecondMaterial) {
  testsupport::LevelContent content("rtsetter");
  const Json renderer = {{"type", "MeshRenderer"},
                         {"fields", {{"materials", Json::array({"templates/lawn/Grass.json"})}}}};
  const Json scene = {
      {"format", 1},
      {"objects",
       Json::array(
           {{{"name", "A"}, {"behaviours", Json::array({renderer})}},
            {{"name", "B"},
             {"behaviours",
              Json::array({renderer,
                           {{"type", "RTSetter"},
                            {"fields", {{"_meshRenderer", "A"}, {"_meshRenderer1", "B"}}}}})}}})}};
  std::vector<Json> trace;
  std::vector<std::string> warnings;
  std::string error;
  auto h = content.StartHost(scene, trace, warnings, error);
  ASSERT_NE(h, nullptr) << error;
  auto* setter = h->ActiveScene().FindFirst<Wexo::Lawn::RTSetter>();
  ASSERT_NE(setter, nullptr);
  auto first = std::make_shared<platform::RenderTexture>(platform::RenderTextureDesc{8, 8});
  // Must be in place before the first frame, since that is when the setter copies it, from
  // `_MainTex` here to `_WindTex` on the second renderer.
  setter->_meshRenderer->SharedMaterial(0)->SetRenderTexture(platform::PropertyToId("_MainTex"),
                                                             first);
  h->RunFrame(1.0 / 60);
  const int32_t wind = platform::PropertyToId("_WindTex");
  platform::Renderer& b = *setter->_meshRenderer1;
  ASSERT_TRUE(b.HasOwnMaterial(0)) << "the second renderer's own material receives it";
  EXPECT_EQ(b.OwnMaterial(0)->GetRenderTexture(wind), first.get());
  EXPECT_EQ(b.SharedMaterial(0)->GetRenderTexture(wind), nullptr) << "not the shared one";

  auto later = std::make_shared<platform::RenderTexture>(platform::RenderTextureDesc{8, 8});
  // Changes the source after the hand-over; a setter that copied on each frame would now show
  // `later` in the second renderer.
  setter->_mainMaterial->SetRenderTexture(platform::PropertyToId("_MainTex"), later);
  h->RunFrame(1.0 / 60);
  EXPECT_EQ(b.OwnMaterial(0)->GetRenderTexture(wind), first.get()) << "done once";
}

}  // namespace
