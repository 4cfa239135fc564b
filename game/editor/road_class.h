#pragma once
// One straight road of the editor's level: which way it runs, how long its straight part is and
// how far its end rises above its start.
#include <cstdint>
#include <utility>

#include "platform/math/vec3.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace game {

// Lower-case names, as scene and level files write them.
enum class Direction : int32_t { forward = 0, left = 1, right = 2, backward = 3 };

}  // namespace game

template <>
struct platform::EnumNames<game::Direction> {
  static constexpr std::pair<game::Direction, const char*> kNames[] = {
      {game::Direction::forward, "forward"},
      {game::Direction::left, "left"},
      {game::Direction::right, "right"},
      {game::Direction::backward, "backward"},
  };
};

namespace game {

// The world unit vector a road of that direction runs along.
constexpr platform::Vec3 DirectionVector(Direction d) {
  switch (d) {
    case Direction::left:
      return platform::Vec3::Left();
    case Direction::right:
      return platform::Vec3::Right();
    case Direction::backward:
      return platform::Vec3::Backward();
    case Direction::forward:
      break;
  }
  return platform::Vec3::Forward();
}

struct RoadClass {
  RoadClass() = default;
  RoadClass(Direction dir, int32_t len) : length(len), direction(dir) {}

  int32_t length = 0;
  Direction direction = Direction::forward;
  // Only the straight part rises; corner points stay level with the previous end.
  int32_t upDownValue = 0;

  static void DescribeRecord(platform::RecordBuilder<RoadClass>& r);
  friend bool operator==(const RoadClass& a, const RoadClass& b) = default;
};

}  // namespace game
