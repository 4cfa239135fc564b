#pragma once
// Publishes the level's wind and grass settings as global shader values every frame, so every
// swaying material (trunks, leaves, grass) reads one shared set of numbers, and switches the
// wind's debug view on or off. Republished even when unchanged: a change made while the level
// runs shows from the next frame; with several managers the last to run in a frame wins.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/scene/describe.h"

namespace game {

class EnvironmentManager : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EnvironmentManager";
  static void Describe(platform::TypeBuilder<EnvironmentManager>& t);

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
