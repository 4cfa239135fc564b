#pragma once
// Builds the road's surface along a path: cross-sections every sampleSpacing units, width times
// each point's size, coloured by the points' colours, facing the path's up. The mesh is kept per
// segment, so a path edit rebuilds only the segments it changed. Positions are in world space,
// as the path's points are.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/path/path.h"
#include "platform/render/mesh.h"
#include "platform/scene/describe.h"

namespace platform {

class RoadMeshGenerator : public Behaviour, public PathListener {
 public:
  static constexpr std::string_view kTypeName = "RoadMeshGenerator";
  static void Describe(TypeBuilder<RoadMeshGenerator>& t);
  static bool Validate(const RoadMeshGenerator& r, std::string& field, std::string& reason);

  // Cross-sections per segment are capped, so a tiny spacing cannot exhaust memory.
  static constexpr int32_t kMaxIntervalsPerSegment = 4096;

  void OnEnable() override;
  void OnDisable() override;
  void OnFirstActive() override;
  void OnPathChanged(Path& changed) override;

  const Mesh& GetMesh() const { return mesh_; }
  void SetPath(Path* p);
  Path* GetPath() const { return path.Get(); }
  // Every segment again (after changing width, spacing, uvScale or thickness).
  void Rebuild();
  // Segments built since the generator was made; a test's window on what an edit cost.
  int64_t SegmentsRebuilt() const { return segmentsRebuilt_; }

  Ref<Path> path;
  float width = 6;
  float sampleSpacing = 1;
  float uvScale = 0.1f;
  float thickness = 0;

 private:
  // One segment's share of the mesh; v is counted from the segment's start, so a length
  // change further up the path only shifts it when the mesh is put together.
  struct Chunk {
    bool built = false;
    uint64_t version = 0;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<TexCoord> uvs;
    std::vector<ColorRGBA> colors;
    std::vector<uint32_t> indices;
  };
  void Refresh();
  void BuildChunk(const Path& p, int32_t segment, Chunk& chunk);
  void Assemble(const Path& p);

  std::vector<Chunk> chunks_;
  Ref<const Path> builtFor_;
  Mesh mesh_;
  int64_t segmentsRebuilt_ = 0;
  bool started_ = false;
  PathLink link_;
};

}  // namespace platform
