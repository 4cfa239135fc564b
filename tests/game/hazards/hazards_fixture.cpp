/*
 * Builds a level with chosen obstacles, steps it frame by frame and reads the outcome from
 * recorded events. A case calls Level first, then Run, then RunUntil; the queries after that only
 * read what the frames recorded.
 */
#include <gtest/gtest.h>

#include "hazards_fixture.h"

namespace hazards_test {

using platform::Json;
using testsupport::LevelContent;

void HazardsFixture::Level(int32_t balance, const std::vector<Placed>& obstacles,
                           float finishPercent, const std::function<void(Json&)>& edit) {
  Start(balance, {}, [&](Json& scene) {
    // Emptied before the loop below, which adds obstacles as top-level objects, so a case finds
    // one by its bare name.
    LevelContent::Object(scene, "Hazards")["children"] = Json::array();
    LevelContent::Fields(scene, "Finish", "PathPositioner")["percent"] = finishPercent;
    for (const Placed& o : obstacles)
      scene["objects"].push_back({{"name", o.name},
                                  {"template", "templates/hazards/" + o.kind + "Obstacle.json"},
                                  {"position", {o.x, 0, o.z}}});
    // Runs last, so a case can override anything set above.
    if (edit) edit(scene);
  });
}

void HazardsFixture::Run() {
  Press(kCentre);
  Release();
}

bool HazardsFixture::RunUntil(const std::function<bool()>& done, double seconds) {
  const double end = Now() + seconds;
  // A condition that already holds costs no frame; the timeout is noticed only after a frame has
  // passed the end.
  while (!done()) {
    if (Now() > end) return false;
    Frames(1);
  }
  return true;
}

double HazardsFixture::FirstTime(const std::string& kind, const std::string& key, const Json& value,
                                 const std::string& key2, const Json& value2) const {
  for (const Json& e : trace_)
    if (e["event"] == kind && e.value(key, Json()) == value &&
        (key2.empty() || e.value(key2, Json()) == value2))
      return e["time"].get<double>();
  return -1;
}

std::vector<std::string> HazardsFixture::TriggersOn(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const Json& e : Events("trigger"))
    if (e["set"] == true && e["animator"].get<std::string>().rfind(prefix, 0) == 0)
      out.push_back(e["name"].get<std::string>());
  return out;
}

std::vector<std::string> HazardsFixture::Falls() const {
  std::vector<std::string> out;
  for (const std::string& name : TriggersOn("PlayerRoot/Player/Looks/"))
    if (name.rfind("Falling", 0) == 0) out.push_back(name);
  return out;
}

std::vector<Json> HazardsFixture::Reports() const {
  std::vector<Json> out;
  for (const Json& e : Events("analytics"))
    if (e["report"] == "level_finished") out.push_back(e);
  return out;
}

}  // namespace hazards_test
