/*
 * Records draws as small entries that index one shared array of placements, so single and
 * instanced draws are read back the same way. Meshes and materials are kept by address only, so
 * they must stay alive until the list is cleared.
 */
#include "platform/render/graphics.h"

#include <algorithm>

namespace platform {

Graphics::Graphics() {
  // A level's clouds and a few more before the first frame grows anything.
  draws_.reserve(256);
  matrices_.reserve(2048);
}

void Graphics::DrawMesh(const Mesh& mesh, const Mat4& matrix, const Material* material,
                        int32_t layer, uint32_t subMesh) {
  MeshDraw d;
  d.mesh = &mesh;
  d.material = material;
  d.subMesh = subMesh;
  // Taken before the push below, so it is the index of this draw's own placement.
  d.firstMatrix = static_cast<uint32_t>(matrices_.size());
  d.count = 1;
  d.layer = layer;
  matrices_.push_back(matrix);
  draws_.push_back(d);
}

void Graphics::DrawMeshInstanced(const Mesh& mesh, uint32_t subMesh, const Material* material,
                                 const Mat4* matrices, size_t count, int32_t layer) {
  // Clamped before anything is recorded, so the entry's count matches the matrices copied: 1500
  // placements become 1023.
  count = std::min(count, kMaxInstances);
  MeshDraw d;
  d.mesh = &mesh;
  d.material = material;
  d.subMesh = subMesh;
  d.firstMatrix = static_cast<uint32_t>(matrices_.size());
  d.count = static_cast<uint32_t>(count);
  d.layer = layer;
  d.instanced = true;
  if (count) matrices_.insert(matrices_.end(), matrices, matrices + count);
  draws_.push_back(d);
}

}  // namespace platform
