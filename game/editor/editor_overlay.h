#pragma once
// The editor's help and status on screen: F1 shows or hides the list of every key (the key
// table itself), and a status line always tells the mode, the selected item, the road count and
// whether the level was saved.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/editor/road_builder.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

class EditorOverlay : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EditorOverlay";
  static void Describe(platform::TypeBuilder<EditorOverlay>& t);

  // The help as the panel shows it: every entry of the key table, grouped by mode.
  static std::string HelpText();
  // The placed items by kind: "Natural 3, Harmful 1, ...".
  static std::string PlacedText(const SplineTest& e);

  void OnFirstActive() override;
  void OnFrame() override;

  platform::Ref<SplineTest> editor;
  platform::ObjectRef helpPanel;
  platform::Ref<platform::TextLabel> helpText;
  platform::Ref<platform::TextLabel> statusText;
  platform::Ref<platform::TextLabel> saveText;

 private:
  void Refresh(bool force);

  // What the texts show, so they are rewritten only when it changes.
  bool shownBuild = false;
  int32_t shownRoads = -1;
  int32_t shownItem = -1;
  size_t shownPlaced = static_cast<size_t>(-1);
  std::string shownSave;
};

}  // namespace game
