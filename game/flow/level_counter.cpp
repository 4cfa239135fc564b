/*
 * Turns the stored one-based counter into a scene of the build list. ReadLevelCounter lifts values
 * below 1 to 1, which keeps the zero-based index in ChooseLevelScene from going negative; that
 * function then wraps the index over the level scenes and loads by name.
 */
#include "game/flow/level_counter.h"

#include <vector>

#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/scene/scene_manager.h"
#include "platform/settings/settings_store.h"

namespace game {

int32_t ReadLevelCounter(const platform::Behaviour& reader) {
  auto& settings = reader.Service<platform::SettingsStore>();
  int32_t counter = settings.GetInt(kPlayerLevelKey, 1);
  if (counter < 1) {
    // Said once: the boot scene and the level's manager both read the same bad value.
    static const platform::SettingsStore* warnedStore = nullptr;
    static int32_t warnedValue = 0;
    // Keyed on both store and value, so a different bad value warns again.
    if (warnedStore != &settings || warnedValue != counter) {
      warnedStore = &settings;
      warnedValue = counter;
      reader.Service<platform::Log>().Warning(
          "stored \"PlayerLevel\" is " + std::to_string(counter) + ", below 1; reading it as 1");
    }
    counter = 1;
  }
  return counter;
}

void ChooseLevelScene(const platform::Behaviour& chooser, int32_t& level) {
  level = ReadLevelCounter(chooser) - 1;
  chooser.Service<platform::Log>().Debug(std::to_string(level) + " loading");

  auto& scenes = chooser.Service<platform::SceneManager>();
  const int32_t n = scenes.SceneCount();
  std::vector<std::string> levels;
  // Index 0 is the boot scene and is left out, so build index b becomes levels[b - 1].
  for (int32_t b = 1; b < n; ++b)
    levels.push_back(scenes.SceneName(b));

  const int32_t count = static_cast<int32_t>(levels.size());
  if (count == 0) {
    // The start-up check refuses such a list; this keeps a direct call from dividing by zero.
    chooser.Service<platform::Log>().Warning("the build list holds no level scene to load");
    return;
  }
  // With 5 level scenes, counter 6 gives index 5, which wraps to 0, the first level; the log line
  // above still shows 5.
  if (level >= count) level = level % count;
  if (scenes.ActiveSceneName() != levels[level]) scenes.LoadScene(levels[level]);
}

bool CheckBuildList(const platform::BuildList& list, std::string& error) {
  if (list.Count() < 2) {
    error = "the build list holds no level scene: it needs the boot scene, then at least one level";
    return false;
  }
  return true;
}

}  // namespace game
