// Saving a layout through the level session, continuing a saved one, and what the overlay shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "editor_fixture.h"
#include "game/editor/editor_keys.h"

namespace editor_test {
namespace {

using platform::Json;
using platform::Vec3;

// Unlike a fixture that starts the editor in SetUp, this one leaves Start to each test, because
// the layout to continue and the file to save to differ. Several tests call Start more than once
// to open a saved layout or run a table of cases.
class Saving : public EditorFixture {
 protected:
  // The Save button, at the top bar's right end.
  static constexpr float kSaveX = kWidth - 80.0f;
  static constexpr float kSaveY = 24;

  void ClickOn(int button, const platform::SceneObject& o) {
    const Vec3 s = ScreenOf(o.GetNode().Position() + Vec3{0, 0.05f, 0});
    Click(button, s.x, s.y);
  }
  // Each 0.1 of scroll moves the selection by one item, so the distance is taken from the current
  // index and may be negative: from item 4 to item 0 it scrolls -0.4. Call it in build mode only,
  // since in road mode the same scroll moves the road's last point.
  void SelectItem(int index) {
    Scroll(0.1f * static_cast<float>(index - Editor().SelectedItemIndex()));
  }
  struct Placed {
    int item;
    Vec3 position;
    platform::Quat rotation;
  };
  // Lays w, d, a raised corner and places items of four kinds, in this order.
  std::vector<Placed> LayAndPlace() {
    // With the start-up road this makes three roads, so 30 tiles a lane, and the plan's indices
    // must stay below that. Seven frames of "up" raise the last point by 0.7. Space is not
    // pressed, so the cursor stays at the old height.
    Tap("w");
    Tap("d");
    Hold({"up"}, 7);
    ToggleBuild();
    std::vector<Placed> placed;
    const std::pair<int, std::pair<const char*, int>> plan[] = {
        {0, {"LaneCentre", 3}},  {1, {"LaneLeft", 8}},  {0, {"LaneRight", 12}},
        {3, {"LaneCentre", 15}}, {4, {"LaneLeft", 20}}, {0, {"LaneCentre", 10}}};
    for (const auto& [item, where] : plan) {
      SelectItem(item);
      // Tiles gives the tiles still free, so an index shifts once an earlier tile in the same lane
      // is taken: LaneCentre 15, picked after LaneCentre 3, is the seventeenth tile laid. Changing
      // the plan's order changes which tiles are used.
      platform::SceneObject* tile = Tiles(where.first)[static_cast<size_t>(where.second)];
      // Straight above it, so every tile of the road is in reach and in view.
      LookDownFrom(tile->GetNode().Position(), 30);
      Click(0, kWidth / 2.0f, kHeight / 2.0f);
      // The newest entry in the item's list is the copy the click just placed. Its pose is stored
      // by value because saving removes the items, and it is read from the copy because a floating
      // item stands above its tile.
      platform::SceneObject* copy = List(item).positions.back().Get();
      placed.push_back({item, copy->GetNode().Position(), copy->GetNode().Rotation()});
    }
    return placed;
  }
  // Comparing layouts as JSON covers every field that LevelToJson writes, so a field added there
  // is compared without touching these tests.
  static Json Text(const game::LevelLayout& l) { return game::LevelToJson(l); }
  bool Warned(const std::string& part) const {
    return std::any_of(warnings_.begin(), warnings_.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
  }
  // Looks the overlay up on every call, so a test that has started the editor again reads the
  // current one.
  const std::string& SaveText() { return Scene().FindFirst<game::EditorOverlay>()->saveText->text; }
};

// A save has two stages. The click at once replaces items with markers, removes the tile lanes and
// puts down the end platform; only after the wait does the session get the layout and the editor
// switch itself off. The checks before and after Frames(7) follow that split.
TEST_F(Saving, SaveTurnsItemsIntoMarkersEndsTheRoadAndHandsTheLayoutToTheSession) {
  const std::filesystem::path file = content_.Dir() / "my.level.json";
  ASSERT_TRUE(Start({}, {}, file)) << error_;
  const std::vector<Placed> placed = LayAndPlace();
  const Vec3 last = Points().back();

  Click(0, kSaveX, kSaveY);
  platform::SceneObject* platform = Find("EndPlatform(Clone)");
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->GetNode().Position(), (last + Vec3{0, 0.1f, 0}));
  EXPECT_EQ(Find("Tiles/LaneCentre"), nullptr) << "the tiles go with their controllers";
  EXPECT_TRUE(Editor().Enabled()) << "not before the save's wait";
  // Every list's markers, in placing order, with the items' poses; the items are gone.
  for (int k = 0; k < 5; ++k) {
    game::ObjectList& list = List(k);
    EXPECT_TRUE(list.positions.empty());
    // Filtering the placements by kind keeps their order, so marker j must match the j-th item of
    // that kind. List 0 expects three markers, lists 1, 3 and 4 one each, and list 2 none, which
    // covers a list that was never used.
    std::vector<const Placed*> mine;
    for (const Placed& p : placed)
      if (p.item == k) mine.push_back(&p);
    ASSERT_EQ(list.lastPos.size(), mine.size()) << "list " << k;
    for (size_t j = 0; j < mine.size(); ++j) {
      const platform::SceneObject* marker = list.lastPos[j].Get();
      EXPECT_EQ(marker->Parent(), &list.GetObject());
      // A marker is a bare object that carries nothing but a pose: it has the default name and no
      // behaviours.
      EXPECT_EQ(marker->Name(), platform::kDefaultObjectName);
      EXPECT_TRUE(marker->Behaviours().empty());
      EXPECT_LT((marker->GetNode().Position() - mine[j]->position).Length(), 1e-4f);
      EXPECT_LT(platform::Angle(marker->GetNode().Rotation(), mine[j]->rotation), 1e-2f);
    }
    EXPECT_EQ(list.GetNode().ChildCount(), mine.size()) << "only the markers remain";
  }

