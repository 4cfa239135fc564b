/*
 * Spreads a stack of cloud quads around the object's height and submits them for drawing each
 * frame. Describe exposes the settings and Validate bounds them; OnFrame relies on those bounds,
 * since it dereferences the mesh and the material without checking either. The per-layer
 * transforms are rebuilt from the node's current pose every frame, so moving or turning the object
 * moves the clouds with it.
 */
#include "game/effects/clouds_volume.h"

#include <algorithm>
#include <string>

#include "platform/core/node.h"
#include "platform/render/render_codecs.h"
#include "platform/render/shader.h"
#include "platform/scene/type_builder.h"

namespace game {

void CloudsVolume::Describe(platform::TypeBuilder<CloudsVolume>& t) {
  t.Field("volumeSamples", &CloudsVolume::volumeSamples)
      .Help("Quad layers in the stack (at most 1023, one instanced draw's room).");
  t.Field("volumeSize", &CloudsVolume::volumeSize)
      .Help("The volume's size: spaces the layers and is handed to the material.");
  t.State("volumeOffset", &CloudsVolume::volumeOffset);
  t.Field("quadMesh", &CloudsVolume::quadMesh).Help("The quad every layer draws (shape parts).");
  t.Field("cloudsMaterial", &CloudsVolume::cloudsMaterial)
      .Required()
      .Help("The cloud material every layer draws with.");
  t.State("matrix", &CloudsVolume::matrix);
  t.State("matrices", &CloudsVolume::matrices);
}

bool CloudsVolume::Validate(const CloudsVolume& c, std::string& field, std::string& reason) {
  // The negative test comes first because a negative count cast to size_t would wrap to a huge
  // number. Zero passes and simply yields no layers.
  if (c.volumeSamples < 0 ||
      static_cast<size_t>(c.volumeSamples) > platform::Graphics::kMaxInstances) {
    field = "volumeSamples";
    reason = "expected 0 to " + std::to_string(platform::Graphics::kMaxInstances) +
             " layers (one instanced draw's room), found " + std::to_string(c.volumeSamples);
    return false;
  }
  if (!c.quadMesh.mesh || c.quadMesh.mesh->Indices().empty()) {
    field = "quadMesh";
    reason = "the clouds need a quad: give at least one shape part";
    return false;
  }
  return true;
}

void CloudsVolume::Prepare(CloudsVolume& c) {
  if (c.volumeSamples > 0) c.matrices.reserve(static_cast<size_t>(c.volumeSamples));
}

void CloudsVolume::OnFrame() {
  static const int32_t positionId = platform::PropertyToId("_cloudsPosition");
  static const int32_t heightId = platform::PropertyToId("_cloudsHeight");
  const platform::Node& node = GetNode();
  const platform::Vec3 p = node.Position();
  cloudsMaterial->SetFloat(positionId, p.y);
  cloudsMaterial->SetFloat(heightId, volumeSize);

  const int32_t n = volumeSamples;
  // No layers, no spacing: the size over no layers would be infinite (or not a number for a size
  // of 0) and would reach the state dump as such.
  volumeOffset = n > 0 ? volumeSize / static_cast<float>(n) * 0.5f : 0.0f;
  // Refilled in place: the same count every frame allocates nothing.
  matrices.resize(static_cast<size_t>(std::max(n, 0)));

  platform::Graphics& graphics = Service<platform::Graphics>();
  const platform::Mesh& mesh = *quadMesh.mesh;
  if (n >= 1) {
    const platform::Vec3 up = platform::Vec3::Up();
    // With a size of 500 and 50 layers the spacing is 5, so the top layer sits 125 above the
    // position and the last one 120 below it.
    const platform::Vec3 top = p + up * (volumeOffset * static_cast<float>(n) * 0.5f);
    const platform::Quat rotation = node.Rotation();
    const platform::Vec3 scale = node.LocalScale();
    for (int32_t i = 0; i < n; ++i) {
      const platform::Vec3 at = top - up * (volumeOffset * static_cast<float>(i));
      const platform::Mat4 m = platform::Mat4::TRS(at, rotation, scale);
      // Overwritten by each layer, so after the loop it holds the lowest one; with no layers it
      // keeps its previous value.
      matrix = m;
      matrices[static_cast<size_t>(i)] = m;
      graphics.DrawMesh(mesh, m, cloudsMaterial, 0);
    }
  }
  // Takes the whole array at once, which is why Validate caps the layer count at kMaxInstances.
  graphics.DrawMeshInstanced(mesh, 0, cloudsMaterial, matrices.data(), matrices.size(), 0);
}

}  // namespace game
