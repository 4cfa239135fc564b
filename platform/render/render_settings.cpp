#include "platform/render/render_settings.h"

#include "platform/core/scene.h"

namespace host {

Json RenderSettings::Dump() const {
  Json j = Json::object();
  j["fog"] = fog;
  j["fogColor"] = JsonColor(fogColor);
  j["fogDensity"] = JsonFloat(fogDensity);
  j["ambientColor"] = JsonColor(ambientColor);
  j["skybox"] = skybox ? Json(skybox->path) : Json(nullptr);
  return j;
}

void SceneRenderSettings::OnCreate() {
  RenderSettings* s = GetScene().GetServices().Find<RenderSettings>();
  if (!s) return;
  live.settings = s;
  s->fog = fog;
  s->fogColor = fogColor;
  s->fogDensity = fogDensity;
  s->ambientColor = ambientColor;
  s->skybox = skybox;
}

}  // namespace host
