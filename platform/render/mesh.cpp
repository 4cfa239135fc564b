/*
 * Holds the mesh operations that work on whole arrays: sizing them, blending shapes into positions
 * and computing bounds. Bounds are not updated by Resize, so MarkChanged has to run after the
 * vertices or shapes are edited.
 */
#include "platform/render/mesh.h"

#include <algorithm>

namespace platform {

// Keeps the per-vertex arrays at one length. Elements that fit the new size keep their values.
void Mesh::Resize(size_t vertexCount, size_t indexCount) {
  positions_.resize(vertexCount);
  normals_.resize(vertexCount);
  uvs_.resize(vertexCount);
  colors_.resize(vertexCount);
  indices_.resize(indexCount);
}

// The first match wins when names repeat; -1 means there is none.
int32_t Mesh::BlendShapeIndex(const std::string& name) const {
  for (size_t i = 0; i < blendShapes_.size(); ++i)
    if (blendShapes_[i].name == name) return static_cast<int32_t>(i);
  return -1;
}

// Weights are percentages: at 50, a delta of (0, 2, 0) moves its vertex by (0, 1, 0). Shapes add
// up, those without a weight are left out, and the mesh's own positions stay unchanged.
void Mesh::Deform(const std::vector<float>& weights, std::vector<Vec3>& out) const {
  out.assign(positions_.begin(), positions_.end());
  for (size_t s = 0; s < blendShapes_.size() && s < weights.size(); ++s) {
    const float w = weights[s] / 100.0f;
    if (w == 0) continue;
    const auto& d = blendShapes_[s].deltaPositions;
    for (size_t i = 0; i < out.size() && i < d.size(); ++i)
      out[i] = out[i] + d[i] * w;
  }
}

void Mesh::MarkChanged() {
  bounds_ = {};
  auto grow = [this](Vec3 p) {
    if (bounds_.empty) {
      bounds_ = {p, p, false};
      return;
    }
    bounds_.min = {std::min(bounds_.min.x, p.x), std::min(bounds_.min.y, p.y),
                   std::min(bounds_.min.z, p.z)};
    bounds_.max = {std::max(bounds_.max.x, p.x), std::max(bounds_.max.y, p.y),
                   std::max(bounds_.max.z, p.z)};
  };
  for (const Vec3& p : positions_)
    grow(p);
  // Each shape is taken alone at weight 100, so the box also covers vertices that it moves outside
  // the base mesh.
  for (const BlendShape& s : blendShapes_)
    for (size_t i = 0; i < s.deltaPositions.size() && i < positions_.size(); ++i)
      grow(positions_[i] + s.deltaPositions[i]);
  ++version_;
}

MeshBounds TransformBounds(const MeshBounds& box, const Mat4& placement) {
  MeshBounds out;
  if (box.empty) return out;
  // The bits of i pick the corner: 5 (binary 101) is max x, min y, max z. All eight are needed,
  // since a rotation can make any of them an extreme.
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                      (i & 4) ? box.max.z : box.min.z};
    const Vec3 p = placement.MultiplyPoint3x4(corner);
    if (out.empty) {
      out = {p, p, false};
      continue;
    }
    out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
  }
  return out;
}

}  // namespace platform
