#pragma once
// The scene's render settings: fog, ambient light and the skybox material. The host provides one
// RenderSettings service and resets it on every scene switch; a scene sets its own values with a
// SceneRenderSettings behaviour, which hands them over when created.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/io/json_fwd.h"
#include "platform/math/color.h"
#include "platform/render/material.h"
#include "platform/scene/describe.h"

namespace platform {

class RenderSettings {
 public:
  bool fog = false;
  ColorRGBA fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;
  ColorRGBA ambientColor{0.2f, 0.2f, 0.2f, 1};
  Material* skybox = nullptr;

  void Reset() { *this = RenderSettings{}; }
  // Where the fog is whole, along a view ray (a camera of that far clip): linear fog ending where
  // exponential fog of that density would be nearly opaque (4 / density, about 98%), never
  // beyond the far clip. The shaders' fog starts at 15% of it.
  float FogEnd(float farClip) const {
    return fogDensity > 0 && 4.0f / fogDensity < farClip ? 4.0f / fogDensity : farClip;
  }
  Json Dump() const;
};

// The live settings as the state dump shows them under the scene's SceneRenderSettings.
struct RenderSettingsView {
  const RenderSettings* settings = nullptr;
};

class SceneRenderSettings : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SceneRenderSettings";
  static void Describe(TypeBuilder<SceneRenderSettings>& t);

  void OnCreate() override;

  bool fog = false;
  ColorRGBA fogColor;
  float fogDensity = 0;
  ColorRGBA ambientColor;
  Material* skybox = nullptr;

 private:
  RenderSettingsView live;
};

}  // namespace platform
