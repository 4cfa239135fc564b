#pragma once
// What the editor shows in the world around its rules, so the designer knows where things are:
// at the end of the road an arrow the way the next road straight on goes, with the end's height
// as a number beside it; in build mode the tile under the pointer lit (red where a run cannot
// reach it) and the selected item over it as a see-through preview at its real size and height.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/editor/road_builder.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

class EditorView : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EditorView";
  static void Describe(platform::TypeBuilder<EditorView>& t);

  // How see-through the preview is.
  static constexpr float kPreviewAlpha = 0.45f;
  static constexpr float kMarkerLift = 0.3f;

  void OnFrame() override;

  // The tile the pointer is over in build mode; null when none.
  const platform::SceneObject* HoveredTile() const { return hovered_.Get(); }
  bool HoveredReachable() const { return hoveredReachable_; }
  // The preview of the selected item; null before build mode first showed one.
  const platform::SceneObject* Preview() const { return preview_.Get(); }
  int32_t PreviewItem() const { return previewItem_; }

  platform::Ref<SplineTest> editor;
  // Points along its own z (forward); turned the way the next road straight on goes.
  platform::ObjectRef endMarker;
  platform::Ref<platform::TextLabel> heightText;
  platform::ObjectRef highlight;

 private:
  void ShowEnd(const SplineTest& e);
  void ShowHover(const SplineTest& e);
  void MakePreview(const SplineTest& e);
  void Hide();

  platform::ObjectRef hovered_;
  bool hoveredReachable_ = false;
  platform::ObjectRef preview_;
  int32_t previewItem_ = -1;
  std::string shownHeight_;
};

}  // namespace game
