// The path itself: point edits, what an edit invalidates, evaluation by distance on awkward
// input, and projection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "path_fixture.h"

namespace path_test {
namespace {

using platform::Path;
using platform::PathInterpolation;
using platform::PathPoint;
using platform::Vec3;

using PathEdits = PathScene;

TEST_F(PathEdits, SetPointAppendsAtTheCountAndRefusesBeyond) {
  Path& p = MakePath({});
  EXPECT_EQ(p.PointCount(), 0);
  EXPECT_FLOAT_EQ(p.Length(), 0);

  EXPECT_TRUE(p.SetPoint(0, At(0, 0, 0)));
  EXPECT_FALSE(p.SetPoint(2, At(0, 0, 40)));
  EXPECT_FALSE(p.SetPoint(-1, At(0, 0, 40)));
  EXPECT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings.back().find("cannot set point -1"), std::string::npos) << warnings.back();
  EXPECT_EQ(p.PointCount(), 1);

  EXPECT_TRUE(p.SetPoint(1, At(0, 0, 20)));
  EXPECT_TRUE(p.SetPoint(2, At(0, 0, 40)));
  EXPECT_EQ(p.PointCount(), 3);
  EXPECT_NEAR(p.Length(), 40, 1e-3);
  // Moving the end point changes the length at once.
  EXPECT_TRUE(p.SetPoint(2, At(0, 0, 50)));
  EXPECT_NEAR(p.Length(), 50, 1e-3);
  EXPECT_EQ(p.GetPoint(2).position, (Vec3{0, 0, 50}));

  // Nothing that is not a number gets in.
  PathPoint bad = At(0, 0, 60);
  bad.position.y = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(p.SetPoint(3, bad));
  EXPECT_EQ(p.PointCount(), 3);
  EXPECT_EQ(warnings.size(), 3u);
}

TEST_F(PathEdits, PointsGoRoundTripAndHandlesFollowTheirType) {
  std::vector<PathPoint> pts = Points({{0, 0, 0}, {3, 1, 20}, {-2, 0, 40}});
  for (size_t i = 0; i < pts.size(); ++i) {
    pts[i].type = platform::PathPointType::kBroken;
    pts[i].tangent = pts[i].position + Vec3{1, 0, 2};
    pts[i].tangent2 = pts[i].position + Vec3{0, 3, -1};
    pts[i].normal = Vec3{0.1f * float(i), 1, 0};
    pts[i].size = 1.5f + float(i);
    pts[i].color = {0.25f, 0.5f, 1, 1};
  }
  Path& p = MakePath({});
  p.SetPoints(pts);
  EXPECT_EQ(p.GetPoints(), pts);
  EXPECT_EQ(p.GetPoint(1), pts[1]);

  // A mirrored point's backward handle is its forward one turned round; a free one keeps its
  // own length on the same line.
  PathPoint m = At(10, 0, 10);
  m.tangent = {10, 0, 14};
  m.tangent2 = {99, 99, 99};
  ASSERT_TRUE(p.SetPoint(1, m));
  EXPECT_TRUE(Near(p.GetPoint(1).tangent2, {10, 0, 6}, 1e-5f));
  m.type = platform::PathPointType::kSmoothFree;
  m.tangent2 = {10, 2, 10};
  ASSERT_TRUE(p.SetPoint(1, m));
  EXPECT_TRUE(Near(p.GetPoint(1).tangent2, {10, 0, 8}, 1e-5f));
}

TEST_F(PathEdits, AnEditTouchesOnlyTheSegmentsItsPointReaches) {
  Path& edited = MakePath(UnevenRoad(), PathInterpolation::kCatmullRom, "Edited");
  ASSERT_EQ(edited.SegmentCount(), 16);
  struct Case {
    int32_t point;
    int32_t first, last;
  };
  for (const Case c : {Case{8, 6, 9}, Case{0, 0, 1}, Case{16, 14, 15}, Case{1, 0, 2}}) {
    const uint64_t before = edited.Version();
    PathPoint raised = edited.GetPoint(c.point);
    raised.position.y += 3;
    ASSERT_TRUE(edited.SetPoint(c.point, raised));
    EXPECT_GT(edited.Version(), before);
    const platform::SegmentRange r = edited.ChangedSince(before);
    EXPECT_EQ(r.first, c.first) << "point " << c.point;
    EXPECT_EQ(r.last, c.last) << "point " << c.point;
  }
  // Appending changes the new segment and the ones whose curve now reaches the new point.
  const uint64_t before = edited.Version();
  ASSERT_TRUE(edited.SetPoint(17, At(0, 5, 125)));
  const platform::SegmentRange r = edited.ChangedSince(before);
  EXPECT_EQ(r.first, 15);
  EXPECT_EQ(r.last, 16);

  // What the edits left is what a path built whole from the same points gives, bit for bit:
  // no stale table survives a rebuild of part of the path.
  Path& whole = MakePath(edited.GetPoints(), PathInterpolation::kCatmullRom, "Whole");
  ASSERT_EQ(whole.Length(), edited.Length());
  for (int i = 0; i <= 400; ++i) {
    const float d = edited.Length() * float(i) / 400;
    const platform::PathSample a = edited.Evaluate(d), b = whole.Evaluate(d);
    ASSERT_EQ(a.position, b.position) << "at " << d;
    ASSERT_EQ(a.forward, b.forward) << "at " << d;
  }
}

TEST_F(PathEdits, SwitchingTheInterpolationChangesEverySegment) {
  Path& p = MakePath(UnevenRoad());
  const uint64_t before = p.Version();
  const float catmullRom = p.Length();
  p.SetInterpolation(PathInterpolation::kLinear);
  const platform::SegmentRange r = p.ChangedSince(before);
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.last, p.SegmentCount() - 1);
  // Straight legs are the shortest way through the same points.
  float legs = 0;
  for (size_t i = 1; i < p.GetPoints().size(); ++i)
    legs += platform::Distance(p.GetPoints()[i - 1].position, p.GetPoints()[i].position);
  EXPECT_NEAR(p.Length(), legs, 1e-3);
  EXPECT_GT(catmullRom, legs);
}

