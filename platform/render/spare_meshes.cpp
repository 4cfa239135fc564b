/*
 * Keeps returned meshes as a stack, so Take gives out the one handed back last, its contents not
 * cleared.
 */
#include "platform/render/spare_meshes.h"

namespace platform {

std::unique_ptr<Mesh> SpareMeshes::Take() {
  if (spares_.empty()) return std::make_unique<Mesh>();
  std::unique_ptr<Mesh> mesh = std::move(spares_.back());
  spares_.pop_back();
  return mesh;
}

void SpareMeshes::HandBack(std::unique_ptr<Mesh> mesh) {
  if (mesh) spares_.push_back(std::move(mesh));
}

}  // namespace platform
