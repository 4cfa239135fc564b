#pragma once
// Level 1 as shipped on the runner tests' straight road (0,0,0) to (0,0,1000), without its own
// obstacles, with the finish line and the obstacles a case places.
#include <functional>
#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "game/hazards/final_contoller.h"
#include "game/hazards/obstacle.h"
#include "game/runner/runner_fixture.h"

namespace hazards_test {

// The fixed step the fixture's frames run at.
inline constexpr double kFrame = 1.0 / 60;

struct Placed {
  std::string name;
  std::string kind;  // "Block" or "Breakable": templates/hazards/<kind>Obstacle.json
  float x, z;
};

class HazardsFixture : public runner_test::RunnerFixture {
 protected:
  // The finish line's fraction of the 1000-unit road: 0.06 puts it at z = 60.
  void Level(int32_t balance, const std::vector<Placed>& obstacles, float finishPercent = 0.06f,
             const std::function<void(platform::Json&)>& edit = {});
  // Presses at the centre to start the run and releases, keeping the centre lane.
  void Run();
  // Runs frames until done() or the seconds are up; false on the timeout.
  bool RunUntil(const std::function<bool()>& done, double seconds);
  double Now() const { return host_->Clock().now; }
  // The time of the first trace event of the kind whose key has the value; -1 when none.
  double FirstTime(const std::string& kind, const std::string& key, const platform::Json& value,
                   const std::string& key2 = "", const platform::Json& value2 = {}) const;
  // Names of the animation triggers set, in order, on animators whose path starts with prefix.
  std::vector<std::string> TriggersOn(const std::string& prefix) const;
  // The fall triggers ("Falling", "Falling2") set on the character's looks, in order.
  std::vector<std::string> Falls() const;

  game::Obstacle& ObstacleAt(const std::string& name) {
    return *Find(name).GetBehaviour<game::Obstacle>();
  }
  game::FinalContoller& Finish() { return *Scene().FindFirst<game::FinalContoller>(); }
  platform::Collider& PlayerCollider() {
    return *player_->GetObject().GetBehaviour<platform::Collider>();
  }
  std::vector<platform::Json> Reports() const;
};

}  // namespace hazards_test
