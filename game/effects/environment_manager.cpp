#include "game/effects/environment_manager.h"

#include "platform/render/shader.h"

namespace game {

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
