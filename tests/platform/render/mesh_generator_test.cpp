#include <gtest/gtest.h>

#include <cmath>

#include "platform/math/vec3.h"
#include "platform/render/mesh_generator.h"

namespace {

using platform::Mesh;
using platform::ShapeKind;
using platform::ShapePart;
using platform::Vec3;

ShapePart Part(ShapeKind kind, Vec3 size, Vec3 offset, int slot = 0) {
  ShapePart p;
  p.shape = kind;
  p.size = size;
  p.offset = offset;
  p.slot = slot;
  p.segments = 6;
  return p;
}

// Every shape is closed and faces outwards: each triangle is wound clockwise seen from outside,
// so its normal (by the left-handed rule) points away from the part's middle.
TEST(ShapeMeshes, EveryShapeFacesOutwards) {
  for (ShapeKind kind :
       {ShapeKind::kBox, ShapeKind::kCylinder, ShapeKind::kCone, ShapeKind::kSphere}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Mesh m;
    platform::BuildShapeMesh({Part(kind, {2, 3, 2}, {1, 0, 0})}, m);
    ASSERT_GT(m.TriangleCount(), 4u);
    const Vec3 middle{1, 1.5f, 0};
    const auto& p = m.Positions();
    const auto& idx = m.Indices();
    for (size_t t = 0; t < idx.size(); t += 3) {
      const Vec3 a = p[idx[t]], b = p[idx[t + 1]], c = p[idx[t + 2]];
      const Vec3 n = platform::Cross(b - a, c - a);
      EXPECT_GT(platform::Dot(n, (a + b + c) * (1.0f / 3) - middle), 0) << "triangle " << t / 3;
    }
    EXPECT_NEAR(m.Bounds().min.y, 0, 1e-5);
    EXPECT_NEAR(m.Bounds().max.y, 3, 1e-5);
    EXPECT_LE(m.Bounds().max.z, 1 + 1e-5f) << "within the part's size";
    EXPECT_GT(m.Bounds().max.z, 0.8f);
  }
}

// One sub-mesh per slot; the polluted form is a real morph target: the base shape plus the full
// weight's offsets is the scaled, shifted, drooping shape.
TEST(ShapeMeshes, SlotsAndThePollutedForm) {
  ShapePart body = Part(ShapeKind::kCylinder, {0.4f, 2, 0.4f}, {});
  ShapePart crown = Part(ShapeKind::kCone, {2, 2, 2}, {0, 2, 0}, 2);
  crown.morphScale = {0.25f, 0.5f, 0.25f};
  crown.morphOffset = {0, -0.5f, 0};
  crown.morphDroop = 0.2f;
  Mesh m;
  platform::BuildShapeMesh({body, crown}, m);
  ASSERT_EQ(m.SubMeshes().size(), 3u) << "slots 0 to 2, slot 1 empty";
  EXPECT_GT(m.SubMeshes()[0].indexCount, 0u);
  EXPECT_EQ(m.SubMeshes()[1].indexCount, 0u);
  EXPECT_EQ(m.SubMeshes()[2].firstIndex, m.SubMeshes()[0].indexCount);
  ASSERT_EQ(m.BlendShapeCount(), 1u);
  EXPECT_EQ(m.BlendShapes()[0].name, "Polluted");
  EXPECT_EQ(m.BlendShapeIndex("Polluted"), 0);

  std::vector<Vec3> full, half;
  m.Deform({100}, full);
  m.Deform({50}, half);
  const auto& base = m.Positions();
  size_t moved = 0;
  for (size_t i = 0; i < base.size(); ++i) {
    // The cone's 8 vertices (a ring of 6, the base centre and the tip) come last.
    const bool inCrown = i >= base.size() - 8;
    if (!inCrown) {
      EXPECT_TRUE(platform::Approximately(full[i], base[i])) << "the body keeps its shape";
      continue;
    }
    const Vec3 local = base[i] - Vec3{0, 2, 0};
    Vec3 want = Vec3{local.x * 0.25f, local.y * 0.5f - 0.5f, local.z * 0.25f};
    want.y -= 0.2f * (want.x * want.x + want.z * want.z);
    EXPECT_TRUE(platform::Approximately(full[i], want + Vec3{0, 2, 0}, 1e-4f)) << i;
    EXPECT_TRUE(platform::Approximately(half[i], (base[i] + full[i]) * 0.5f, 1e-4f));
    moved += !platform::Approximately(full[i], base[i]);
  }
  EXPECT_GT(moved, 5u);
  EXPECT_NEAR(m.Bounds().min.y, 0, 1e-5) << "bounds hold both forms";
  EXPECT_NEAR(m.Bounds().max.y, 4, 1e-5);
}

TEST(ShapeMeshes, APartWithoutAPollutedFormMakesNoBlendShape) {
  Mesh m;
  platform::BuildShapeMesh({Part(ShapeKind::kPlane, {4, 1, 4}, {})}, m);
  EXPECT_EQ(m.BlendShapeCount(), 0u);
  for (const Vec3& n : m.Normals())
    EXPECT_TRUE(platform::Approximately(n, Vec3::Up()));
}

// A disc is a flat blob that faces up, its part's colour at the centre fading to clear at the
// rim and never growing more opaque on the way out.
TEST(ShapeMeshes, ADiscFadesFromItsColourAtTheCentreToClearAtItsRim) {
  ShapePart p = Part(ShapeKind::kDisc, {2, 1, 1}, {0, 0.05f, 0});
  p.color = {0, 0, 0, 0.6f};
  p.segments = 8;  // a point of the rim at each end of both axes
  Mesh m;
  platform::BuildShapeMesh({p}, m);
  ASSERT_GT(m.TriangleCount(), 6u);
  const auto& pos = m.Positions();
  const auto& col = m.Colors();
  const auto& idx = m.Indices();
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Vec3 n = platform::Cross(pos[idx[t + 1]] - pos[idx[t]], pos[idx[t + 2]] - pos[idx[t]]);
    EXPECT_GT(n.y, 0) << "triangle " << t / 3 << " faces up";
  }
  float rimClear = 1, centre = 0;
  for (size_t i = 0; i < pos.size(); ++i) {
    EXPECT_NEAR(pos[i].y, 0.05f, 1e-6f);
    // Out along the ellipse of the part's size: 0 at the centre, 1 at the rim.
    const float out = std::sqrt(pos[i].x * pos[i].x + 4 * pos[i].z * pos[i].z);
    if (out < 1e-5f) centre = col[i].a;
    if (out > 1 - 1e-4f) rimClear = std::min(rimClear, 1 - col[i].a);
    for (size_t j = 0; j < pos.size(); ++j) {
      const float other = std::sqrt(pos[j].x * pos[j].x + 4 * pos[j].z * pos[j].z);
      if (other > out + 1e-4f) {
        EXPECT_LE(col[j].a, col[i].a) << j << " is farther out than " << i;
      }
    }
  }
  EXPECT_FLOAT_EQ(centre, 0.6f);
  EXPECT_FLOAT_EQ(rimClear, 1) << "clear all round the rim";
  EXPECT_NEAR(m.Bounds().max.x, 1, 1e-5);
  EXPECT_NEAR(m.Bounds().max.z, 0.5f, 1e-5);
}

}  // namespace
