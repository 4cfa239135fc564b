/*
 * Copies nine floats and one on/off switch from the component's fields into the global shader
 * state. Describe binds each field to the name scenes use for it, with its group, range and help
 * text; OnFrame then pushes the current values through ids it resolves on its first run. Data
 * flows one way, from fields to shader globals, and no value is kept between frames apart from
 * those ids.
 */
#include "game/effects/environment_manager.h"

#include "platform/render/shader.h"
#include "platform/scene/type_builder.h"

namespace game {

void EnvironmentManager::Describe(platform::TypeBuilder<EnvironmentManager>& t) {
  // The help texts are held in locals because the fields of one group share the same sentence.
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
  static const int32_t windPower = platform::PropertyToId("WindPower");
  static const int32_t windSpeed = platform::PropertyToId("WindSpeed");
  // These locals end in Id because the plain names would hide the members whose values are written
  // below.
  static const int32_t burstsPowerId = platform::PropertyToId("WindBurstsPower");
  static const int32_t burstsSpeedId = platform::PropertyToId("WindBurstsSpeed");
  static const int32_t burstsScaleId = platform::PropertyToId("WindBurstsScale");
  static const int32_t microPowerId = platform::PropertyToId("MicroPower");
  static const int32_t microSpeedId = platform::PropertyToId("MicroSpeed");
  static const int32_t microFrequencyId = platform::PropertyToId("MicroFrequency");
  static const int32_t grassDistance = platform::PropertyToId("GrassRenderDist");
  // A keyword rather than a float, yet its name is turned into an id the same way.
  static const int32_t debugView = platform::PropertyToId("_WINDDEBUGVIEW_ON");
  platform::ShaderGlobals& globals = Service<platform::ShaderGlobals>();
  globals.SetFloat(windPower, baseWindPower);
  globals.SetFloat(windSpeed, baseWindSpeed);
  globals.SetFloat(burstsPowerId, burstsPower);
  globals.SetFloat(burstsSpeedId, burstsSpeed);
  globals.SetFloat(burstsScaleId, burstsScale);
  globals.SetFloat(microPowerId, microPower);
  globals.SetFloat(microSpeedId, microSpeed);
  globals.SetFloat(microFrequencyId, microFrequency);
  globals.SetFloat(grassDistance, renderDistance);
  // Both branches are needed: a global keyword stays as it was last set, so without the disable
  // the debug view would remain on after showWind is cleared.
  if (showWind)
    globals.EnableKeyword(debugView);
  else
    globals.DisableKeyword(debugView);
}

}  // namespace game
