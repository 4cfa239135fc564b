// The OpenGL compute device against the CPU one: the shipped coverage kernel on the same masks
// gives the same buffer, entry for entry, and so the same share. Skipped where no OpenGL 4.3
// context can be made.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/effects/lawn/coverage_kernel.h"
#include "platform/app/sdl/window.h"
#include "platform/compute/gl/compute_device.h"

namespace platform {
namespace {

// The window is shared by the suite because opening it is what can fail for lack of a context,
// while the two devices and the shader belong to the fixture and are new for each test. The
// devices are thus gone before TearDownTestSuite deletes the window.
class GlCompute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Wexo::Lawn::RegisterCoverageKernel();
    window_ = new sdl::Window();
    std::string error;
    // A failed open is kept as text instead of failing here; SetUp then skips every test with it
    // before gpu_ is initialised.
    if (!window_->Open({.width = 16, .height = 16, .offscreen = true}, error)) skip_ = error;
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << "no OpenGL context: " << skip_;
    std::string error;
    if (!gpu_.Init(error)) GTEST_SKIP() << error;
    shader_ = ComputeShader::Load(std::string(RUNNER_CONTENT_DIR) + "/shaders/coverage.comp",
                                  Wexo::Lawn::kCoverageShader, error);
    ASSERT_NE(shader_, nullptr) << error;
  }

  // The coverage of `mask` on a device, into a buffer that starts at `held` everywhere.
  std::vector<float> Measure(ComputeDevice& device, const RenderTexture& mask, float held) {
    // The setters need a non-const shader, so bindings stay on the shared object between calls.
    // Each call therefore binds the buffer, the resolution and the texture again before it
    // dispatches.
    auto& cs = const_cast<ComputeShader&>(*shader_);
    RenderTextureDesc desc = mask.Desc();
    desc.enableRandomWrite = true;
    RenderTexture* work = device.GetTemporary(desc);
    std::string error;
    EXPECT_TRUE(device.CreateTexture(*work, error)) << error;
    EXPECT_TRUE(device.CopyTexture(mask, *work, error)) << error;
    ComputeBuffer buffer(mask.Width() * mask.Height(), 4);
    // Entries the kernel doesn't write still hold `held` when read back, which tells them apart
    // from written ones.
    std::vector<float> out(static_cast<size_t>(buffer.Count()), held);
    buffer.SetData(out);
    const int32_t k = cs.FindKernel("CSMain");
    cs.SetBuffer(k, "diffSum", &buffer);
    cs.SetFloat("resolution", static_cast<float>(work->Width()));
    cs.SetTexture(k, "Input", work);
    // Integer division drops partial groups: a 20x12 mask runs 2x1 groups, so at 8x8 texels each
    // only the first 16 columns and 8 rows are measured.
    EXPECT_TRUE(device.Dispatch(cs, k, mask.Width() / 8, mask.Height() / 8, 1, error)) << error;
    device.GetData(buffer, out);
    device.ReleaseTemporary(work);
    return out;
  }

  static sdl::Window* window_;
  static std::string skip_;
  gl::ComputeDevice gpu_;
  CpuComputeDevice cpu_;
  std::shared_ptr<const ComputeShader> shader_;
};
sdl::Window* GlCompute::window_ = nullptr;
std::string GlCompute::skip_;

TEST_F(GlCompute, TheGpuAndTheCpuGiveTheSameFigureOnOneMask) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-0.5f, 1.5f);  // outside 0..1 too: held to it
  for (auto [w, h] : {std::pair{64, 64}, {20, 12}, {8, 40}}) {
    RenderTexture mask({w, h});
    std::string error;
    ASSERT_TRUE(mask.Create(error));
    // About a third of the texels, 0.7 of a range 2 wide, get a second draw that may lie outside
    // 0..1; the others are exactly 0 or 1.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        mask.Set(x, y, value(rng) < 0.2f ? value(rng) : static_cast<float>(rng() % 2));
    mask.MarkChanged();
    const std::vector<float> a = Measure(gpu_, mask, 0.25f), b = Measure(cpu_, mask, 0.25f);
    ASSERT_EQ(a.size(), b.size());
    float sumA = 0, sumB = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i], b[i]) << w << "x" << h << " entry " << i;
      sumA += a[i];
      sumB += b[i];
    }
    EXPECT_EQ(sumA / static_cast<float>(a.size()), sumB / static_cast<float>(b.size()));
    // The partial groups' texels kept the buffer's value on the GPU as well.
    EXPECT_EQ(a.back(), (w % 8 || h % 8) ? 0.25f : a.back());
  }
}

TEST_F(GlCompute, ChangedTexelsReachTheGpuAgain) {
  RenderTexture mask({16, 16});
  std::string error;
  ASSERT_TRUE(mask.Create(error));
  // Entry 17 is texel (1, 1) of a 16 wide mask: 1 * 16 + 1.
  EXPECT_EQ(Measure(gpu_, mask, 0)[17], 0.0f);
  mask.Set(1, 1, 1);
  mask.MarkChanged();
  EXPECT_EQ(Measure(gpu_, mask, 0)[17], 1.0f);
}

TEST_F(GlCompute, AnUnboundBufferIsRefusedAsOnTheCpu) {
  // Only Input gets bound on this copy, so both devices must refuse with the same text, naming the
  // file, the kernel and the buffer.
  ComputeShader s = *shader_;
  RenderTexture t({8, 8, 0, RenderTextureFormat::kRFloat, true});
  std::string error;
  ASSERT_TRUE(gpu_.CreateTexture(t, error));
  s.SetTexture(0, "Input", &t);
  EXPECT_FALSE(gpu_.Dispatch(s, 0, 1, 1, 1, error));
  EXPECT_EQ(error, "shaders/coverage.comp: kernel CSMain: no buffer bound as diffSum");
  EXPECT_FALSE(cpu_.Dispatch(s, 0, 1, 1, 1, error));
  EXPECT_EQ(error, "shaders/coverage.comp: kernel CSMain: no buffer bound as diffSum");
}

}  // namespace
}  // namespace platform
