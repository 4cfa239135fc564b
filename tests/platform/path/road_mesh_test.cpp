// The road's mesh: its layout, and what a path edit costs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "path_fixture.h"
#include "platform/path/road_mesh_generator.h"
#include "platform/render/renderer.h"

namespace path_test {
namespace {

using platform::Mesh;
using platform::Path;
using platform::PathInterpolation;
using platform::RoadMeshGenerator;
using platform::Vec3;

class Roads : public PathScene {
 protected:
  RoadMeshGenerator& Make(Path& p, float thickness = 0, const std::string& name = "Mesh") {
    driver.scene.HoldMoments();
    auto& r = driver.scene.AddBehaviour<RoadMeshGenerator>(driver.scene.CreateObject(name));
    r.path = &p;
    r.thickness = thickness;
    driver.scene.ReleaseMoments();
    driver.Step();  // built when first active
    return r;
  }
};

// Each triangle winds clockwise seen from the side its vertices' normals face.
void ExpectWindingFacesNormals(const Mesh& m) {
  const auto& pos = m.Positions();
  const auto& idx = m.Indices();
  ASSERT_EQ(idx.size() % 3, 0u);
  for (size_t t = 0; t < idx.size(); t += 3) {
    ASSERT_LT(idx[t + 2], pos.size());
    const Vec3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
    const Vec3 n = m.Normals()[idx[t]] + m.Normals()[idx[t + 1]] + m.Normals()[idx[t + 2]];
    ASSERT_GT(Dot(Cross(b - a, c - a), n), 0) << "triangle " << t / 3;
  }
}

TEST_F(Roads, AFlatStripIsAsWideAsTheRoadAndFacesUp) {
  auto pts = Points({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  pts[0].color = {1, 0, 0, 1};
  pts[1].color = {0, 0, 1, 1};
  pts[2].size = 2;
  Path& road = MakePath(pts);
  const Mesh& m = Make(road).GetMesh();
  // Two segments of 10 one-unit intervals: 11 cross-sections of 2 vertices each, 2 triangles
  // per interval.
  ASSERT_EQ(m.VertexCount(), 2u * 11 * 2);
  EXPECT_EQ(m.TriangleCount(), 2u * 10 * 2);
  EXPECT_EQ(m.Normals().size(), m.VertexCount());
  EXPECT_EQ(m.Uvs().size(), m.VertexCount());
  EXPECT_EQ(m.Colors().size(), m.VertexCount());
  for (size_t v = 0; v < m.VertexCount(); v += 2) {
    const Vec3 left = m.Positions()[v], right = m.Positions()[v + 1];
    const float z = left.z;
    SCOPED_TRACE(z);
    // Width 6 times the size, which grows from 1 to 2 over the second segment.
    const float size = z <= 10 ? 1 : 1 + (z - 10) / 10;
    EXPECT_NEAR(Distance(left, right), 6 * size, 1e-3);
    EXPECT_TRUE(Near(left, {-3 * size, 0, z}, 1e-3f));
    EXPECT_TRUE(Near(m.Normals()[v], {0, 1, 0}, 1e-5f));
    EXPECT_TRUE(Near(m.Normals()[v + 1], {0, 1, 0}, 1e-5f));
    EXPECT_FLOAT_EQ(m.Uvs()[v].u, 0);
    EXPECT_FLOAT_EQ(m.Uvs()[v + 1].u, 1);
    EXPECT_NEAR(m.Uvs()[v].v, 0.1f * z, 1e-4);
  }
  // Colours run from the points' colours: red to blue over the first segment.
  EXPECT_EQ(m.Colors().front(), (platform::ColorRGBA{1, 0, 0, 1}));
  const platform::ColorRGBA mid = m.Colors()[10];  // cross-section 5 of the first segment
  EXPECT_NEAR(mid.r, 0.5f, 1e-5);
  EXPECT_NEAR(mid.b, 0.5f, 1e-5);
  ExpectWindingFacesNormals(m);
  EXPECT_TRUE(Near(m.Bounds().min, {-6, 0, 0}, 1e-3f));
  EXPECT_TRUE(Near(m.Bounds().max, {6, 0, 20}, 1e-3f));
}

TEST_F(Roads, HandTheirMeshToTheRendererBesideThem) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 40}}));
  driver.scene.HoldMoments();
  platform::SceneObject& o = driver.scene.CreateObject("Road");
  auto& gen = driver.scene.AddBehaviour<RoadMeshGenerator>(o);
  gen.path = &road;
  auto& renderer = driver.scene.AddBehaviour<platform::MeshRenderer>(o);
  driver.scene.ReleaseMoments();
  driver.Step();
  ASSERT_EQ(renderer.GetMesh(), &gen.GetMesh());
  // Its bounds are the road's: 6 wide, 40 long.
  const platform::MeshBounds b = renderer.WorldBounds();
  EXPECT_NEAR(b.max.z - b.min.z, 40, 1e-3);
  EXPECT_NEAR(b.max.x - b.min.x, 6, 1e-3);
}

