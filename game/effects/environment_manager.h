#pragma once
// Publishes the level's wind and grass settings as global shader values every frame, so every
// swaying material (trunks, leaves, grass) reads one shared set of numbers, and switches the
// wind's debug view on or off. Republished even when unchanged: a change made while the level
// runs shows from the next frame; with several managers the last to run in a frame wins.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/fields.h"

namespace game {

class EnvironmentManager : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EnvironmentManager";
  static void Describe(host::TypeBuilder<EnvironmentManager>& t) {
    const char* trunks = "Base wind animate the trunks";
    const char* bursts =
        "Bursts are managed by a moving World-Space noise that multiply the base wind speed and "
        "power";
    const char* leaves = "Micro wind animate the leaves";
    t.Field("baseWindPower", &EnvironmentManager::baseWindPower)
        .Group("Base Wind")
        .Range(0, 5)
        .Help(trunks);
    t.Field("baseWindSpeed", &EnvironmentManager::baseWindSpeed).Help(trunks);
    t.Field("burstsPower", &EnvironmentManager::burstsPower)
        .Group("Wind Bursts")
        .Range(0, 10)
        .Help(bursts);
    t.Field("burstsSpeed", &EnvironmentManager::burstsSpeed).Help(bursts);
    t.Field("burstsScale", &EnvironmentManager::burstsScale).Help(bursts);
    t.Field("microPower", &EnvironmentManager::microPower)
        .Group("Micro Wind")
        .Range(0, 1)
        .Help(leaves);
    t.Field("microSpeed", &EnvironmentManager::microSpeed).Help(leaves);
    t.Field("microFrequency", &EnvironmentManager::microFrequency).Help(leaves);
    t.Field("renderDistance", &EnvironmentManager::renderDistance).Group("Grass");
    t.Field("showWind", &EnvironmentManager::showWind).Group("Debug");
  }

  void OnFrame() override;

  float baseWindPower = 3;
  float baseWindSpeed = 1;
  float burstsPower = 0.5f;
  float burstsSpeed = 5;
  float burstsScale = 10;
  float microPower = 0.1f;
  float microSpeed = 1;
  float microFrequency = 3;
  float renderDistance = 30;
  bool showWind = false;
};

}  // namespace game
