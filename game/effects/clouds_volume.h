#pragma once
// A volume of clouds faked with a stack of quads: every frame the quad is placed at
// `volumeSamples` heights, evenly spaced one above the other around the object's position
// (turned and scaled like the object, but always stacked along the world's vertical), drawn
// once per layer and once more for all layers in one instanced draw, with the cloud material.
// The material learns the volume's height and size ("_cloudsPosition", "_cloudsHeight").
//
// With N layers of a volume of size S, layers lie S / N / 2 apart, the top one S / 4 above the
// position and the lowest one spacing short of S / 4 below it.
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/mat4.h"
#include "platform/render/graphics.h"
#include "platform/render/material.h"
#include "platform/render/mesh_generator.h"
#include "platform/scene/describe.h"

namespace game {

class CloudsVolume : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "CloudsVolume";
  static void Describe(platform::TypeBuilder<CloudsVolume>& t);
  static bool Validate(const CloudsVolume& c, std::string& field, std::string& reason);
  // The layers' room, made when read so the first frames grow nothing.
  static void Prepare(CloudsVolume& c);

  void OnFrame() override;

  const platform::Mesh* QuadMesh() const { return quadMesh.mesh.get(); }
  float VolumeOffset() const { return volumeOffset; }
  const platform::Mat4& Matrix() const { return matrix; }
  const std::vector<platform::Mat4>& Matrices() const { return matrices; }

  int32_t volumeSamples = 50;
  float volumeSize = 500;
  platform::MeshParts quadMesh;
  platform::Material* cloudsMaterial = nullptr;

 private:
  float volumeOffset = 0;
  platform::Mat4 matrix = platform::Mat4::Zero();
  std::vector<platform::Mat4> matrices;  // index 0 the top layer
};

}  // namespace game