TEST_F(Roads, ThicknessAddsSidesAndABottom) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 20}, {20, 5, 40}}));
  const Mesh& m = Make(road, 0.5f).GetMesh();
  ASSERT_GT(m.VertexCount(), 0u);
  EXPECT_EQ(m.VertexCount() % 8, 0u);
  const size_t sections = m.VertexCount() / 8;
  // Four faces of two triangles per interval; one interval fewer than sections per segment.
  EXPECT_EQ(m.TriangleCount(), (sections - road.SegmentCount()) * 8);
  ExpectWindingFacesNormals(m);
  // The bottom is thickness below the top, along the path's up.
  for (size_t s = 0; s < sections; ++s) {
    const Vec3 topLeft = m.Positions()[s * 8], bottomLeft = m.Positions()[s * 8 + 5];
    EXPECT_NEAR(Distance(topLeft, bottomLeft), 0.5f, 1e-4);
    EXPECT_NEAR(Dot(topLeft - bottomLeft, m.Normals()[s * 8]), 0.5f, 1e-4);
  }
}

TEST_F(Roads, AOnePointEditRebuildsOnlyTheSegmentsItReaches) {
  Path& road = MakePath(UnevenRoad());
  RoadMeshGenerator& gen = Make(road);
  ASSERT_EQ(gen.SegmentsRebuilt(), road.SegmentCount());
  const uint64_t version = gen.GetMesh().Version();

  // The editor raises one point, then lengthens an early leg (which moves every later
  // texture coordinate, but rebuilds nothing beyond the segments it reaches).
  platform::PathPoint raised = road.GetPoint(8);
  raised.position.y += 2;
  ASSERT_TRUE(road.SetPoint(8, raised));
  EXPECT_EQ(gen.SegmentsRebuilt(), road.SegmentCount() + 4);
  EXPECT_GT(gen.GetMesh().Version(), version);
  platform::PathPoint pulled = road.GetPoint(1);
  pulled.position.z -= 5;
  ASSERT_TRUE(road.SetPoint(1, pulled));
  EXPECT_EQ(gen.SegmentsRebuilt(), road.SegmentCount() + 4 + 3);

  // The patched mesh is the mesh a fresh build of the edited road gives.
  Path& same = MakePath(road.GetPoints(), PathInterpolation::kCatmullRom, "Same");
  const Mesh& fresh = Make(same, 0, "Fresh").GetMesh();
  const Mesh& patched = gen.GetMesh();
  ASSERT_EQ(patched.VertexCount(), fresh.VertexCount());
  EXPECT_EQ(patched.Indices(), fresh.Indices());
  for (size_t v = 0; v < fresh.VertexCount(); ++v) {
    ASSERT_EQ(patched.Positions()[v], fresh.Positions()[v]) << v;
    ASSERT_EQ(patched.Normals()[v], fresh.Normals()[v]) << v;
    ASSERT_EQ(patched.Uvs()[v], fresh.Uvs()[v]) << v;
  }
}

TEST_F(Roads, FollowTheirPathAndTheirOwnSettings) {
  Path& road = MakePath(Points({{0, 0, 0}, {0, 0, 10}}), PathInterpolation::kLinear);
  RoadMeshGenerator& gen = Make(road);
  EXPECT_EQ(gen.GetMesh().VertexCount(), 22u);
  gen.width = 2;
  gen.sampleSpacing = 2.5f;
  gen.Rebuild();
  EXPECT_EQ(gen.GetMesh().VertexCount(), 10u);
  EXPECT_NEAR(Distance(gen.GetMesh().Positions()[0], gen.GetMesh().Positions()[1]), 2, 1e-5);
  // Another path: every segment is built for it.
  Path& other =
      MakePath(Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 10}}), PathInterpolation::kLinear, "Other");
  const int64_t before = gen.SegmentsRebuilt();
  gen.SetPath(&other);
  EXPECT_EQ(gen.SegmentsRebuilt(), before + 2);
  EXPECT_EQ(gen.GetMesh().VertexCount(), 2u * 3 * 2);
  // A repeated point draws nothing for its empty segment, and no NaN for its neighbours.
  other.SetPoints(Points({{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 10}}));
  EXPECT_EQ(gen.GetMesh().VertexCount(), 2u * 3 * 2);
  for (const Vec3& p : gen.GetMesh().Positions())
    EXPECT_TRUE(Finite(p));
}

}  // namespace
}  // namespace path_test
