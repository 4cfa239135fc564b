#pragma once

namespace game {

// The reaction of one kind of obstacle, plugged in as a second behaviour on the obstacle's
// object beside its Obstacle; a new kind of obstacle is a new implementation of this.
class ObstacleIF {
 public:
  virtual ~ObstacleIF() = default;
  virtual void Action() = 0;
};

}  // namespace game
