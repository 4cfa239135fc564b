/*
 * Writes one number per texel of the mask, its red channel held to 0..1, into a flat buffer that
 * PercentageChecker reads back and adds up. Bindings are looked up by name and checked first, so a
 * missing one ends the call with a message before the buffer is touched.
 */
#include "game/effects/lawn/coverage_kernel.h"

#include <algorithm>

namespace Wexo::Lawn {

bool CoverageKernel(const platform::KernelInvocation& call, std::string& error) {
  platform::ComputeBuffer* buffer = call.Buffer("diffSum");
  platform::RenderTexture* input = call.Texture("Input");
  float resolution = 0;
  if (!buffer) {
    error = "no buffer bound as diffSum";
    return false;
  }
  if (!input || !input->IsCreated()) {
    error = "no created texture bound as Input";
    return false;
  }
  if (!input->EnableRandomWrite()) {
    error = "the texture bound as Input has no random write access";
    return false;
  }
  call.Float("resolution", resolution);  // a float never set reads 0, as a uniform does
  const int32_t w = input->Width(), h = input->Height();
  const int32_t row = static_cast<int32_t>(resolution);
  const auto values = buffer->Data();
  const auto count = static_cast<int64_t>(values.size());
  const float* texels = input->Texels();
  const int64_t channels = input->Channels();
  call.ForEachThread([&](int32_t x, int32_t y, int32_t) {
    if (x >= w || y >= h) return;
    // The row stride is the caller's resolution, not the texture's width: with resolution 64,
    // texel (5, 2) goes to entry 2 * 64 + 5 = 133. The product is 64-bit so that it cannot
    // overflow before the range check.
    const int64_t i = int64_t{y} * row + x;
    if (i < 0 || i >= count) return;
    const float red = texels[(int64_t{y} * w + x) * channels];
    values[static_cast<size_t>(i)] = std::clamp(red, 0.0f, 1.0f);
  });
  buffer->MarkChanged();
  return true;
}

void RegisterCoverageKernel() {
  platform::RegisterCpuKernel(kCoverageShader, "CSMain", CoverageKernel);
}

}  // namespace Wexo::Lawn
