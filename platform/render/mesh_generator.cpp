/*
 * Turns a list of parts into one mesh and lends it to the renderers on the same object. Each part
 * starts as a unit shape, is sized, turned and moved, and gets a second, morphed position for
 * every vertex. Its triangles are made to face outwards and collected by slot, then the slots are
 * joined into one index list from which both sets of normals are computed. Renderers hold a plain
 * pointer to the result, so the parts must be set before OnCreate hands it out, and OnDestroy
 * takes it back.
 */
#include "platform/render/mesh_generator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/math/trig.h"
#include "platform/render/render_codecs.h"
#include "platform/render/renderer.h"
#include "platform/scene/type_builder.h"

namespace platform {

// No limits are stated here: ReadParts checks segments, slot and size once the whole list has been
// read.
void ShapePart::DescribeRecord(RecordBuilder<ShapePart>& r) {
  r.Field("shape", &ShapePart::shape);
  r.Field("size", &ShapePart::size);
  r.Field("offset", &ShapePart::offset);
  r.Field("euler", &ShapePart::euler);
  r.Field("segments", &ShapePart::segments);
  r.Field("slot", &ShapePart::slot);
  r.Field("color", &ShapePart::color);
  r.Field("morphScale", &ShapePart::morphScale);
  r.Field("morphOffset", &ShapePart::morphOffset);
  r.Field("morphDroop", &ShapePart::morphDroop);
}

void MeshGenerator::Describe(TypeBuilder<MeshGenerator>& t) {
  // This field goes through the MeshParts codec, so reading it also builds the mesh.
  t.Field("parts", &MeshGenerator::parts).Help("The shapes the mesh is made of.");
}

namespace {

// A part's vertices and triangles in its unit space (base at y = 0), before placement.
struct Piece {
  std::vector<Vec3> points;
  std::vector<float> alphas;  // per point, scaling the part's colour's alpha; empty for all 1
  // Indices count from the piece's own first point; BuildShapeMesh shifts them to the part's place
  // in the mesh. Their winding here does not matter, because it is corrected there too.
  std::vector<uint32_t> tris;
  void Tri(uint32_t a, uint32_t b, uint32_t c) { tris.insert(tris.end(), {a, b, c}); }
  uint32_t Add(Vec3 p) {
    points.push_back(p);
    return static_cast<uint32_t>(points.size() - 1);
  }
};

// Adds n points, starting at +z and going towards +x. The first point is not repeated at the end,
// so whoever joins a ring into triangles must wrap its index, as (i + 1) % n does.
void Ring(Piece& p, float y, float radius, int n) {
  for (int i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(n) * 2 * kPi;
    p.Add({platform::Sin(a) * radius, y, platform::Cos(a) * radius});
  }
}

Piece MakePiece(ShapeKind kind, int n) {
  Piece p;
  const auto un = static_cast<uint32_t>(n);
  switch (kind) {
    case ShapeKind::kBox: {
      // The bits of the index pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 5
      // (binary 101) is therefore (0.5, 0, 0.5).
      for (int i = 0; i < 8; ++i)
        p.Add({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 1.0f : 0.0f, (i & 4) ? 0.5f : -0.5f});
      const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 2, 6, 4},
                                    {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}};
      for (const auto& f : faces) {
        p.Tri(f[0], f[1], f[2]);
        p.Tri(f[0], f[2], f[3]);
      }
      break;
    }
    case ShapeKind::kCylinder:
    case ShapeKind::kCone: {
      // The bottom ring takes indices 0 to n - 1 and a cylinder's top ring n to 2n - 1, which is
      // what un + i relies on; the two centres come after. With 8 segments they are 16 and 17 for
      // a cylinder, 8 and 9 for a cone.
      Ring(p, 0, 0.5f, n);
      const bool cone = kind == ShapeKind::kCone;
      if (!cone) Ring(p, 1, 0.5f, n);
      const uint32_t bottom = p.Add({0, 0, 0});
      const uint32_t top = p.Add({0, 1, 0});
      for (uint32_t i = 0; i < un; ++i) {
        const uint32_t j = (i + 1) % un;
        p.Tri(bottom, i, j);
        if (cone) {
          p.Tri(i, top, j);
        } else {
          p.Tri(i, un + i, un + j);
          p.Tri(i, un + j, j);
          p.Tri(top, un + j, un + i);
        }
      }
      break;
    }
    case ShapeKind::kSphere: {
      // Counts the steps from pole to pole, so there are rings - 1 circles between them. With n =
      // 8 that is 4 steps, 3 circles and 26 points; with n = 3 the minimum of 2 leaves one circle
      // at the equator and no bands, just two fans.
      const int rings = std::max(2, n / 2);
      const uint32_t south = p.Add({0, 0, 0});
      for (int r = 1; r < rings; ++r) {
        const float t = static_cast<float>(r) / static_cast<float>(rings) * kPi;
        Ring(p, 0.5f - platform::Cos(t) * 0.5f, platform::Sin(t) * 0.5f, n);
      }
      const uint32_t north = p.Add({0, 1, 0});
      // Ring 0 is the first circle above the south pole, which itself holds index 0, hence the 1.
      // The remainder lets callers pass i + 1 at the seam.
      auto at = [un](int ring, uint32_t i) {
        return 1 + static_cast<uint32_t>(ring) * un + i % un;
      };
      for (uint32_t i = 0; i < un; ++i) {
        p.Tri(south, at(0, i), at(0, i + 1));
        for (int r = 0; r + 1 < rings - 1; ++r) {
          p.Tri(at(r, i), at(r + 1, i), at(r + 1, i + 1));
          p.Tri(at(r, i), at(r + 1, i + 1), at(r, i + 1));
        }
        p.Tri(north, at(rings - 2, i + 1), at(rings - 2, i));
      }
      break;
    }
    case ShapeKind::kPlane: {
      for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
          p.Add({static_cast<float>(x) / static_cast<float>(n) - 0.5f, 0,
                 static_cast<float>(z) / static_cast<float>(n) - 0.5f});
      for (uint32_t z = 0; z < un; ++z)
        for (uint32_t x = 0; x < un; ++x) {
          // A row has n + 1 points, so the point one row further on is a + un + 1. With n = 8 the
          // first square is 0, 9, 10 and 0, 10, 1.
          const uint32_t a = z * (un + 1) + x;
          p.Tri(a, a + un + 1, a + un + 2);
          p.Tri(a, a + un + 2, a + 1);
        }
      break;
    }
    case ShapeKind::kDisc: {
      // Rings out from the centre, each clearer than the last: a falloff of roughly a bell's
      // shape, drawn with as few triangles as the segments allow.
      constexpr float kRadius[] = {0.35f, 0.7f, 1.0f};
      constexpr float kAlpha[] = {0.85f, 0.4f, 0.0f};
      p.Add({0, 0, 0});
      p.alphas.push_back(1);
      for (size_t r = 0; r < 3; ++r) {
        Ring(p, 0, 0.5f * kRadius[r], n);
        // Keeps one alpha for each point, in the order the points are added, since BuildShapeMesh
        // looks both up with the same index. A part colour of alpha 0.5 ends up at 0.2 on the
        // middle ring.
        p.alphas.insert(p.alphas.end(), un, kAlpha[r]);
      }
      auto at = [un](uint32_t ring, uint32_t i) { return 1 + ring * un + i % un; };
      for (uint32_t i = 0; i < un; ++i) {
        p.Tri(0, at(0, i), at(0, i + 1));
        for (uint32_t r = 0; r + 1 < 3; ++r) {
          p.Tri(at(r, i), at(r + 1, i), at(r + 1, i + 1));
          p.Tri(at(r, i), at(r + 1, i + 1), at(r, i + 1));
        }
      }
      break;
    }
  }
  return p;
}

