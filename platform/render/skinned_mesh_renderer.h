#pragma once
// A renderer whose mesh deforms: each blend shape of its mesh has a weight from 0 (the base
// shape) to 100 (the shape in full), which the window's renderer adds in when it draws.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render/renderer.h"

namespace platform {

class SkinnedMeshRenderer : public Renderer {
 public:
  static constexpr std::string_view kTypeName = "SkinnedMeshRenderer";
  static void Describe(TypeBuilder<SkinnedMeshRenderer>& t);
  static constexpr size_t kMaxBlendShapes = 16;

  SkinnedMeshRenderer() { weights_.reserve(kMaxBlendShapes); }

  // Held within 0..100. False (and nothing set) for a shape the mesh does not have.
  bool SetBlendShapeWeight(int32_t index, float weight);
  // 0 for a shape the mesh does not have.
  float GetBlendShapeWeight(int32_t index) const;
  int32_t BlendShapeCount() const { return static_cast<int32_t>(weights_.size()); }
  const std::vector<float>& BlendShapeWeights() const { return weights_; }

 protected:
  void OnMeshSet() override;

 private:
  std::vector<float> weights_;
};

}  // namespace platform
