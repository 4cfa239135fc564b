#include "game/effects/environment_manager.h"

#include "platform/render/shader.h"
#include "platform/scene/type_builder.h"

namespace game {

void EnvironmentManager::Describe(host::TypeBuilder<EnvironmentManager>& t) {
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

void EnvironmentManager::OnFrame() {
  // Names looked up once; every frame writes by id.
  static const int32_t windPower = host::PropertyToId("WindPower");
  static const int32_t windSpeed = host::PropertyToId("WindSpeed");
  static const int32_t burstsPowerId = host::PropertyToId("WindBurstsPower");
  static const int32_t burstsSpeedId = host::PropertyToId("WindBurstsSpeed");
  static const int32_t burstsScaleId = host::PropertyToId("WindBurstsScale");
  static const int32_t microPowerId = host::PropertyToId("MicroPower");
  static const int32_t microSpeedId = host::PropertyToId("MicroSpeed");
  static const int32_t microFrequencyId = host::PropertyToId("MicroFrequency");
  static const int32_t grassDistance = host::PropertyToId("GrassRenderDist");
  static const int32_t debugView = host::PropertyToId("_WINDDEBUGVIEW_ON");
  host::ShaderGlobals& globals = Service<host::ShaderGlobals>();
  globals.SetFloat(windPower, baseWindPower);
  globals.SetFloat(windSpeed, baseWindSpeed);
  globals.SetFloat(burstsPowerId, burstsPower);
  globals.SetFloat(burstsSpeedId, burstsSpeed);
  globals.SetFloat(burstsScaleId, burstsScale);
  globals.SetFloat(microPowerId, microPower);
  globals.SetFloat(microSpeedId, microSpeed);
  globals.SetFloat(microFrequencyId, microFrequency);
  globals.SetFloat(grassDistance, renderDistance);
  if (showWind)
    globals.EnableKeyword(debugView);
  else
    globals.DisableKeyword(debugView);
}

}  // namespace game
