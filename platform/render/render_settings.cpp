/*
 * Passes a scene's render settings to the shared RenderSettings service when the behaviour is
 * created, and shows that service's current state in the dump. The live view only points at the
 * service, so later changes appear there while the behaviour's own fields keep the scene's values.
 */
#include "platform/render/render_settings.h"

#include "platform/core/scene.h"
#include "platform/io/json_util.h"
#include "platform/render/render_codecs.h"
#include "platform/scene/type_builder.h"

namespace platform {

// Has to be declared before Describe uses the live field, or the general template would be picked.
template <>
struct FieldCodec<RenderSettingsView> {
  static const CodecOps& Ops();
};

namespace {

void ReadLive(const CodecOps&, void*, const Json& j, const std::string& at, LoadContext&) {
  throw LoadError(at, "the live settings are not read from a file, found " + JsonPreview(j));
}

Json WriteLive(const CodecOps&, const void* pv) {
  const RenderSettingsView& v = *static_cast<const RenderSettingsView*>(pv);
  return v.settings ? v.settings->Dump() : Json(nullptr);
}

// A copied behaviour starts without a view and gets one from its own OnCreate.
void CopyLive(const CodecOps&, void*, const void*, const CopyMap&) {}

}  // namespace

const CodecOps& FieldCodec<RenderSettingsView>::Ops() {
  static constexpr CodecOps ops{"render settings", &ReadLive, &WriteLive, &CopyLive};
  return ops;
}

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
  // Only the path, unlike a material field, which dumps the values.
  j["skybox"] = skybox ? Json(skybox->path) : Json(nullptr);
  return j;
}

void SceneRenderSettings::OnCreate() {
  RenderSettings* s = GetScene().GetServices().Find<RenderSettings>();
  // Without the service nothing is applied, and the live view is dumped as null.
  if (!s) return;
  live.settings = s;
  s->fog = fog;
  s->fogColor = fogColor;
  s->fogDensity = fogDensity;
  s->ambientColor = ambientColor;
  s->skybox = skybox;
}

}  // namespace platform
