#pragma once
// Level layouts of any size, laid by the editor's rules (docs/editor.md) for the tests and the
// benchmark. After the first road, straight on, every road turns a square corner (three points:
// the most a road can add), 20 units with a rise on its straight part. The roads climb and fall
// in a sawtooth that only ever heads right, so no stretch of road lies on another and the tiles
// along them never pile up. Items stand where the editor shows its tiles, as a click puts them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/editor/level_file.h"
#include "platform/math/mathf.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"

namespace level_maker {

// The editor's item lists, in its order; the fourth floats 2 units above its tile.
inline const std::array<std::string, 5> kItems = {
    "templates/items/NaturalItem.json", "templates/items/HarmfulItem.json",
    "templates/hazards/BlockObstacle.json", "templates/items/SmogCloud.json",
    "templates/hazards/BreakableObstacle.json"};
constexpr size_t kFloatingItem = 3;
constexpr float kFloatHeight = 2;

// The design scene's tile lanes: across the road, and the lift off it.
constexpr std::array<float, 3> kLanes = {-1.5f, 0.0f, 1.5f};
constexpr float kTileLift = 0.05f;
constexpr int32_t kTilesPerRoad = 10;

struct Options {
  int32_t roads = 1;
  // Spread evenly over all the tiles, the five kinds in turn.
  int32_t items = 0;
  // Pairs of roads before the sawtooth turns from climbing to falling or back.
  int32_t pairsPerSlope = 50;
  // Point 0: a sawtooth of the format's 4,096 roads runs 123,000 units to the right, so it
  // starts far enough left to stay within the format's 100,000 either way.
  platform::Vec3 start{-60000, 0, 0};
  // 1: the editor's geometry. Below 1 every point moves towards `start` by that factor, so many
  // roads fit the reader's 50,000 units of road; the roads' record stays as laid (the editor
  // continues from the points it is given).
  float scale = 1;
};

inline platform::Vec3 DirectionOf(int32_t d) {
  switch (d) {
    case 1:
      return platform::Vec3::Left();
    case 2:
      return platform::Vec3::Right();
    case 3:
      return platform::Vec3::Backward();
    default:
      return platform::Vec3::Forward();
  }
}

inline game::LevelLayout Make(const Options& o) {
  game::LevelLayout l;
  constexpr float kLeg = 20;
  constexpr int32_t kRises[4] = {0, 2, 0, -2};
  platform::Vec3 at = o.start;
  l.points.push_back(at);
  for (int32_t i = 0; i < o.roads; ++i) {
    // Right, then up or down the slope: 0 forward, 2 right, 3 backward.
    const bool climbing = ((i - 1) / 2 / std::max(1, o.pairsPerSlope)) % 2 == 0;
    const int32_t d = i == 0 ? 0 : i % 2 == 1 ? 2 : climbing ? 0 : 3;
    const game::LevelRoad road{d, 20, kRises[i % 4]};
    const platform::Vec3 v = DirectionOf(d);
    const platform::Vec3 rise{0, static_cast<float>(road.rise), 0};
    if (i > 0) {
      at = at + DirectionOf(l.roads.back().direction) * kLeg;
      l.points.push_back(at);
      at = at + v * kLeg;
      l.points.push_back(at);
    }
    at = at + v * static_cast<float>(road.length) + rise;
    l.points.push_back(at);
    l.roads.push_back(road);
  }
  for (platform::Vec3& p : l.points)
    p = o.start + (p - o.start) * o.scale;

  for (const std::string& prefab : kItems)
    l.items.push_back({prefab, {}});
  if (o.items <= 0) return l;
  // The tiles as the lanes' object controllers spread them: evenly by distance along the road.
  platform::Path path;
  std::vector<platform::PathPoint> points(l.points.size());
  for (size_t i = 0; i < points.size(); ++i)
    points[i].position = points[i].tangent = points[i].tangent2 = l.points[i];
  path.SetPoints(std::move(points));
  const float length = path.Length();
  const int64_t perLane = int64_t{o.roads} * kTilesPerRoad;
  const int64_t tiles = perLane * static_cast<int64_t>(kLanes.size());
  for (int64_t j = 0; j < o.items; ++j) {
    const int64_t t = j * tiles / o.items;
    const int64_t i = t / static_cast<int64_t>(kLanes.size());
    const float f = perLane > 1 ? float(i) / float(perLane - 1) : 0.0f;
    const platform::PathSample s = path.Evaluate(length * platform::LerpUnclamped(0.0f, 1.0f, f));
    const size_t kind = static_cast<size_t>(j) % kItems.size();
    platform::Vec3 p =
        s.position + s.Right() * kLanes[static_cast<size_t>(t) % kLanes.size()] + s.up * kTileLift;
    if (kind == kFloatingItem) p = p + platform::Vec3{0, kFloatHeight, 0};
    // Placing and saving turns a zero of either sign into +0, so the items start that way.
    platform::Quat q = s.Rotation();
    q = {q.x + 0.0f, q.y + 0.0f, q.z + 0.0f, q.w + 0.0f};
    l.items[kind].poses.push_back({p, q});
  }
  return l;
}

}  // namespace level_maker
