/*
 * Keeps one weight per blend shape of the current mesh, sized by OnMeshSet and bounds-checked on
 * access.
 */
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"

#include <algorithm>

namespace platform {

void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& t) {
  DescribeRenderer(t);
  t.State("blendShapeWeights", &SkinnedMeshRenderer::weights_);
}

void SkinnedMeshRenderer::OnMeshSet() {
  // A mesh with 20 shapes gets 16 weights, so indices 16 to 19 are refused; no mesh gives none.
  const size_t n = GetMesh() ? std::min(GetMesh()->BlendShapeCount(), kMaxBlendShapes) : 0;
  // Weights at indices that remain keep their values across a mesh change; added ones start at 0.
  weights_.resize(n, 0.0f);
}

bool SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float weight) {
  if (index < 0 || static_cast<size_t>(index) >= weights_.size()) return false;
  weights_[static_cast<size_t>(index)] = std::clamp(weight, 0.0f, 100.0f);
  return true;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= weights_.size()) return 0;
  return weights_[static_cast<size_t>(index)];
}

}  // namespace platform
