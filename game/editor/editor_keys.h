#pragma once
// Every key, button and control of the level editor, in the order its help shows them. The
// editor's frame steps read their key names from here and the help panel lists this table, so
// what the designer reads is what the code does.
#include <cstddef>
#include <string_view>

namespace game {

enum class EditorMode { kBoth, kRoad, kBuild };

// How an entry is read.
enum class EditorInput {
  kKeyPressed,   // a key pressed this frame
  kKeyHeld,      // a key held, every frame (or every physics step) it is down
  kMouseButton,  // a mouse button pressed this frame
  kMouseDrag,    // a mouse button held while the pointer moves
  kScroll,       // the scroll-wheel axis
  kControl,      // an on-screen control
  kChord,        // a key pressed this frame while Ctrl is held ("ctrl+s")
};

enum class EditorAction {
  kHelp,
  kToggleBuild,
  kSave,
  kPlaySaved,
  kSaveKeys,
  kNewLevel,
  kQuit,
  kFrameAll,
  kLatestRoad,
  kRoadForward,
  kRoadLeft,
  kRoadRight,
  kRoadBackward,
  kUndo,
  kRedo,
  kRaise,
  kLower,
  kCursorToLast,
  kScrollHeight,
  kPlace,
  kRemove,
  kScrollSelect,
  kFlyForward,
  kFlyBack,
  kFlyRight,
  kFlyLeft,
  kFlyUp,
  kFlyDown,
  kLook,
  kCount
};

struct EditorKey {
  EditorAction action;
  EditorInput input;
  // The key's name as platform::Input knows it, the axis's name, or the control's name.
  std::string_view name;
  int button;  // the mouse button; -1 for the others
  std::string_view shown;
  EditorMode mode;
  bool byApp;  // handled by the app around the scene, not by the editor's behaviours
  std::string_view effect;
};

inline constexpr std::string_view kScrollAxis = "Mouse ScrollWheel";

inline constexpr EditorKey kEditorKeys[] = {
    {EditorAction::kHelp, EditorInput::kKeyPressed, "f1", -1, "F1", EditorMode::kBoth, false,
     "Show or hide this help"},
    {EditorAction::kToggleBuild, EditorInput::kKeyPressed, "tab", -1, "Tab", EditorMode::kBoth,
     false, "Switch between road mode and build mode"},
    {EditorAction::kSave, EditorInput::kControl, "Save", -1, "Save button", EditorMode::kBoth,
     false, "Save the level and stop editing"},
    {EditorAction::kPlaySaved, EditorInput::kKeyPressed, "f5", -1, "F5", EditorMode::kBoth, true,
     "Save and play the level / back to editing"},
    {EditorAction::kSaveKeys, EditorInput::kChord, "ctrl+s", -1, "Ctrl+S", EditorMode::kBoth, false,
     "Save the level (as the Save button)"},
    {EditorAction::kNewLevel, EditorInput::kChord, "ctrl+n", -1, "Ctrl+N", EditorMode::kBoth, true,
     "Start a new level (asks first if changes are unsaved)"},
    {EditorAction::kQuit, EditorInput::kKeyPressed, "escape", -1, "Escape", EditorMode::kBoth, true,
     "Close the editor (asks first if changes are unsaved)"},
    {EditorAction::kFrameAll, EditorInput::kKeyPressed, "f", -1, "F", EditorMode::kBoth, false,
     "Frame the whole layout"},
    {EditorAction::kLatestRoad, EditorInput::kKeyPressed, "h", -1, "H", EditorMode::kBoth, false,
     "Camera back over the latest road, looking down"},
    {EditorAction::kRoadForward, EditorInput::kKeyPressed, "w", -1, "W", EditorMode::kRoad, false,
     "Add a 20-unit road forward"},
    {EditorAction::kRoadLeft, EditorInput::kKeyPressed, "a", -1, "A", EditorMode::kRoad, false,
     "Add a 20-unit road to the left"},
    {EditorAction::kRoadRight, EditorInput::kKeyPressed, "d", -1, "D", EditorMode::kRoad, false,
     "Add a 20-unit road to the right"},
    {EditorAction::kRoadBackward, EditorInput::kKeyPressed, "s", -1, "S", EditorMode::kRoad, false,
     "Add a 20-unit road backward"},
    {EditorAction::kUndo, EditorInput::kKeyPressed, "c", -1, "C", EditorMode::kRoad, false,
     "Undo the last road added from the keyboard"},
    {EditorAction::kRedo, EditorInput::kKeyPressed, "r", -1, "R", EditorMode::kRoad, false,
     "Redo the road undone last"},
    {EditorAction::kRaise, EditorInput::kKeyHeld, "up", -1, "Up (hold)", EditorMode::kRoad, false,
     "Raise the last point by 0.1 each frame"},
    {EditorAction::kLower, EditorInput::kKeyHeld, "down", -1, "Down (hold)", EditorMode::kRoad,
     false, "Lower the last point by 0.1 each frame"},
    {EditorAction::kCursorToLast, EditorInput::kKeyPressed, "space", -1, "Space", EditorMode::kRoad,
     false, "Start the next road at the raised or lowered last point"},
    {EditorAction::kScrollHeight, EditorInput::kScroll, kScrollAxis, -1, "Scroll wheel",
     EditorMode::kRoad, false, "Raise or lower the last point"},
    {EditorAction::kPlace, EditorInput::kMouseButton, "", 0, "Left click", EditorMode::kBuild,
     false, "Place the selected item on a tile"},
    {EditorAction::kRemove, EditorInput::kMouseButton, "", 1, "Right click", EditorMode::kBuild,
     false, "Remove a placed item"},
    {EditorAction::kScrollSelect, EditorInput::kScroll, kScrollAxis, -1, "Scroll wheel",
     EditorMode::kBuild, false, "Choose the item to place"},
    {EditorAction::kFlyForward, EditorInput::kKeyHeld, "w", -1, "W", EditorMode::kBuild, false,
     "Fly forward"},
    {EditorAction::kFlyBack, EditorInput::kKeyHeld, "s", -1, "S", EditorMode::kBuild, false,
     "Fly back"},
    {EditorAction::kFlyRight, EditorInput::kKeyHeld, "d", -1, "D", EditorMode::kBuild, false,
     "Fly right"},
    {EditorAction::kFlyLeft, EditorInput::kKeyHeld, "a", -1, "A", EditorMode::kBuild, false,
     "Fly left"},
    {EditorAction::kFlyUp, EditorInput::kKeyHeld, "e", -1, "E", EditorMode::kBuild, false,
     "Fly up"},
    {EditorAction::kFlyDown, EditorInput::kKeyHeld, "q", -1, "Q", EditorMode::kBuild, false,
     "Fly down"},
    {EditorAction::kLook, EditorInput::kMouseDrag, "", 1, "Right drag", EditorMode::kBuild, false,
     "Turn the camera"},
};

constexpr const EditorKey& EditorKeyOf(EditorAction a) {
  for (const EditorKey& k : kEditorKeys)
    if (k.action == a) return k;
  return kEditorKeys[0];  // never: every action is in the table (checked below)
}
constexpr std::string_view KeyName(EditorAction a) {
  return EditorKeyOf(a).name;
}
constexpr int ButtonOf(EditorAction a) {
  return EditorKeyOf(a).button;
}

// For a chord, the key pressed while Ctrl is held; empty for any other entry.
constexpr std::string_view ChordKey(EditorAction a) {
  const EditorKey& k = EditorKeyOf(a);
  return k.input == EditorInput::kChord ? k.name.substr(k.name.find('+') + 1) : std::string_view();
}

constexpr std::string_view ModeName(EditorMode m) {
  switch (m) {
    case EditorMode::kRoad:
      return "road mode";
    case EditorMode::kBuild:
      return "build mode";
    case EditorMode::kBoth:
      break;
  }
  return "both modes";
}

namespace editor_keys_detail {
constexpr bool EveryActionOnce() {
  for (size_t a = 0; a < static_cast<size_t>(EditorAction::kCount); ++a) {
    int n = 0;
    for (const EditorKey& k : kEditorKeys)
      n += static_cast<size_t>(k.action) == a ? 1 : 0;
    if (n != 1) return false;
  }
  return true;
}
// Two entries of one mode on the same key would each take the press meant for the other.
constexpr bool NoKeyTwiceInAMode() {
  for (const EditorKey& a : kEditorKeys)
    for (const EditorKey& b : kEditorKeys) {
      if (&a == &b || a.input == EditorInput::kControl || b.input == EditorInput::kControl)
        continue;
      const bool sameInput = a.button >= 0 ? a.button == b.button && a.input == b.input
                                           : !a.name.empty() && a.name == b.name;
      const bool sharedMode =
          a.mode == b.mode || a.mode == EditorMode::kBoth || b.mode == EditorMode::kBoth;
      if (sameInput && sharedMode) return false;
    }
  return true;
}
}  // namespace editor_keys_detail

static_assert(editor_keys_detail::EveryActionOnce(), "every editor action has one table entry");
static_assert(editor_keys_detail::NoKeyTwiceInAMode(), "an editor key means one thing per mode");

}  // namespace game
