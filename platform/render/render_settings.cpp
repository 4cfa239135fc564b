#include "platform/render/render_settings.h"

#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"

namespace platform {

template <>
struct FieldCodec<RenderSettingsView> {
  static constexpr const char* kKind = "render settings";
  static void Read(RenderSettingsView&, const Json& j, const std::string& at, LoadContext&) {
    throw LoadError(at, "the live settings are not read from a file, found " + JsonPreview(j));
  }
  static Json Write(const RenderSettingsView& v) {
    return v.settings ? v.settings->Dump() : Json(nullptr);
  }
  static void Copy(RenderSettingsView&, const RenderSettingsView&, const CopyMap&) {}
};

void SceneRenderSettings::Describe(TypeBuilder<SceneRenderSettings>& t) {
  t.Field("fog", &SceneRenderSettings::fog);
  t.Field("fogColor", &SceneRenderSettings::fogColor);
  t.Field("fogDensity", &SceneRenderSettings::fogDensity).Range(0, 1);
  t.Field("ambientColor", &SceneRenderSettings::ambientColor);
  t.Field("skybox", &SceneRenderSettings::skybox).Help("The sky's material file.");
  t.State("live", &SceneRenderSettings::live);
}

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

}  // namespace platform
