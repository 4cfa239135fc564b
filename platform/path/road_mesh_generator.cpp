/*
 * Turns a path into one mesh by way of a cache that holds a chunk of vertices and indices per path
 * segment. Refresh rebuilds the chunks that are marked unbuilt or whose segment version differs,
 * then Assemble copies all chunks into the mesh. Path changes go straight to Refresh; a change to
 * width, spacing, uvScale or thickness alters no segment version, so it needs Rebuild, which marks
 * every chunk first. Until OnFirstActive has run, enabling or setting a path builds nothing.
 */
#include "platform/path/road_mesh_generator.h"

#include <algorithm>
#include <cmath>

#include "platform/path/number_text.h"
#include "platform/render/renderer.h"
#include "platform/scene/type_builder.h"

namespace platform {

void RoadMeshGenerator::Describe(TypeBuilder<RoadMeshGenerator>& t) {
  t.Field("path", &RoadMeshGenerator::path);
  t.Field("width", &RoadMeshGenerator::width).Help("Times each point's size.");
  t.Field("sampleSpacing", &RoadMeshGenerator::sampleSpacing)
      .Help("Units of path between cross-sections.");
  t.Field("uvScale", &RoadMeshGenerator::uvScale).Help("Texture v per unit of path.");
  t.Field("thickness", &RoadMeshGenerator::thickness)
      .Help("0: a flat strip; above 0 the road gets sides and a bottom.");
}

bool RoadMeshGenerator::Validate(const RoadMeshGenerator& r, std::string& field,
                                 std::string& reason) {
  // The tests are written negated because every comparison with NaN is false: this way NaN is
  // refused along with negative values.
  if (!(r.width >= 0)) {
    field = "width";
    reason = "width must be 0 or more, found " + NumberText(r.width);
    return false;
  }
  if (!(r.sampleSpacing > 0)) {
    field = "sampleSpacing";
    reason = "sampleSpacing must be above 0, found " + NumberText(r.sampleSpacing);
    return false;
  }
  if (!(r.thickness >= 0)) {
    field = "thickness";
    reason = "thickness must be 0 or more, found " + NumberText(r.thickness);
    return false;
  }
  return true;
}

void RoadMeshGenerator::OnEnable() {
  link_.Listen(path.Get(), *this, *this);
  if (started_) Refresh();
}

void RoadMeshGenerator::OnDisable() {
  link_.Stop(*this);
}

void RoadMeshGenerator::OnFirstActive() {
  started_ = true;
  Rebuild();
  // The road's renderer draws this mesh; it keeps the pointer, and the mesh is rebuilt in place.
  if (Renderer* r = GetObject().GetBehaviour<Renderer>()) r->SetMesh(&mesh_);
}

void RoadMeshGenerator::OnPathChanged(Path&) {
  Refresh();
}

void RoadMeshGenerator::SetPath(Path* p) {
  path = p;
  if (ActiveAndEnabled()) link_.Listen(p, *this, *this);
  if (started_) Refresh();
}

void RoadMeshGenerator::Rebuild() {
  for (Chunk& c : chunks_)
    c.built = false;
  Refresh();
}

void RoadMeshGenerator::Refresh() {
  const Path* p = path.Get();
  if (ActiveAndEnabled()) link_.Keep(path.Get(), *this, *this);
  if (!p) {
    chunks_.clear();
    builtFor_ = {};
    mesh_.Clear();
    mesh_.MarkChanged();
    return;
  }
  // Segment versions count per path: another path's numbers say nothing about these chunks.
  if (!(builtFor_ == Ref<const Path>(p))) {
    for (Chunk& c : chunks_)
      c.built = false;
    builtFor_ = p;
  }
  chunks_.resize(static_cast<size_t>(p->SegmentCount()));
  for (int32_t s = 0; s < static_cast<int32_t>(chunks_.size()); ++s) {
    Chunk& c = chunks_[s];
    if (c.built && c.version == p->SegmentVersion(s)) continue;
    BuildChunk(*p, s, c);
  }
  // Needed even when no chunk was rebuilt: a segment dropped from the end, or one that now starts
  // further along, still changes the joined mesh.
  Assemble(*p);
}

void RoadMeshGenerator::BuildChunk(const Path& p, int32_t segment, Chunk& chunk) {
  ++segmentsRebuilt_;
  // Marked before the early return below, so an empty segment counts as built and is not tried
  // again at every refresh.
  chunk.built = true;
  chunk.version = p.SegmentVersion(segment);
  chunk.positions.clear();
  chunk.normals.clear();
  chunk.uvs.clear();
  chunk.colors.clear();
  chunk.indices.clear();
  const float length = p.SegmentLength(segment);
  if (!(length > 0)) return;  // a repeated point: nothing to draw

  // Rounded up, so sections are never further apart than asked unless the cap applies: a length of
  // 10.5 at spacing 1 gives 11 intervals and 12 sections. The min comes before the cast because
  // converting a float beyond the int range is undefined; a result that is not finite gives one
  // interval.
  const float wanted = std::ceil(length / sampleSpacing);
  const int32_t intervals =
      std::clamp(std::isfinite(wanted) ? static_cast<int32_t>(std::min(wanted, 1e9f)) : 1, 1,
                 kMaxIntervalsPerSegment);
  const bool solid = thickness > 0;
  // Hard edges: each face of a cross-section has vertices of its own, with its own normal.
  // The faces go round the section top, right, bottom, left, each edge taken so that the
  // triangles wind clockwise seen from outside.
  const uint32_t perSection = solid ? 8 : 2;
  const uint32_t faces = perSection / 2;
  // Both ends are included, so neighbouring chunks each hold a section at their shared point and
  // either can be rebuilt without the other.
  for (int32_t j = 0; j <= intervals; ++j) {
    const float local = length * float(j) / float(intervals);
    const PathSample s = p.EvaluateInSegment(segment, local);
    const Vec3 right = s.Right();
    const float half = width * s.size * 0.5f;
    const Vec3 tl = s.position - right * half, tr = s.position + right * half;
    const Vec3 down = s.up * -thickness;
    const float v = uvScale * local;
    auto add = [&](Vec3 pos, Vec3 normal, float u) {
      chunk.positions.push_back(pos);
      chunk.normals.push_back(normal);
      chunk.uvs.push_back({u, v});
      chunk.colors.push_back(s.color);
    };
    // The order of these calls is what the index loop relies on: face f owns vertices 2f and 2f +
    // 1 of its section.
    add(tl, s.up, 0);
    add(tr, s.up, 1);
    if (solid) {
      add(tr, right, 0);
      add(tr + down, right, 1);
      add(tr + down, -s.up, 0);
      add(tl + down, -s.up, 1);
      add(tl + down, -right, 0);
      add(tl, -right, 1);
    }
  }
  for (int32_t j = 0; j < intervals; ++j) {
    for (uint32_t f = 0; f < faces; ++f) {
      // Numbers count from the chunk's own first vertex. In a solid road, j = 1 and f = 2 give a0
      // = 12, a1 = 13, b0 = 20 and b1 = 21, so the bottom face gets triangles 12, 20, 13 and 13,
      // 20, 21.
      const uint32_t a0 = j * perSection + 2 * f, a1 = a0 + 1;
      const uint32_t b0 = a0 + perSection, b1 = b0 + 1;
      chunk.indices.insert(chunk.indices.end(), {a0, b0, a1, a1, b0, b1});
    }
  }
}

void RoadMeshGenerator::Assemble(const Path& p) {
  size_t vertices = 0, indices = 0;
  for (const Chunk& c : chunks_) {
    vertices += c.positions.size();
    indices += c.indices.size();
  }
  mesh_.Resize(vertices, indices);
  size_t v = 0, i = 0;
  for (int32_t s = 0; s < static_cast<int32_t>(chunks_.size()); ++s) {
    const Chunk& c = chunks_[s];
    // At uvScale 0.1 a segment that starts 40 units along adds 4 to its v values, which keeps the
    // texture running on across the joint. The chunk's own v already carries uvScale, so both must
    // come from the same value.
    const float vStart = uvScale * p.SegmentStart(s);
    const auto base = static_cast<uint32_t>(v);
    for (size_t k = 0; k < c.positions.size(); ++k, ++v) {
      mesh_.EditPositions()[v] = c.positions[k];
      mesh_.EditNormals()[v] = c.normals[k];
      mesh_.EditUvs()[v] = {c.uvs[k].u, c.uvs[k].v + vStart};
      mesh_.EditColors()[v] = c.colors[k];
    }
    for (uint32_t idx : c.indices)
      mesh_.EditIndices()[i++] = base + idx;
  }
  mesh_.MarkChanged();
}

}  // namespace platform
