#pragma once
// Meshes drawn by behaviours for the running frame only, without a renderer on an object: one
// placement each, or many placements of one mesh in a single instanced draw. The host clears
// the list when a frame begins and on a scene switch, so what the window draws after a frame is
// what that frame's behaviours asked for; the draw list takes them in with the renderers' items.
//
// The records and the placements live in storage kept from frame to frame: once warm, drawing
// the same things every frame allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/mat4.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

struct MeshDraw {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  uint32_t subMesh = 0;
  uint32_t firstMatrix = 0;  // into Graphics::Matrices()
  uint32_t count = 0;        // placements: 1 for a single draw, any number when instanced
  int32_t layer = 0;
  bool instanced = false;
};

class Graphics {
 public:
  // The most placements one instanced draw takes; more are left out (the first ones are drawn).
  static constexpr size_t kMaxInstances = 1023;

  Graphics();

  // One draw of a sub-mesh with a placement.
  void DrawMesh(const Mesh& mesh, const Mat4& matrix, const Material* material, int32_t layer = 0,
                uint32_t subMesh = 0);
  // One instanced draw of a sub-mesh for `count` placements (0 draws nothing but is recorded).
  void DrawMeshInstanced(const Mesh& mesh, uint32_t subMesh, const Material* material,
                         const Mat4* matrices, size_t count, int32_t layer = 0);

  const std::vector<MeshDraw>& Draws() const { return draws_; }
  const std::vector<Mat4>& Matrices() const { return matrices_; }
  const Mat4* MatricesOf(const MeshDraw& d) const { return matrices_.data() + d.firstMatrix; }

  // The host's: when a frame begins and after a scene switch (the meshes may be gone).
  void Clear() {
    draws_.clear();
    matrices_.clear();
  }

 private:
  std::vector<MeshDraw> draws_;
  std::vector<Mat4> matrices_;
};

}  // namespace platform
