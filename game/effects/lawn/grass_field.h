#pragma once
// The lawn's grass along a path: a flat bed from `from` to `to` across 2 x halfWidth, and with a
// density above 0, blades standing on it, leaning a little and turned towards the chase camera.
// Every vertex carries the mask's texture coordinates of its place on the lawn (u across, v
// along lawnFrom..lawnTo, as LawnMower marks it) and, in its colour's alpha, its height up the
// blade (0 at the root, 1 at the tip), which the grass shader bends down where the mask is
// marked. Built once, in world space, when first active; the object stays at the origin.
// The mesh goes back to the host's spare meshes when the field is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/path/path.h"
#include "platform/render/mesh.h"
#include "platform/scene/describe.h"

namespace Wexo::Lawn {

class GrassField : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "GrassField";
  // Per field, so a typo in a density cannot make millions of blades.
  static constexpr int32_t kMaxBlades = 40000;
  static void Describe(platform::TypeBuilder<GrassField>& t);
  static bool Validate(const GrassField& g, std::string& field, std::string& reason);

  void OnFirstActive() override;
  void OnDestroy() override;
  const platform::Mesh& GetMesh() const { return *mesh_; }

  platform::Ref<platform::Path> path;
  float from = 0, to = 20;
  float lawnFrom = 0, lawnTo = 100;
  float halfWidth = 3;
  float density = 0;
  float bladeHeight = 0.45f;
  float bladeWidth = 0.07f;
  float lift = 0.03f;
  int32_t seed = 1;

 private:
  void Build(const platform::Path& p);
  // Taken from the spares the lawn's earlier fields left (their lists keep their capacity), so
  // loading the lawn again reuses those megabytes instead of scattering new ones over the heap.
  std::unique_ptr<platform::Mesh> mesh_;
  int32_t blades_ = 0;
};

}  // namespace Wexo::Lawn
