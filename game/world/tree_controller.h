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

class TreeController : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "TreeController";
  static void Describe(host::TypeBuilder<TreeController>& t);

  // The clusters take the scale of mood value `balance`; with `isEffect` a tree on screen also
  // shows the effect of the change from what the world shows now.
  void Check(float balance, bool isEffect);
  void ChangeMat(float balance);

  host::Ref<host::Renderer> myRenderer;
  std::vector<host::ObjectRef> leafs;
  host::ColorRGBA gColor, gHighlightColor, gShadowColor;
  host::ColorRGBA bColor, bHighlightColor, bShadowColor;
};

}  // namespace game
