#pragma once
// Any prop whose material takes three blended colours with the mood value, on its renderer's own
// material copy, so props sharing a scene material with untinted objects change alone.
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/world/toon_colors.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/renderer.h"
#include "platform/scene/describe.h"

namespace game {

// Scene data carried by tinted props; nothing in the game reads it.
struct Test {
  int32_t id = 0;
  int32_t firstId = 0;
  static void DescribeRecord(platform::RecordBuilder<Test>& r);
};

class ChangeMatColor : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ChangeMatColor";
  static void Describe(platform::TypeBuilder<ChangeMatColor>& t);

  void ChangeMat(float _lerp);

  platform::Ref<platform::Renderer> myRenderer;
  platform::ColorRGBA gColor, gHighlightColor, gShadowColor;
  platform::ColorRGBA bColor, bHighlightColor, bShadowColor;
  std::vector<Test> humans;
};

}  // namespace game