// Evaluation by distance on input the editor can produce mid-edit.
struct Degenerate {
  const char* name;
  std::vector<Vec3> points;
};

class DegeneratePaths : public PathScene,
                        public ::testing::WithParamInterface<std::tuple<Degenerate, int>> {};

TEST_P(DegeneratePaths, GiveWholeFramesAndNoNaN) {
  const auto& [c, kind] = GetParam();
  std::vector<PathPoint> pts;
  for (Vec3 v : c.points)
    pts.push_back(At(v.x, v.y, v.z));
  Path& p = MakePath(kind == 1 ? WithHandles(pts) : pts, static_cast<PathInterpolation>(kind));
  const float length = p.Length();
  ASSERT_TRUE(std::isfinite(length));
  ASSERT_GE(length, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float d :
       {-5.0f, 0.0f, length * 0.25f, length * 0.5f, length * 0.75f, length, length + 5, nan}) {
    const platform::PathSample s = p.Evaluate(d);
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(d));
    EXPECT_TRUE(Finite(s.position));
    EXPECT_NEAR(s.forward.Length(), 1, 1e-4);
    EXPECT_NEAR(s.up.Length(), 1, 1e-4);
    EXPECT_NEAR(Dot(s.forward, s.up), 0, 1e-4);
    EXPECT_TRUE(std::isfinite(s.distance) && s.distance >= 0 && s.distance <= length);
    EXPECT_TRUE(std::isfinite(s.percent) && s.percent >= 0 && s.percent <= 1);
    const float back = p.Project(s.position + Vec3{0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(std::isfinite(back) && back >= 0 && back <= length);
  }
  if (!c.points.empty()) {
    EXPECT_TRUE(Near(p.Evaluate(0).position, c.points.front(), 1e-4f));
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, DegeneratePaths,
    ::testing::Combine(
        ::testing::Values(
            Degenerate{"empty", {}}, Degenerate{"one point", {{1, 2, 3}}},
            Degenerate{"two equal points", {{1, 0, 1}, {1, 0, 1}}},
            Degenerate{"repeated start", {{0, 0, 0}, {0, 0, 0}, {0, 0, 20}}},
            Degenerate{"repeated middle", {{0, 0, 0}, {0, 0, 20}, {0, 0, 20}, {20, 0, 20}}},
            Degenerate{"all the same", {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
            Degenerate{"folds back", {{0, 0, 0}, {0, 0, 20}, {0, 0, 0}}},
            Degenerate{"straight up", {{0, 0, 0}, {0, 10, 0}, {0, 20, 0}}},
            Degenerate{"1-unit next to 20", {{0, 0, 0}, {0, 0, 20}, {0, 0, 21}, {20, 0, 21}}}),
        ::testing::Values(0, 1, 2, 3)),
    [](const auto& info) {
      std::string n =
          std::string(std::get<0>(info.param).name) + "_" +
          platform::EnumNames<PathInterpolation>::kNames[std::get<1>(info.param)].second;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(PathEdits, ARepeatedPointTakesItsWayFromItsNeighbours) {
  for (int kind = 0; kind < 4; ++kind) {
    Path& p = MakePath(Points({{0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}}),
                       static_cast<PathInterpolation>(kind), "R" + std::to_string(kind));
    SCOPED_TRACE(kind);
    // The zero-length first segment faces where the road goes next, not a default +z.
    EXPECT_TRUE(Near(p.EvaluateInSegment(0, 0).forward, {1, 0, 0}, 1e-3f));
    EXPECT_TRUE(Near(p.Evaluate(0).forward, {1, 0, 0}, 1e-3f));
  }
  Path& empty = MakePath({});
  const platform::PathSample s = empty.Evaluate(3);
  EXPECT_EQ(s.position, Vec3::Zero());
  EXPECT_EQ(s.forward, Vec3::Forward());
  EXPECT_EQ(s.up, Vec3::Up());
}

TEST_F(PathEdits, UpFollowsTheNormalsSquareToTheWay) {
  std::vector<PathPoint> pts = Points({{0, 0, 0}, {0, 0, 20}, {0, 10, 40}});
  pts[0].normal = {0, 1, 0};
  pts[1].normal = {1, 1, 0};  // banked: not unit, and interpolated
  pts[2].normal = {0, 1, 0};
  Path& p = MakePath(pts, PathInterpolation::kLinear);
  EXPECT_TRUE(Near(p.Evaluate(10).up, Vec3{0.5f, 1, 0}.Normalized(), 1e-4f));
  // Up the rise, up is the banked normal turned square to the way: it leans back.
  const Vec3 f = Vec3{0, 10, 20}.Normalized();
  const float t = 5 / Distance(pts[1].position, pts[2].position);
  const Vec3 n = LerpUnclamped(pts[1].normal, pts[2].normal, t);
  const platform::PathSample rise = p.Evaluate(20 + 5);
  EXPECT_TRUE(Near(rise.forward, f, 1e-4f));
  EXPECT_TRUE(Near(rise.up, (n - f * Dot(n, f)).Normalized(), 1e-4f));
  EXPECT_LT(rise.up.z, 0);
}

TEST_F(PathEdits, ProjectFindsTheNearestPlaceAlongThePath) {
  Path& road = MakePath(UnevenRoad());
  for (float d : {0.0f, 3.0f, 20.5f, 44.0f, 70.3f, 101.0f, road.Length() - 1}) {
    const platform::PathSample s = road.Evaluate(d);
    // A little off the road, to the side: the nearest place is still where it was sampled.
    EXPECT_NEAR(road.Project(s.position + s.Right() * 0.3f + s.up * 0.2f), d, 2e-3) << d;
  }
  Path& line = MakePath(Points({{0, 0, 0}, {0, 0, 40}}), PathInterpolation::kLinear, "Line");
  EXPECT_NEAR(line.Project({0, 0, 55}), 40, 1e-4);
  EXPECT_NEAR(line.Project({0, 0, -10}), 0, 1e-4);
  EXPECT_NEAR(line.Project({3, 7, 12}), 12, 1e-3);

  // Folding back, the later leg is the nearer one here.
  Path& fold =
      MakePath(Points({{0, 0, 0}, {0, 0, 20}, {5, 0, 0}}), PathInterpolation::kLinear, "Fold");
  const Vec3 q{4.5f, 0, 0.5f}, turn{0, 0, 20};
  EXPECT_NEAR(fold.Project(q), 20 + Dot(q - turn, (Vec3{5, 0, 0} - turn).Normalized()), 1e-3);
}

// A road that winds back on itself: switchbacks a few units apart, a loop crossing its own
// legs, and a rise, so the boxes of many segments overlap and near ties are everywhere.
std::vector<PathPoint> WindingRoad() {
  std::vector<PathPoint> pts;
  for (int leg = 0; leg < 12; ++leg)
    for (int k = 0; k <= 6; ++k) {
      const float x = (leg % 2 == 0 ? k : 6 - k) * 7.0f;
      pts.push_back(At(x, 0.25f * static_cast<float>(leg),
                       3.0f * static_cast<float>(leg) + ((k % 2) ? 0.5f : 0.0f)));
    }
  for (int k = 0; k < 24; ++k) {
    const float a = 0.5f * static_cast<float>(k);
    pts.push_back(
        At(20 + 12 * std::sin(a), 1 + 0.1f * static_cast<float>(k), 18 + 12 * std::cos(a)));
  }
  return pts;
}

uint32_t Bits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Projection skips the segments its bounds rule out: it must agree with the walk over every
// segment to the last bit, near ties and exact ties (a point where two segments meet, a road
// retracing itself) included, for every kind of curve, and again after an edit.
TEST_F(PathEdits, ProjectAgreesWithTheWalkOverEverySegmentToTheBit) {
  std::mt19937 rng(20261226);
  std::uniform_real_distribution<float> x(-10, 55), y(-3, 6), z(-10, 45), unit(0, 1);
  int index = 0;
  for (PathInterpolation kind : {PathInterpolation::kCatmullRom, PathInterpolation::kBezier,
                                 PathInterpolation::kBSpline, PathInterpolation::kLinear}) {
    std::vector<PathPoint> pts = WindingRoad();
    if (kind == PathInterpolation::kBezier) pts = WithHandles(pts);
    Path& road = MakePath(pts, kind, "Winding" + std::to_string(index++));
    auto check = [&](Vec3 q) {
      EXPECT_EQ(Bits(road.Project(q)), Bits(road.ProjectEverySegment(q)))
          << "at (" << q.x << ", " << q.y << ", " << q.z << "), kind " << int(kind);
    };
    for (int edit = 0; edit < 2; ++edit) {
      for (int i = 0; i < 3000; ++i)
        check({x(rng), y(rng), z(rng)});
      // On the curve and just off it, and at the points, where neighbouring segments meet.
      for (int i = 0; i < 500; ++i) {
        const platform::PathSample s = road.Evaluate(unit(rng) * road.Length());
        check(s.position);
        check(s.position + s.up * 0.01f);
      }
      for (const PathPoint& p : road.GetPoints())
        check(p.position);
      // Far away, where every box is about as near as every other.
      for (int i = 0; i < 50; ++i)
        check({x(rng) * 1000, y(rng) * 1000, z(rng) * 1000});
      PathPoint moved = road.GetPoint(40);
      moved.position = moved.position + Vec3{3, 1, -8};
      ASSERT_TRUE(road.SetPoint(40, moved));
    }
  }

  // Three passes over the same straight line: every place on it is exactly as near to each
  // pass, and the first pass wins.
  Path& retrace = MakePath(Points({{0, 0, 0}, {16, 0, 0}, {0, 0, 0}, {16, 0, 0}}),
                           PathInterpolation::kLinear, "Retrace");
  for (int i = 1; i < 16; ++i) {
    const Vec3 q{static_cast<float>(i), 2, 0};
    EXPECT_EQ(Bits(retrace.Project(q)), Bits(retrace.ProjectEverySegment(q))) << i;
    EXPECT_NEAR(retrace.Project(q), static_cast<float>(i), 1e-4) << i;
  }
}
}  // namespace
}  // namespace path_test
