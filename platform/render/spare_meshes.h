#pragma once
// Meshes handed back by the behaviours that built them, for the next ones to build into. Their
// lists keep their capacity, so loading a level again reuses those megabytes instead of
// scattering new ones over the heap. A host service: it lasts from one scene to the next.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/render/mesh.h"

namespace platform {

class SpareMeshes {
 public:
  // A spare, holding whatever its last builder left in it, or a new mesh when there is none.
  std::unique_ptr<Mesh> Take();
  void HandBack(std::unique_ptr<Mesh> mesh);
  size_t Count() const { return spares_.size(); }

 private:
  std::vector<std::unique_ptr<Mesh>> spares_;
};

}  // namespace platform