  Frames(7);  // past the 0.1 s wait
  EXPECT_FALSE(Editor().Enabled());
  EXPECT_TRUE(Find("Items")->GetBehaviour<game::PrefabSpawner>()->isInGame);
  const game::LevelSession& session = session_;
  EXPECT_EQ(session.Saves(), 1);
  ASSERT_TRUE(Editor().SavedLayout().has_value());
  const game::LevelLayout& layout = *Editor().SavedLayout();

  ASSERT_EQ(layout.roads.size(), 3u);
  // Index 2 is the "d" road, after the start-up road and "w"; direction 2 is the value that reads
  // back as Direction::right when the layout is continued.
  EXPECT_EQ(layout.roads[2].direction, 2);
  EXPECT_EQ(layout.roads[2].length, 20);
  EXPECT_EQ(layout.points, Points());
  ASSERT_TRUE(layout.endPlatform.has_value());
  EXPECT_EQ(layout.endPlatform->position, (last + Vec3{0, 0.1f, 0}));
  EXPECT_EQ(layout.endPlatformPrefab, "templates/editor/EndPlatform.json");
  // There is one entry per list, in list order, even when a list is empty. That is why items[2]
  // exists with no poses and an index here can be read as an item kind.
  ASSERT_EQ(layout.items.size(), 5u);
  EXPECT_EQ(layout.items[3].prefab, "templates/items/SmogCloud.json");
  EXPECT_EQ(layout.items[0].poses.size(), 3u);
  EXPECT_EQ(layout.items[2].poses.size(), 0u);

  game::LevelLayout onDisk;
  std::string error;
  ASSERT_TRUE(game::ReadLevelFile(file, onDisk, error)) << error;
  EXPECT_EQ(Text(onDisk), Text(layout));
  EXPECT_EQ(Editor().SaveStatus(), "Saved to " + file.string());
  EXPECT_EQ(SaveText(), Editor().SaveStatus());

