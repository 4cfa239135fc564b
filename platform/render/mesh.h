#pragma once
// A triangle mesh as plain data: per-vertex positions, normals, texture coordinates and colours,
// and triangle indices. Whoever fills it calls MarkChanged, which refreshes the bounds and bumps
// the version, so a renderer uploads a mesh again only when its version moved.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/vec3.h"

namespace host {

struct TexCoord {
  float u = 0, v = 0;
  friend bool operator==(TexCoord a, TexCoord b) = default;
};

struct MeshBounds {
  Vec3 min;
  Vec3 max;
  bool empty = true;
  Vec3 Center() const { return (min + max) * 0.5f; }
  Vec3 Size() const { return max - min; }
};

class Mesh {
 public:
  // Every attribute list has VertexCount() entries; indices come three to a triangle,
  // wound clockwise seen from the side their normals face (the left-handed convention).
  size_t VertexCount() const { return positions_.size(); }
  size_t TriangleCount() const { return indices_.size() / 3; }

  const std::vector<Vec3>& Positions() const { return positions_; }
  const std::vector<Vec3>& Normals() const { return normals_; }
  const std::vector<TexCoord>& Uvs() const { return uvs_; }
  const std::vector<ColorRGBA>& Colors() const { return colors_; }
  const std::vector<uint32_t>& Indices() const { return indices_; }
  const MeshBounds& Bounds() const { return bounds_; }
  uint64_t Version() const { return version_; }

  // Sizes every vertex list at once (keeping capacity, so refilling allocates nothing once grown).
  void Resize(size_t vertexCount, size_t indexCount);
  void Clear() { Resize(0, 0); }
  std::vector<Vec3>& EditPositions() { return positions_; }
  std::vector<Vec3>& EditNormals() { return normals_; }
  std::vector<TexCoord>& EditUvs() { return uvs_; }
  std::vector<ColorRGBA>& EditColors() { return colors_; }
  std::vector<uint32_t>& EditIndices() { return indices_; }

  // After an edit: recomputes the bounds and bumps the version.
  void MarkChanged();

 private:
  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<TexCoord> uvs_;
  std::vector<ColorRGBA> colors_;
  std::vector<uint32_t> indices_;
  MeshBounds bounds_;
  uint64_t version_ = 0;
};

}  // namespace host
