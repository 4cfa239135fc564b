#pragma once
// A point of a path, as a scene file lists it: where it is, its two Bezier handles, the way up
// there, its size (the road's width factor) and its colour. All in world space.
#include <cstdint>
#include <utility>

#include "platform/math/color.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

// How a point's two handles relate: mirrored (the backward handle is the forward one turned
// round), broken (independent), or smooth with lengths of their own (same line, opposite sides).
enum class PathPointType : int32_t { kSmoothMirrored = 0, kBroken = 1, kSmoothFree = 2 };

template <>
struct EnumNames<PathPointType> {
  static constexpr std::pair<PathPointType, const char*> kNames[] = {
      {PathPointType::kSmoothMirrored, "SmoothMirrored"},
      {PathPointType::kBroken, "Broken"},
      {PathPointType::kSmoothFree, "SmoothFree"},
  };
};

struct PathPoint {
  PathPointType type = PathPointType::kSmoothMirrored;
  Vec3 position;
  // The handles are positions, not offsets: `tangent` leads towards the next point, `tangent2`
  // back towards the previous one. Only Bezier paths use them.
  Vec3 tangent;
  Vec3 tangent2;
  Vec3 normal = Vec3::Up();
  float size = 1;
  ColorRGBA color = ColorRGBA::White();

  static void DescribeRecord(RecordBuilder<PathPoint>& r);
  friend bool operator==(const PathPoint& a, const PathPoint& b) = default;
};

// The point with its backward handle brought in line with its type (`tangent` leads).
PathPoint WithHandleRule(PathPoint p);

}  // namespace platform
