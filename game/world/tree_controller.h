#pragma once
// A tree whose foliage is separate leaf clusters: they grow and shrink with the mood value, the
// tree's own material copy takes three blended colours, and once per world change a tree on
// screen shows a pooled effect (withering when the world gets worse, healing when better).
#include <string_view>
#include <vector>

#include "game/world/toon_colors.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/render/renderer.h"
#include "platform/scene/describe.h"

namespace game {

class TreeController : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TreeController";
  static void Describe(platform::TypeBuilder<TreeController>& t);

  // The clusters take the scale of mood value `balance`; with `isEffect` a tree on screen also
  // shows the effect of the change from what the world shows now.
  void Check(float balance, bool isEffect);
  void ChangeMat(float balance);

  platform::Ref<platform::Renderer> myRenderer;
  std::vector<platform::ObjectRef> leafs;
  platform::ColorRGBA gColor, gHighlightColor, gShadowColor;
  platform::ColorRGBA bColor, bHighlightColor, bShadowColor;
};

}  // namespace game
