#pragma once
// A scene driven in the host's frame order, with the diagnostics captured, and helpers to lay
// paths the way the level editor does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/frame_driver.h"
#include "platform/log/log.h"
#include "platform/path/path.h"
#include "platform/path/path_behaviours.h"
#include "platform/scene/type_registry.h"

namespace path_test {

inline platform::PathPoint At(float x, float y, float z) {
  platform::PathPoint p;
  p.position = {x, y, z};
  return p;
}

inline std::vector<platform::PathPoint> Points(std::initializer_list<platform::Vec3> positions) {
  std::vector<platform::PathPoint> out;
  for (platform::Vec3 v : positions)
    out.push_back(At(v.x, v.y, v.z));
  return out;
}

// Bezier handles along the line through the neighbours, each reaching a third of the way to
// the neighbour on its side, as the editor lays them.
inline std::vector<platform::PathPoint> WithHandles(std::vector<platform::PathPoint> pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    const platform::Vec3 here = pts[i].position;
    const platform::Vec3 prev = pts[i > 0 ? i - 1 : i].position;
    const platform::Vec3 next = pts[i + 1 < pts.size() ? i + 1 : i].position;
    const platform::Vec3 dir = (next - prev).Normalized();
    pts[i].type = platform::PathPointType::kSmoothFree;
    pts[i].tangent = here + dir * (platform::Distance(here, next) / 3);
    pts[i].tangent2 = here - dir * (platform::Distance(prev, here) / 3);
  }
  return pts;
}

// The level editor's layout: 20-unit legs, a corner of two extra points 20 apart, 1-unit
// steps where it nudges a point, heights raised point by point.
inline std::vector<platform::PathPoint> UnevenRoad() {
  return Points({{0, 0, 0},
                 {0, 0, 20},
                 {0, 0, 21},
                 {0, 0.5f, 41},
                 {0, 1, 42},
                 {14, 1.5f, 56},
                 {34, 2, 56},
                 {35, 2, 56},
                 {55, 2.5f, 56},
                 {69, 3, 70},
                 {69, 3, 90},
                 {69, 4, 91},
                 {69, 5, 111},
                 {55, 5, 125},
                 {35, 5, 125},
                 {34, 5, 125},
                 {14, 5, 125}});
}

inline bool Finite(platform::Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline ::testing::AssertionResult Near(platform::Vec3 a, platform::Vec3 b, float eps) {
  if (Finite(a) && Finite(b) && platform::Distance(a, b) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", "
         << b.z << "), apart " << platform::Distance(a, b) << " > " << eps;
}

class PathScene : public ::testing::Test {
 protected:
  PathScene() : driver(1.0 / 60) {
    platform::RegisterPathBehaviours(types);
    driver.scene.SetTypes(&types);
    driver.services.Provide<platform::Log>(&log);
    driver.services.Provide<platform::Trace>(&trace);
    log.SetWarningOut([this](const std::string& w) { warnings.push_back(w); });
  }

  platform::Path& MakePath(
      std::vector<platform::PathPoint> pts,
      platform::PathInterpolation kind = platform::PathInterpolation::kCatmullRom,
      const std::string& name = "Road") {
    platform::SceneObject& o = driver.scene.CreateObject(name);
    platform::Path& p = driver.scene.AddBehaviour<platform::Path>(o);
    p.SetInterpolation(kind);
    p.SetPoints(std::move(pts));
    return p;
  }

  void Seconds(double s) { driver.Steps(static_cast<int>(std::lround(s / driver.dt))); }

  // The diagnostics outlive the scene, which unloads with the driver.
  platform::TypeRegistry types;
  platform::Trace trace;
  platform::Log log{trace};
  std::vector<std::string> warnings;
  platform_test::FrameDriver driver;
};

}  // namespace path_test
