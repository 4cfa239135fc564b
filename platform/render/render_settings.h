#pragma once
// The scene's render settings: fog, ambient light and the skybox material. The host provides one
// RenderSettings service and resets it on every scene switch; a scene sets its own values with a
// SceneRenderSettings behaviour, which hands them over when created.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/io/json_util.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/scene/fields.h"

namespace host {

class RenderSettings {
 public:
  bool fog = false;
  ColorRGBA fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;
  ColorRGBA ambientColor{0.2f, 0.2f, 0.2f, 1};
  Material* skybox = nullptr;

  void Reset() { *this = RenderSettings{}; }
  Json Dump() const;
};

// The live settings as the state dump shows them under the scene's SceneRenderSettings.
struct RenderSettingsView {
  const RenderSettings* settings = nullptr;
};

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

class SceneRenderSettings : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SceneRenderSettings";
  static void Describe(TypeBuilder<SceneRenderSettings>& t) {
    t.Field("fog", &SceneRenderSettings::fog);
    t.Field("fogColor", &SceneRenderSettings::fogColor);
    t.Field("fogDensity", &SceneRenderSettings::fogDensity).Range(0, 1);
    t.Field("ambientColor", &SceneRenderSettings::ambientColor);
    t.Field("skybox", &SceneRenderSettings::skybox).Help("The sky's material file.");
    t.State("live", &SceneRenderSettings::live);
  }

  void OnCreate() override;

  bool fog = false;
  ColorRGBA fogColor;
  float fogDensity = 0;
  ColorRGBA ambientColor;
  Material* skybox = nullptr;

 private:
  RenderSettingsView live;
};

}  // namespace host