Vec3 Mul(Vec3 a, Vec3 b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// Smooth normals from the triangles, for the given positions.
void Normals(const std::vector<Vec3>& pos, const std::vector<uint32_t>& idx,
             std::vector<Vec3>& out) {
  out.assign(pos.size(), Vec3{});
  for (size_t t = 0; t + 2 < idx.size(); t += 3) {
    const Vec3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
    // Left unnormalized on purpose: its length is twice the triangle's area, so large triangles
    // weigh more in the shared vertex's normal.
    const Vec3 n = Cross(b - a, c - a);
    for (size_t k = 0; k < 3; ++k)
      out[idx[t + k]] = out[idx[t + k]] + n;
  }
  // A vertex with no triangles, or whose triangles cancel out or have no area, would have no
  // direction, so it gets up instead.
  for (Vec3& n : out)
    n = n.Length() > 0 ? n.Normalized() : Vec3::Up();
}

}  // namespace

// Replaces whatever the mesh held. Slots must not be negative, as they index the lists directly,
// while fewer than 3 segments are raised to 3. Vertices are never shared between parts, so
// smoothing stops at a part's edge.
void BuildShapeMesh(const std::vector<ShapePart>& parts, Mesh& mesh) {
  std::vector<Vec3> pos, morphed;
  std::vector<ColorRGBA> colors;
  std::vector<TexCoord> uvs;
  // Starts at 1 so that an empty list still gives one, empty, sub-mesh. If slot 2 is the only one
  // used there are three sub-meshes, the first two empty, which keeps sub-mesh numbers equal to
  // slot numbers.
  int32_t slots = 1;
  for (const ShapePart& part : parts)
    slots = std::max(slots, part.slot + 1);
  std::vector<std::vector<uint32_t>> bySlot(static_cast<size_t>(slots));
  bool anyMorph = false;
  for (const ShapePart& part : parts) {
    anyMorph = anyMorph || part.HasMorph();
    const Piece piece = MakePiece(part.shape, std::max(3, part.segments));
    const Quat turn = Quat::Euler(part.euler);
    const auto base = static_cast<uint32_t>(pos.size());
    for (size_t k = 0; k < piece.points.size(); ++k) {
      const Vec3 u = piece.points[k];
      const Vec3 local = turn * Mul(u, part.size);
      pos.push_back(part.offset + local);
      // The scale works on the already turned shape, so it follows the mesh's axes and not the
      // part's own.
      Vec3 m = Mul(local, part.morphScale) + part.morphOffset;
      // The distance is taken after scaling and shifting: a point at x = 0.5 with scale 2, no
      // shift and droop 0.1 moves to x = 1 and sinks by 0.1.
      m.y -= part.morphDroop * (m.x * m.x + m.z * m.z);
      morphed.push_back(part.offset + m);
      ColorRGBA c = part.color;
      if (!piece.alphas.empty()) c.a *= piece.alphas[k];
      colors.push_back(c);
      uvs.push_back({u.x + 0.5f, u.y});
    }
    // Every shape is convex, so a triangle faces outwards when its normal points away from the
    // part's middle (a plane faces up): wound clockwise seen from that side.
    const Vec3 middle = part.offset + turn * Mul({0, 0.5f, 0}, part.size);
    const Vec3 up = turn * Vec3::Up();
    auto& out = bySlot[static_cast<size_t>(part.slot)];
    for (size_t t = 0; t + 2 < piece.tris.size(); t += 3) {
      uint32_t a = base + piece.tris[t], b = base + piece.tris[t + 1], c = base + piece.tris[t + 2];
      const Vec3 n = Cross(pos[b] - pos[a], pos[c] - pos[a]);
      // Flat shapes lie at the base, below the middle, so the test against the middle would turn
      // them face down.
      const Vec3 away = part.shape == ShapeKind::kPlane || part.shape == ShapeKind::kDisc
                            ? up
                            : (pos[a] + pos[b] + pos[c]) * (1.0f / 3) - middle;
      // Box triangle 0, 1, 3 on the -z side has a normal towards +z, so it becomes 0, 3, 1.
      if (Dot(n, away) < 0) std::swap(b, c);
      out.insert(out.end(), {a, b, c});
    }
  }
  size_t indexCount = 0;
  for (const auto& s : bySlot)
    indexCount += s.size();
  mesh.Resize(pos.size(), indexCount);
  mesh.EditPositions() = pos;
  mesh.EditColors() = colors;
  mesh.EditUvs() = uvs;
  auto& indices = mesh.EditIndices();
  auto& subs = mesh.EditSubMeshes();
  subs.clear();
  indices.clear();
  for (const auto& s : bySlot) {
    // The start is read before the slot's indices are appended: slots of 36 and 24 indices give
    // ranges (0, 36) and (36, 24).
    subs.push_back({static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(s.size())});
    indices.insert(indices.end(), s.begin(), s.end());
  }
  Normals(pos, indices, mesh.EditNormals());
  auto& shapes = mesh.EditBlendShapes();
  shapes.clear();
  if (anyMorph) {
    BlendShape shape;
    shape.name = "Polluted";
    shape.deltaPositions.resize(pos.size());
    for (size_t i = 0; i < pos.size(); ++i)
      shape.deltaPositions[i] = morphed[i] - pos[i];
    std::vector<Vec3> morphedNormals;
    // Uses the same triangles on the morphed positions, so the difference to the base normals
    // gives the morphed normal at full weight.
    Normals(morphed, indices, morphedNormals);
    shape.deltaNormals.resize(pos.size());
    for (size_t i = 0; i < pos.size(); ++i)
      shape.deltaNormals[i] = morphedNormals[i] - mesh.Normals()[i];
    shapes.push_back(std::move(shape));
  }
  // Must stay last, as the bounds are computed from the positions and blend shapes written above.
  mesh.MarkChanged();
}

void MeshParts::Set(std::vector<ShapePart> p) {
  parts = std::move(p);
  // A new mesh each time, so anyone sharing the previous one still sees it unchanged.
  auto m = std::make_shared<Mesh>();
  BuildShapeMesh(parts, *m);
  mesh = std::move(m);
}

void MeshGenerator::OnCreate() {
  for (const auto& b : GetObject().Behaviours())
    if (auto* r = dynamic_cast<Renderer*>(b.get())) r->SetMesh(parts.mesh.get());
}

void MeshGenerator::OnDestroy() {
  // A renderer that was given another mesh in the meantime keeps it; the others must let go before
  // the generator's share of the mesh ends.
  for (const auto& b : GetObject().Behaviours())
    if (auto* r = dynamic_cast<Renderer*>(b.get()); r && r->GetMesh() == parts.mesh.get())
      r->SetMesh(nullptr);
}

}  // namespace platform
