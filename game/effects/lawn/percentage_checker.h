#pragma once
// The lawn's progress: every frame, the share of the mask texture that counts as marked, from a
// compute kernel that writes one value per texel into a buffer, read back and averaged here. It
// fills the bar, and above 95 % loads the next scene of the build list by itself (after the
// last one, the first level), leaving the level counter alone.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_shader.h"
#include "platform/compute/render_texture.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace Wexo::Lawn {

class PercentageChecker : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "PercentageChecker";
  static constexpr std::string_view kKernel = "CSMain";
  // Above this share, compared in double precision: the float nearest 0.95 lies just below it
  // and does not pass.
  static constexpr double kThreshold = 0.95;

  static void Describe(platform::TypeBuilder<PercentageChecker>& t);
  static bool Validate(const PercentageChecker& c, std::string& field, std::string& reason);

  void OnFirstActive() override;
  void OnFrame() override;
  void OnDestroy() override;

  // For tests and the state of the measurement.
  const std::vector<float>& Results() const { return results; }
  platform::ComputeBuffer* SumBuffer() const { return sumBuffer.get(); }
  // The last problem that stopped a frame's measurement ("" when the last frame measured).
  const std::string& LastError() const { return lastError_; }

  float percentage = 0;
  std::vector<float> results;
  platform::ComputeShader* _cs = nullptr;
  platform::Ref<platform::Renderer> _meshRenderer;
  int32_t _matIndex = 0;
  std::string _mainTexName = "_NoGrassTex";
  int32_t _txid = 0;
  platform::Material* _mainMaterial = nullptr;
  platform::RenderTexture* _texture = nullptr;
  int32_t kernelindex = -1;
  platform::Ref<platform::Image> _filledSlider;
  std::unique_ptr<platform::ComputeBuffer> sumBuffer;

 private:
  // Stops the frame with the reason: said once on the host's diagnostics until it changes.
  void Fail(const std::string& reason);
  // Steps 7 and 8 from row `from` on, in index order, from the partial sum kept at each row's
  // start; rows first to last were read back again, the others are as they were.
  void Sum(int32_t from, int32_t first, int32_t last);
  std::string lastError_;
  std::string error_;

  // What the last measurement saw, so the next copies, measures and reads back only the rows
  // of the mask written since: the same values as a whole measurement, and the same sum.
  bool measured_ = false;
  const platform::RenderTexture* measuredMask_ = nullptr;
  uint64_t maskVersion_ = 0;
  const platform::RenderTexture* work_ = nullptr;
  uint64_t workVersion_ = 0, bufferVersion_ = 0;
  std::vector<float> rowStart_;   // the sum before each row; the last, after all of them
  std::vector<uint8_t> rowZero_;  // rows whose entries are all zero add nothing
};

}  // namespace Wexo::Lawn
