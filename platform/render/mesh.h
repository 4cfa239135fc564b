#pragma once
// A triangle mesh as plain data: per-vertex positions, normals, texture coordinates and colours,
// and triangle indices. Whoever fills it calls MarkChanged, which refreshes the bounds and bumps
// the version, so a renderer uploads a mesh again only when its version moved.
//
// A mesh may be split into sub-meshes (index ranges, one per material slot of its renderer) and
// may carry blend shapes: morph targets given as per-vertex offsets of position and normal, which
// a deformable renderer adds in, each scaled by its weight (0..100) / 100.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/math/vec3.h"
#include "platform/render/serial.h"

namespace platform {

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

// The axis-aligned box around a box's corners through a placement (empty stays empty).
MeshBounds TransformBounds(const MeshBounds& box, const Mat4& placement);

// Triangles [firstIndex, firstIndex + indexCount) of the index list, drawn with one material slot.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct BlendShape {
  std::string name;
  std::vector<Vec3> deltaPositions;  // VertexCount() entries
  std::vector<Vec3> deltaNormals;    // VertexCount() entries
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
  // Creation order (a copy is newer than its source): what draws are sorted by.
  uint64_t SortKey() const { return serial_.Value(); }

  // Sizes every vertex list at once (keeping capacity, so refilling allocates nothing once grown).
  void Resize(size_t vertexCount, size_t indexCount);
  void Clear() { Resize(0, 0); }
  std::vector<Vec3>& EditPositions() { return positions_; }
  std::vector<Vec3>& EditNormals() { return normals_; }
  std::vector<TexCoord>& EditUvs() { return uvs_; }
  std::vector<ColorRGBA>& EditColors() { return colors_; }
  std::vector<uint32_t>& EditIndices() { return indices_; }

  // Sub-meshes; none means the whole index list is one.
  const std::vector<SubMesh>& SubMeshes() const { return subMeshes_; }
  std::vector<SubMesh>& EditSubMeshes() { return subMeshes_; }
  size_t SubMeshCount() const { return subMeshes_.empty() ? 1 : subMeshes_.size(); }

  const std::vector<BlendShape>& BlendShapes() const { return blendShapes_; }
  std::vector<BlendShape>& EditBlendShapes() { return blendShapes_; }
  size_t BlendShapeCount() const { return blendShapes_.size(); }
  // -1 for a name the mesh has no shape of.
  int32_t BlendShapeIndex(const std::string& name) const;

  // The positions with the blend shapes added in at the given weights (0..100, one per shape;
  // missing weights count as 0), into `out` (resized, so a reused buffer allocates nothing).
  void Deform(const std::vector<float>& weights, std::vector<Vec3>& out) const;

  // After an edit: recomputes the bounds (over the base shape and every blend shape at full
  // weight, so a deformed mesh stays inside them) and bumps the version.
  void MarkChanged();

 private:
  std::vector<Vec3> positions_;
  std::vector<Vec3> normals_;
  std::vector<TexCoord> uvs_;
  std::vector<ColorRGBA> colors_;
  std::vector<uint32_t> indices_;
  std::vector<SubMesh> subMeshes_;
  std::vector<BlendShape> blendShapes_;
  MeshBounds bounds_;
  uint64_t version_ = 0;
  Serial serial_;
};

}  // namespace platform
