#pragma once
// Two materials reading one texture: when first active, the texture one renderer's material
// holds under one property becomes the texture of another renderer's material under another
// (by default "_MainTex" into "_WindTex"). Once: a texture put into the first later does not
// follow.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"
#include "platform/render/renderer.h"
#include "platform/scene/describe.h"

namespace Wexo::Lawn {

class RTSetter : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "RTSetter";
  static void Describe(platform::TypeBuilder<RTSetter>& t);
  static bool Validate(const RTSetter& s, std::string& field, std::string& reason);

  void OnFirstActive() override;

  platform::Ref<platform::Renderer> _meshRenderer;
  platform::Ref<platform::Renderer> _meshRenderer1;
  int32_t _matIndex = 0;
  int32_t _matIndex1 = 0;
  std::string _mainTexName = "_MainTex";
  std::string _mainTexName1 = "_WindTex";
  int32_t _txid = 0;
  int32_t _txid1 = 0;
  platform::Material* _mainMaterial = nullptr;
  platform::Material* _mainMaterial1 = nullptr;
};

}  // namespace Wexo::Lawn
