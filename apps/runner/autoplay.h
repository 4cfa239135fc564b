#pragma once
// The demo mode: a player's finger made of code. Before each frame it reads the active level
// and feeds the one pointer: a press to start, then a held drag that steers towards the green
// items ahead and round the red ones and the obstacles, and taps on the win and lose panels'
// buttons. It sees only what a player sees (the scene), and the same scene, seed and time step
// give the same pointer events.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/ref.h"
#include "platform/frame/host.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"
#include "platform/path/path_follower.h"

namespace game {
class GameManager;
class PlayerMove;
}  // namespace game

namespace runner {

class Autoplay {
 public:
  explicit Autoplay(platform::Host& host);

  // Call before every host.RunFrame(dt).
  void BeforeFrame();

 private:
  // What the road ahead holds for the planner, in the path's frame: along the path from sMin
  // to sMax, sideways (right positive) from xMin to xMax.
  enum class Kind : uint8_t { kNatural, kHarmful, kObstacle };
  struct Thing {
    Kind kind = Kind::kNatural;
    float sMin = 0, sMax = 0, xMin = 0, xMax = 0;
    // The greatest sMax of this thing and those before it (in order of sMin): the plan starts
    // at the first thing whose reach is not all behind the character.
    float reach = 0;
    platform::ObjectRef object;
  };
  enum class Phase : uint8_t { kIdle, kWaiting, kSteering, kEnded, kTapping };

  // Upper bounds of the planner's grid, so planning never reaches the heap.
  static constexpr int kMaxSlices = 64;
  static constexpr int kMaxCells = 81;
  // Rows of values are padded by this many cells a side, worth +infinity, so the search over
  // the moves of a slice needs no bounds tests; at least the moves a slice allows.
  static constexpr int kPad = 4;

  void Reset();
  void Scan(game::PlayerMove& player, platform::Path& path);
  void Steer(game::PlayerMove& player, platform::PathFollower& follower, float dt);
  float Plan(float s, float x, float speed);
  void Tap(const platform::SceneObject* panel, float dt);
  // Glides the pointer towards x, y at a finger's speed; false until it is there.
  bool GlideTo(float x, float y, float dt);
  void Down();
  void Up();

  platform::Host& host_;
  const platform::Scene* scene_ = nullptr;
  int sceneLoads_ = -1;
  int framesInScene_ = 0;
  uint64_t pathVersion_ = 0;
  bool scanned_ = false;
  Phase phase_ = Phase::kIdle;
  double phaseStart_ = 0;

  // The pointer as this finger last put it.
  float pointerX_ = 0, pointerY_ = 0;
  bool held_ = false;
  bool tapped_ = false;
  double pressTime_ = 0;
  // Where the steering drag began on screen, and the character's offset then.
  float pressX_ = 0;
  float anchor_ = 0;

  float characterRadius_ = 0.45f;
  bool lawn_ = false;    // a lawn to mow: weave instead of picking items
  float weaveSide_ = 1;  // the edge steered for, -1 left or 1 right
  float planned_ = 0;
  std::vector<Thing> things_;

  // The planner's grid: time slices ahead by sideways cells.
  int slices_ = 0, cells_ = 0;
  float cellWidth_ = 0.1f, halfWidth_ = 0;
  // Rows of cost_ below costRows_ may hold the last plan's stamps; the rest are zeros.
  int costRows_ = 0;
  std::array<std::array<float, kMaxCells>, kMaxSlices> cost_{};
  std::array<std::array<float, kMaxCells + 2 * kPad>, kMaxSlices> value_{};
  std::array<std::array<int8_t, kMaxCells>, kMaxSlices> step_{};
};

}  // namespace runner