  // The editor has stopped: no more roads, no second save.
  Tap("w");
  Tap("tab");
  EXPECT_EQ(layout.points, Points());
  // After a successful save the button does nothing more, so the count stays at 1. After a failed
  // one the same press tries the write again.
  Click(0, kSaveX, kSaveY);
  Frames(7);
  EXPECT_EQ(session.Saves(), 1);
}

TEST_F(Saving, AFailedSaveSaysWhyAndPressingSaveAgainRetriesTheWrite) {
  struct Case {
    const char* name;
    std::filesystem::path file;  // relative to the test's folder; empty: nowhere to save
    const char* reason;
  };
  const Case cases[] = {{"NoFile", "", "no file to save the level to"},
                        {"Unwritable", "blocker/level.json", "blocker"}};
  // A file where the level's folder would be.
  testsupport::WriteFile(content_.Dir() / "blocker", "not a folder");
  for (const Case& c : cases) {
    // The empty path has to stay empty to mean that there is nowhere to save; joined to the folder
    // it would become the folder's own path.
    const std::filesystem::path file = c.file.empty() ? c.file : content_.Dir() / c.file;
    ASSERT_TRUE(Start({}, {}, file)) << error_;
    Tap("w");
    Click(0, kSaveX, kSaveY);
    Frames(7);
    EXPECT_TRUE(Editor().SaveFailed()) << c.name;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(Editor().SaveStatus().rfind("Save failed: ", 0), 0u) << Editor().SaveStatus();
    EXPECT_NE(Editor().SaveStatus().find(c.reason), std::string::npos) << Editor().SaveStatus();
    EXPECT_EQ(SaveText(), Editor().SaveStatus());
    EXPECT_TRUE(Warned("the level was not saved")) << c.name;
    EXPECT_EQ(session_.Saves(), 0);
    ASSERT_TRUE(Editor().SavedLayout().has_value()) << "kept for another try";
  }
  // The way cleared, the next press writes what the first one could not.
  std::filesystem::remove(content_.Dir() / "blocker");
  std::filesystem::create_directories(content_.Dir() / "blocker");
  // The editor is still the one from the last case, holding the layout it could not write. The
  // retry writes that layout within the click, so no frames are run for the wait here.
  Click(0, kSaveX, kSaveY);
  EXPECT_EQ(session_.Saves(), 1);
  EXPECT_FALSE(Editor().SaveFailed());
  EXPECT_EQ(Editor().SaveStatus().rfind(
                "Saved to " + (content_.Dir() / "blocker/level.json").string() + " (warning: ", 0),
            0u)
      << "saved, with nothing placed: " << Editor().SaveStatus();
  game::LevelLayout onDisk;
  std::string error;
  EXPECT_TRUE(game::ReadLevelFile(content_.Dir() / "blocker/level.json", onDisk, error)) << error;
}

// A round trip: save, continue from the saved layout, compare the live editor with it, then save
// again and compare the two layouts.
TEST_F(Saving, ContinuingASavedLayoutReproducesIt) {
  ASSERT_TRUE(Start({}, {}, content_.Dir() / "first.json")) << error_;
  const std::vector<Placed> placed = LayAndPlace();
  Click(0, kSaveX, kSaveY);
  Frames(7);
  ASSERT_TRUE(Editor().SavedLayout().has_value());
  const game::LevelLayout first = *Editor().SavedLayout();

  ASSERT_TRUE(Start({}, first, content_.Dir() / "second.json")) << error_;
  EXPECT_TRUE(Editor().ContinueError().empty()) << Editor().ContinueError();
  EXPECT_EQ(Points(), first.points);
  EXPECT_EQ(Editor().PointCounter(), static_cast<int32_t>(first.points.size()));
  EXPECT_EQ(Editor().RoadCounter(), 3);
  ASSERT_EQ(Editor().roads.size(), 3u);
  EXPECT_EQ(Editor().roads[2].direction, game::Direction::right);
  // The cursor now stands at the raised end of the road, although in the first session it stayed
  // at the old height because Space was never pressed.
  EXPECT_EQ(Editor().startPos, first.points.back());
  EXPECT_EQ(Editor().LatestDirection(), (Vec3{1, 0, 0}));
  EXPECT_TRUE(Editor().UndoStack().empty());
  EXPECT_EQ(Find("Tiles/LaneLeft")->GetBehaviour<platform::ObjectController>()->SpawnCount(), 30);
  // Each item again, under its list, at its pose; the tiles under them take no clicks.
  size_t covered = 0;
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    covered += 30 - Tiles(lane).size();
  EXPECT_EQ(covered, placed.size());
  for (int k = 0; k < 5; ++k) {
    std::vector<Vec3> want, got;
    for (const Placed& p : placed)
      if (p.item == k) want.push_back(p.position);
    for (const platform::ObjectRef& r : List(k).positions) {
      got.push_back(r->GetNode().Position());
      EXPECT_EQ(r->Parent(), &List(k).GetObject());
      EXPECT_EQ(r->Name(), List(k).prefab.root->Name() + "(Clone)");
    }
    ASSERT_EQ(got.size(), want.size()) << "list " << k;
    for (size_t j = 0; j < got.size(); ++j)
      EXPECT_LT((got[j] - want[j]).Length(), 1e-4f);
  }

  const RoadState continued = State();
  Tap("c");
  EXPECT_EQ(State(), continued) << "nothing to undo in a continued level";

  // Saved again unchanged, it is the same layout.
  Click(0, kSaveX, kSaveY);
  Frames(7);
  ASSERT_TRUE(Editor().SavedLayout().has_value());
  // This is stricter than the 1e-4 tolerance above: the poses must come through loading and saving
  // with the same numbers in the JSON.
  EXPECT_EQ(Text(*Editor().SavedLayout()), Text(first));

  // And work goes on from where it was: a road from the old end.
  ASSERT_TRUE(Start({}, first)) << error_;
  Tap("d");
  // The saved road ended heading right, so "d" goes straight on and adds one 20-unit leg along x
  // at the end's height, with no corner.
  EXPECT_EQ(Points().back(), (first.points.back() + Vec3{20, 0, 0}));
}

TEST_F(Saving, ItemsTheEditorCannotPlaceAreReportedAndKept) {
  game::LevelLayout layout;
  layout.roads = {{0, 20, 0}};
  layout.points = {{0, 0, 0}, {0, 0, 20}};
  // The first entry is a prefab the editor has a list for; the second has none, so its two poses
  // can survive only if the editor carries them through to the save.
  layout.items = {{"templates/items/NaturalItem.json", {{{0, 0.05f, 10}, {}}}},
                  {"templates/world/Rock.json", {{{1.5f, 0, 12}, {}}, {{-1.5f, 0, 4}, {}}}}};
  ASSERT_TRUE(Start({}, layout, content_.Dir() / "kept.json")) << error_;
  EXPECT_NE(Editor().ContinueError().find("templates/world/Rock.json"), std::string::npos)
      << Editor().ContinueError();
  EXPECT_TRUE(Warned("templates/world/Rock.json"));
  EXPECT_EQ(SaveText(), Editor().ContinueError());
  EXPECT_EQ(List(0).positions.size(), 1u);

  Click(0, kSaveX, kSaveY);
  Frames(7);
  ASSERT_TRUE(Editor().SavedLayout().has_value());
  const game::LevelLayout& saved = *Editor().SavedLayout();
  // The five lists come first, including those the opened layout had no entry for, and the kept
  // entry follows them at index 5.
  ASSERT_EQ(saved.items.size(), 6u) << "the editor's five lists and the one it kept";
  EXPECT_EQ(saved.items[5].prefab, "templates/world/Rock.json");
  EXPECT_EQ(saved.items[5].poses.size(), 2u);
  EXPECT_EQ(saved.items[0].poses.size(), 1u);
}

// Ctrl+S saves, in either mode, and neither adds a road backward nor flies back.
TEST_F(Saving, CtrlSSavesWithoutTheSKeysOtherMeanings) {
  for (const bool build : {false, true}) {
    SCOPED_TRACE(build ? "build mode" : "road mode");
    const std::filesystem::path file = content_.Dir() / "ctrl-s.json";
    ASSERT_TRUE(Start({}, {}, file)) << error_;
    Tap("w");
    if (build) ToggleBuild();
    const std::vector<Vec3> before = Points();
    const Vec3 camera = CameraNode().Position();
    host_->GetInput().KeyDown("left ctrl");
    // Three frames, not a tap, because flying back goes on for as long as the key is held. Ctrl
    // goes down before "s" and comes up after it, so no frame sees "s" alone. The hold must still
    // count as one save.
    Hold({"s"}, 3, 0.02);
    host_->GetInput().KeyUp("left ctrl");
    Frames(7);
    EXPECT_EQ(session_.Saves(), 1);
    EXPECT_EQ(Points(), before) << "no road backward";
    EXPECT_EQ(CameraNode().Position(), camera) << "no flight back";
  }
}

// Saved all the same, with a warning in the status and the log.
TEST_F(Saving, AnEmptyOrTooShortLevelIsSavedWithAWarning) {
  struct Case {
    const char* roads;
    bool item;
    const char* warning;  // empty: none
  };
  // The finish line stands 5 units before the end, so the start-up road alone puts it at 20 - 5 =
  // 15, while "w" moves it to 35 and brings no warning. The third case has both faults and expects
  // both messages, joined by a semicolon.
  const Case cases[] = {{"w", false, "no items placed"},
                        {"", true, "the finish line is 15 units from the start"},
                        {"", false, "no items placed, so a run collects nothing; the finish line"},
                        {"w", true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.roads) + (c.item ? " with an item" : ""));
    const std::filesystem::path file = content_.Dir() / "warned.json";
    // The cases share one file name, so an earlier case's file would otherwise satisfy the exists
    // check.
    std::filesystem::remove(file);
    ASSERT_TRUE(Start({}, {}, file)) << error_;
    for (const char* k = c.roads; *k; ++k)
      Tap(std::string(1, *k));
    if (c.item) {
      ToggleBuild();
      // The tile must lie well before the finish line, or the click would be refused: on the
      // 20-unit road the last three tiles of a lane are out of reach.
      platform::SceneObject* tile = Tiles("LaneCentre")[2];
      LookDownFrom(tile->GetNode().Position(), 30);
      Click(0, kWidth / 2.0f, kHeight / 2.0f);
      ASSERT_EQ(List(0).positions.size(), 1u);
    }
    Click(0, kSaveX, kSaveY);
    Frames(7);
    EXPECT_EQ(session_.Saves(), 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    const std::string& status = Editor().SaveStatus();
    EXPECT_EQ(status.rfind("Saved to " + file.string(), 0), 0u) << status;
    if (*c.warning) {
      EXPECT_NE(status.find(std::string("(warning: ") + c.warning), std::string::npos) << status;
      EXPECT_TRUE(Warned(c.warning));
    } else {
      EXPECT_EQ(status, "Saved to " + file.string());
      // This also relies on the warnings of the earlier cases being gone once Start has run again.
      EXPECT_TRUE(warnings_.empty());
    }
  }
}

TEST_F(Saving, ALayoutWithoutPointsStartsANewRoadAndSaysSo) {
  game::LevelLayout empty;
  ASSERT_TRUE(Start({}, empty)) << error_;
  EXPECT_FALSE(Editor().ContinueError().empty());
  EXPECT_TRUE(Warned("no path points"));
  EXPECT_EQ(Points(), (std::vector<Vec3>{{0, 0, 0}, {0, 0, 20}}));
}

TEST(EditorKeys, TheDocumentedKeysAreTheKeyTable) {
  const std::string doc =
      testsupport::ReadFile(std::filesystem::path(RUNNER_CONTENT_DIR) / ".." / "docs/editor.md");
  ASSERT_FALSE(doc.empty());
  // Each search starts at the last row found, so the document must list the keys in table order. A
  // missing row leaves the position unchanged, and the rows after it are still checked properly.
  size_t at = 0;
  for (const game::EditorKey& k : game::kEditorKeys) {
    const std::string mode = k.mode == game::EditorMode::kBoth   ? "both"
                             : k.mode == game::EditorMode::kRoad ? "road"
                                                                 : "build";
    const std::string row = "| " + std::string(k.shown) + " | " + mode + " | " +
                            std::string(k.effect) + (k.byApp ? " (runner edit)" : "") + " |";
    const size_t found = doc.find(row, at);
    EXPECT_NE(found, std::string::npos) << "docs/editor.md lacks, in table order: " << row;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(Saving, TheOverlayListsEveryKeyAndShowsModeItemRoadsAndSaveStatus) {
  ASSERT_TRUE(Start()) << error_;
  const game::EditorOverlay& overlay = *Scene().FindFirst<game::EditorOverlay>();
  const std::string& help = overlay.helpText->text;
  for (const game::EditorKey& k : game::kEditorKeys) {
    EXPECT_NE(help.find(std::string(k.shown) + ": " + std::string(k.effect)), std::string::npos)
        << k.shown;
  }
  platform::SceneObject& panel = *Find("Canvas/HelpPanel");
  EXPECT_FALSE(panel.ActiveSelf());
  Tap("f1");
  EXPECT_TRUE(panel.ActiveSelf());
  Tap("f1");
  EXPECT_FALSE(panel.ActiveSelf());

  // A reference and not a copy, so the checks further down read the text as it stands after each
  // key.
  const std::string& status = overlay.statusText->text;
  EXPECT_NE(status.find("Road mode"), std::string::npos) << status;
  EXPECT_NE(status.find("Item: NaturalItem"), std::string::npos) << status;
  EXPECT_NE(status.find("Roads: 1"), std::string::npos) << status;
  EXPECT_EQ(SaveText(), "Not saved yet");
  Tap("w");
  EXPECT_NE(status.find("Roads: 2"), std::string::npos) << status;
  ToggleBuild();
  // One step moves the selection from item 0 to item 1. It has to come after the switch to build
  // mode, where the scroll selects items.
  Scroll(0.1f);
  EXPECT_NE(status.find("Build mode"), std::string::npos) << status;
  EXPECT_NE(status.find("Item: HarmfulItem"), std::string::npos) << status;
}

}  // namespace
}  // namespace editor_test
