/*
 * Keeps the editor's on-screen texts in step with the road editor by polling it. The first
 * activation fills the help from the key table and forces a refresh; after that each frame
 * compares the editor's state with what was last shown and rewrites a label only on a difference.
 * The status line and the save line are compared apart, so one can change without the other.
 */
#include "game/editor/editor_overlay.h"

#include "game/editor/editor_keys.h"
#include "platform/input/input.h"
#include "platform/scene/type_builder.h"

namespace game {

void EditorOverlay::Describe(platform::TypeBuilder<EditorOverlay>& t) {
  t.Field("editor", &EditorOverlay::editor).Required();
  t.Field("helpPanel", &EditorOverlay::helpPanel).Required().Help("Shown and hidden by F1.");
  t.Field("helpText", &EditorOverlay::helpText).Required().Help("Filled from the key table.");
  t.Field("statusText", &EditorOverlay::statusText)
      .Required()
      .Help("The mode, the selected item and the road count.");
  t.Field("saveText", &EditorOverlay::saveText).Required().Help("Where the level was saved.");
}

std::string EditorOverlay::HelpText() {
  std::string text;
  bool first = true;
  EditorMode mode = EditorMode::kBoth;
  for (const EditorKey& k : kEditorKeys) {
    // A heading is written whenever the mode differs from the previous entry's, so the table has
    // to keep a mode's keys together or its heading repeats. `first` forces the opening heading,
    // since the first entry may have the same mode as the initial kBoth.
    if (first || k.mode != mode) {
      mode = k.mode;
      if (!first) text += "\n";
      text +=
          mode == EditorMode::kBoth ? std::string("Always") : "In " + std::string(ModeName(mode));
      text += "\n";
    }
    first = false;
    text += std::string(k.shown) + ": " + std::string(k.effect);
    if (k.byApp) text += " (runner edit)";
    text += "\n";
  }
  // Drops the last line break; the check is for an empty table, where pop_back would be undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

void EditorOverlay::OnFirstActive() {
  if (platform::TextLabel* t = helpText.Get()) t->text = HelpText();
  // Forced, because a state equal to the initial shown values, such as an empty save status, would
  // otherwise leave the scene's own text in the label.
  Refresh(true);
}

void EditorOverlay::OnFrame() {
  if (Service<platform::Input>().KeyPressed(KeyName(EditorAction::kHelp)))
    if (platform::SceneObject* panel = helpPanel.Get()) panel->SetActive(!panel->ActiveSelf());
  Refresh(false);
}

std::string EditorOverlay::PlacedText(const SplineTest& e) {
  std::string text;
  for (size_t k = 0; k < e.spawnItems.size(); ++k) {
    // An empty slot is skipped but still counts in k, which is also the index PlacedCount takes.
    if (!e.spawnItems[k]) continue;
    std::string_view name = e.spawnItems[k].root->Name();
    // "Natural 3" reads better than "NaturalItem 3" in a crowded line.
    for (std::string_view suffix : {"Item", "Obstacle", "Cloud"})
      if (name.size() > suffix.size() && name.ends_with(suffix)) name.remove_suffix(suffix.size());
    text += (text.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(e.PlacedCount(k));
  }
  return text;
}

void EditorOverlay::Refresh(bool force) {
  const SplineTest* e = editor.Get();
  if (!e) return;
  const bool build = e->IsBuildModeOn();
  const int32_t roads = e->RoadCounter();
  const int32_t item = e->SelectedItemIndex();
  // Folds the counts into one number that depends on their order: counts 2 and 1 give 2 * 31 + 1 =
  // 63, counts 1 and 2 give 33. A plain sum would miss one kind losing an item while another gains
  // one.
  size_t placed = 0;
  for (size_t k = 0; k < e->objectList.size(); ++k)
    placed = placed * 31 + e->PlacedCount(k);
  if (force || build != shownBuild || roads != shownRoads || item != shownItem ||
      placed != shownPlaced) {
    shownBuild = build;
    shownRoads = roads;
    shownItem = item;
    shownPlaced = placed;
    if (platform::TextLabel* t = statusText.Get())
      t->text = std::string(build ? "Build mode" : "Road mode") +
                "  Item: " + std::string(e->SelectedItemName()) +
                "  Roads: " + std::to_string(roads) + "  Placed " + PlacedText(*e) + "  F1: help";
  }
  // A refused click, then a problem continuing the level, stay on screen until what comes next
  // says otherwise.
  const bool refused = !e->PlaceMessage().empty() && !e->Saving() && !e->SavedLayout();
  // Saving or a saved layout silences both problems, which lets the save status through below.
  const bool continueProblem =
      !refused && !(e->SavedLayout() || e->Saving() || e->ContinueError().empty());
  const bool asking = !e->Question().empty();
  const std::string& status =
      asking ? e->Question()
             : (refused ? e->PlaceMessage()
                        : (continueProblem ? e->ContinueError() : e->SaveStatus()));
  if (force || status != shownSave) {
    shownSave = status;
    if (platform::TextLabel* t = saveText.Get()) {
      t->text = status;
      // A question comes first here as in the choice of text, so it stays yellow even while an
      // earlier save counts as failed.
      t->color = asking ? platform::ColorRGBA{1, 0.9f, 0.2f, 1}
                 : e->SaveFailed() || refused || continueProblem
                     ? platform::ColorRGBA{1, 0.45f, 0.4f, 1}
                     : platform::ColorRGBA{1, 1, 1, 1};
    }
  }
}

}  // namespace game
