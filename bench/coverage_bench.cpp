// The lawn's measurement of a 1024 x 1024 mask, one frame's worth per iteration, as
// PercentageChecker does it: a pooled working texture, the full copy, the coverage kernel, the
// synchronous read-back of a million floats and their sum. The mask changes every frame (the
// mower marks it), so the GPU path uploads it each time. The GPU figure needs an OpenGL 4.3
// context (an offscreen one on Mesa's software driver here).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/effects/lawn/coverage_kernel.h"
#include "platform/compute/compute_device.h"
#if RUNNER_HAS_GL_COMPUTE
#include "platform/app/sdl/window.h"
#include "platform/compute/gl/compute_device.h"
#endif

namespace {

constexpr int kSide = 1024;

void MeasureEveryFrame(benchmark::State& state, platform::ComputeDevice& device) {
  Wexo::Lawn::RegisterCoverageKernel();
  std::string error;
  auto shader =
      platform::ComputeShader::Load(std::string(RUNNER_CONTENT_DIR) + "/shaders/coverage.comp",
                                    Wexo::Lawn::kCoverageShader, error);
  if (!shader) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto& cs = const_cast<platform::ComputeShader&>(*shader);
  platform::RenderTexture mask({kSide, kSide});
  mask.Create(error);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide / 3; ++x)
      mask.Set(x, y, 1);
  platform::ComputeBuffer buffer(kSide * kSide, 4);
  std::vector<float> results(static_cast<size_t>(kSide) * kSide);
  const int32_t k = cs.FindKernel("CSMain");
  platform::RenderTextureDesc desc = mask.Desc();
  desc.enableRandomWrite = true;
  float share = 0;
  int frame = 0;
  for (auto _ : state) {
    mask.Set(frame % kSide, (frame / kSide) % kSide, 1);
    mask.MarkChanged();
    ++frame;
    platform::RenderTexture* work = device.GetTemporary(desc);
    device.CreateTexture(*work, error);
    device.CopyTexture(mask, *work, error);
    cs.SetBuffer(k, "diffSum", &buffer);
    cs.SetFloat("resolution", static_cast<float>(kSide));
    cs.SetTexture(k, "Input", work);
    if (!device.Dispatch(cs, k, kSide / 8, kSide / 8, 1, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    device.GetData(buffer, results);
    float sum = 0;
    for (float v : results)
      sum += v;
    share = sum / static_cast<float>(results.size());
    device.ReleaseTemporary(work);
    benchmark::DoNotOptimize(share);
  }
  state.counters["share"] = share;
}

void BM_CoverageCpu(benchmark::State& state) {
  platform::CpuComputeDevice device;
  MeasureEveryFrame(state, device);
}
BENCHMARK(BM_CoverageCpu)->Unit(benchmark::kMillisecond);

#if RUNNER_HAS_GL_COMPUTE
void BM_CoverageGpu(benchmark::State& state) {
  platform::sdl::Window window;
  std::string error;
  if (!window.Open({.width = 16, .height = 16, .offscreen = true}, error)) {
    state.SkipWithError(("no OpenGL context: " + error).c_str());
    return;
  }
  platform::gl::ComputeDevice device;
  if (!device.Init(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  MeasureEveryFrame(state, device);
}
BENCHMARK(BM_CoverageGpu)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
