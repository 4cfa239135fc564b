#include "platform/render/mesh.h"

#include <algorithm>

namespace host {

void Mesh::Resize(size_t vertexCount, size_t indexCount) {
  positions_.resize(vertexCount);
  normals_.resize(vertexCount);
  uvs_.resize(vertexCount);
  colors_.resize(vertexCount);
  indices_.resize(indexCount);
}

void Mesh::MarkChanged() {
  bounds_ = {};
  for (const Vec3& p : positions_) {
    if (bounds_.empty) {
      bounds_ = {p, p, false};
      continue;
    }
    bounds_.min = {std::min(bounds_.min.x, p.x), std::min(bounds_.min.y, p.y),
                   std::min(bounds_.min.z, p.z)};
    bounds_.max = {std::max(bounds_.max.x, p.x), std::max(bounds_.max.y, p.y),
                   std::max(bounds_.max.z, p.z)};
  }
  ++version_;
}

}  // namespace host
