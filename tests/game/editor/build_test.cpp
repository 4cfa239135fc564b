// Build mode: choosing, placing and removing items on the placement tiles, clicks the interface
// takes, the ray's reach, and the camera's pose in and out of build mode.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace editor_test {
namespace {

using platform::Vec3;

// SetUp starts the shipped design scene in road mode, so each test calls ToggleBuild itself before
// it uses the tiles. The helpers aim and scroll through the same input a designer uses, and
// SetUp's assertion stops a test whose scene did not load before it touches the editor.
class Build : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(Start(edit_)) << error_;
  }
  // Clicks where the camera sees the top of an object.
  void ClickOn(int button, const platform::SceneObject& o, float above = 0.05f) {
    // The point is worked out from the camera's pose at this moment, so it has to be taken again
    // for each click. The small lift aims above the object's origin rather than at it.
    const Vec3 s = ScreenOf(o.GetNode().Position() + Vec3{0, above, 0});
    Click(button, s.x, s.y);
  }
  void SelectItem(int index) {
    // One item is 0.1 of wheel travel, counted from the present selection: going from 4 to 0
    // scrolls by -0.4. A valid index never runs past an end, so the jump tested below does not
    // come into play.
    Scroll(0.1f * static_cast<float>(index - Editor().SelectedItemIndex()));
    ASSERT_EQ(Editor().SelectedItemIndex(), index);
  }
  std::vector<platform::SceneObject*> PlacedUnder(int list) {
    std::vector<platform::SceneObject*> out;
    for (const platform::ObjectRef& r : List(list).positions)
      out.push_back(r.Get());
    return out;
  }

  std::function<void(platform::Json&)> edit_;
};

// One turn of the wheel: the selection before it, the amount scrolled and the selection expected
// after it.
struct SelectCase {
  int32_t from;
  float axis;
  int32_t to;
};

TEST_F(Build, TheScrollWheelStepsTheSelectionAndJumpsPastAnEndToTheFarEnd) {
  ToggleBuild();
  // Running past an end does not carry the remainder over: 3 + 3 steps is 6 and lands on 0, not 1,
  // and 1 - 3 is -2 and lands on 4, not 3. Half a step, 0.05, moves nothing.
  const SelectCase cases[] = {{4, 0.1f, 0}, {3, 0.3f, 0},  {0, -0.1f, 4}, {2, 0.05f, 2},
                              {1, 0.2f, 3}, {1, -0.3f, 4}, {3, 0.1f, 4},  {0, 0.5f, 0}};
  const char* names[] = {"NaturalItem", "HarmfulItem", "BlockObstacle", "SmogCloud",
                         "BreakableObstacle"};
  platform::TextLabel& label = *Editor().objectText;
  for (const SelectCase& c : cases) {
    SelectItem(c.from);
    // Spoiling the text first shows that the editor wrote it again, which the case that stays on
    // item 2 could not show otherwise.
    label.text = "stale";
    Scroll(c.axis);
    EXPECT_EQ(Editor().SelectedItemIndex(), c.to) << c.from << " by " << c.axis;
    EXPECT_EQ(Editor().SelectedItemName(), names[c.to]);
    EXPECT_EQ(label.text, names[c.to]) << "the label is rewritten even by a step of 0";
  }
  EXPECT_EQ(Points()[1].y, 0.0f) << "the wheel chooses items in build mode, not heights";
}

TEST_F(Build, PlacingCopiesTheItemOntoTheTileOnceAndRemovingPutsATileBack) {
  ToggleBuild();
  platform::SceneObject* tile = Tiles("LaneCentre")[4];
  // The tile's pose is copied before the click, as the expected pose of the item that takes its
  // place.
  const Vec3 at = tile->GetNode().Position();
  const platform::Quat turn = tile->GetNode().Rotation();
  ClickOn(0, *tile);
  ASSERT_EQ(List(0).positions.size(), 1u);
  platform::SceneObject* apple = PlacedUnder(0)[0];
  EXPECT_EQ(apple->Name(), "NaturalItem(Clone)");
  EXPECT_EQ(apple->Parent(), &List(0).GetObject());
  EXPECT_EQ(List(0).GetObject().Path(), "Items/Object-0");
  EXPECT_EQ(apple->GetNode().Position(), at);
  EXPECT_LT(platform::Angle(apple->GetNode().Rotation(), turn), 1e-3f);
  EXPECT_FALSE(tile->ActiveSelf());

  // The tile is inactive by now and the item stands in its place, so this click must neither add
  // to the list nor replace its entry.
  ClickOn(0, *tile);
  EXPECT_EQ(List(0).positions.size(), 1u) << "the tile takes no second item";

  // The fourth item floats two units over its tile.
  SelectItem(3);
  platform::SceneObject* other = Tiles("LaneLeft")[6];
  const Vec3 otherAt = other->GetNode().Position();
  ClickOn(0, *other);
  ASSERT_EQ(List(3).positions.size(), 1u);
  platform::SceneObject* smog = PlacedUnder(3)[0];
  EXPECT_EQ(smog->Name(), "SmogCloud(Clone)");
  EXPECT_EQ(smog->GetNode().Position(), (otherAt + Vec3{0, 2, 0}));

  // Removed by its copy's name; the tile put back stands where the item was.
  ClickOn(1, *smog, 0.2f);
  EXPECT_TRUE(List(3).positions.empty());
  EXPECT_EQ(Find("Items/Object-3")->GetNode().ChildCount(), 0u) << "destroyed at the frame's end";
  // The new tile stands at the root of the scene, not under its lane, so it is looked up by its
  // clone's name alone.
  platform::SceneObject* back = Find("Tile(Clone)");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Parent(), nullptr);
  EXPECT_EQ(back->Tag(), "Tile");
  EXPECT_EQ(back->GetNode().Position(), (otherAt + Vec3{0, 2, 0}));

  ClickOn(1, *apple, 0.5f);
  EXPECT_TRUE(List(0).positions.empty());
  EXPECT_EQ(Find("Items/Object-0")->GetNode().ChildCount(), 0u);

  // A plain tile is no placed item: nothing is removed or put back.
  const size_t objects = Scene().ObjectCount();
  ClickOn(1, *Tiles("LaneRight")[2]);
  EXPECT_EQ(Scene().ObjectCount(), objects);
}

// This test starts the fixture a second time with a changed scene. That drops the host SetUp made,
// so build mode has to be entered again and object pointers fetched only after the new start.
TEST_F(Build, ClicksOverTheInterfaceAreIgnored) {
  // The help panel, stretched over the whole screen, takes every click while it is shown.
  ASSERT_TRUE(Start([](platform::Json& scene) {
    auto& rect = testsupport::LevelContent::Object(scene, "Canvas/HelpPanel")["behaviours"][0];
    // Anchors at 0 and 1 on both axes tie the panel's corners to those of its parent. The
    // assignment replaces all the fields this behaviour had.
    rect["fields"] = {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}};
  })) << error_;
  ToggleBuild();
  platform::SceneObject* tile = Tiles("LaneCentre")[3];
  Tap("f1");
  ASSERT_TRUE(Find("Canvas/HelpPanel")->ActiveSelf());
  ClickOn(0, *tile);
  EXPECT_TRUE(List(0).positions.empty());
  EXPECT_TRUE(tile->ActiveSelf());

  // With the panel hidden the same click places an item, which shows that the panel was what
  // stopped the first one.
  Tap("f1");
  ClickOn(0, *tile);
  ASSERT_EQ(List(0).positions.size(), 1u);
  platform::SceneObject* apple = PlacedUnder(0)[0];
  Tap("f1");
  ClickOn(1, *apple, 0.5f);
  EXPECT_EQ(List(0).positions.size(), 1u) << "nor a removal";
}

TEST_F(Build, TheRayReachesOneHundredUnits) {
  ToggleBuild();
  platform::SceneObject* near = Tiles("LaneCentre")[2];
  // The tile's top is 0.1 above its position, so a camera 99 up is 98.9 from what the ray hits.
  // Looking straight down, the middle of the screen is right over the tile.
  LookDownFrom(near->GetNode().Position(), 99);
  Click(0, kWidth / 2.0f, kHeight / 2.0f);
  EXPECT_EQ(List(0).positions.size(), 1u) << "98.9 units to the tile's top";

  // Tiles returns active tiles only, and the placement has just switched one off, so index 6 now
  // counts past the near tile.
  platform::SceneObject* far = Tiles("LaneCentre")[6];
  LookDownFrom(far->GetNode().Position(), 101);
  Click(0, kWidth / 2.0f, kHeight / 2.0f);
  EXPECT_EQ(List(0).positions.size(), 1u) << "100.9 units is out of reach";
  EXPECT_TRUE(far->ActiveSelf());
}

// The way back mixes two sources: x and z come from the position saved on entering build mode,
// while the height is fixed at 70. From (3, 33, 10) the camera goes to (3, 50, 10), flies off, and
// returns to (3, 70, 10).
TEST_F(Build, BuildModeFliesAtFiftyAndRoadModeReturnsToSeventyWithTheSavedRotation) {
  const platform::Quat startRot = CameraNode().Rotation();
  // Whatever height the camera had when build mode opened, road mode comes back at 70.
  CameraNode().SetPosition({3, 33, 10});
  ToggleBuild();
  EXPECT_TRUE(Editor().IsBuildModeOn());
  EXPECT_EQ(CameraNode().Position(), (Vec3{3, 50, 10}));
  EXPECT_EQ(Editor().CamOldPos(), (Vec3{3, 33, 10}));
  EXPECT_TRUE(CameraNode().GetObject().GetBehaviour<game::CameraController>()->Enabled());
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    EXPECT_TRUE(Find(std::string("Tiles/") + lane)->ActiveSelf()) << lane;
  EXPECT_TRUE(Find("Canvas/ObjectText")->ActiveSelf());

  // Fly and turn about, then back.
  Hold({"w", "e"}, 6, 0.02);
  platform::Input& input = host_->GetInput();
  // The press gets a frame of its own so that the drag begins at (600, 300) with the rotation of
  // that moment; the move then counts as an offset of 50 and 40 pixels from there.
  input.MouseButtonDown(1, 600, 300);
  Frames(1);
  input.PointerMove(650, 340);
  Frames(1);
  input.MouseButtonUp(1);
  // Without a real turn here, the check that the rotation is restored would pass even if nothing
  // were restored.
  ASSERT_GT(platform::Angle(CameraNode().Rotation(), startRot), 1.0f);

  ToggleBuild();
  EXPECT_FALSE(Editor().IsBuildModeOn());
  EXPECT_EQ(CameraNode().Position(), (Vec3{3, 70, 10}));
  EXPECT_EQ(CameraNode().Rotation(), startRot);
  EXPECT_FALSE(CameraNode().GetObject().GetBehaviour<game::CameraController>()->Enabled());
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    EXPECT_FALSE(Find(std::string("Tiles/") + lane)->ActiveSelf()) << lane;
  EXPECT_FALSE(Find("Canvas/ObjectText")->ActiveSelf());

  // Road mode again: the keys lay roads, and the fly camera stays put.
  Tap("w");
  // A straight road adds one point, so three points mean that the key laid a road.
  EXPECT_EQ(Points().size(), 3u);
}

}  // namespace
}  // namespace editor_test

namespace editor_test {
namespace {

TEST_F(EditorFixture, ADesignSceneTheEditorCannotWorkWithIsRefusedWithTheReason) {
  using testsupport::LevelContent;
  // Each case spoils the scene in one way and names the place and the words the error must hold.
  struct Case {
    const char* name;
    std::function<void(platform::Json&)> edit;
    const char* location;
    const char* reason;
  };
  // The return type is spelled out so that the lambda gives a reference into the scene; a copy
  // would lose the edits.
  auto editor = [](platform::Json& s) -> platform::Json& {
    return LevelContent::Fields(s, "Editor", "SplineTest");
  };
  const Case cases[] = {
      {"NoItems", [&](platform::Json& s) { editor(s)["spawnItems"] = platform::Json::array(); },
       "/fields/spawnItems", "at least one item"},
      {"TwoItemsOfOneName",
       [&](platform::Json& s) {
         editor(s)["spawnItems"] = {"templates/items/NaturalItem.json",
                                    "templates/items/NaturalItem.json"};
       },
       "/fields/spawnItems", "two items are named 'NaturalItem'"},
      {"ACameraThatCannotFly",
       [](platform::Json& s) {
         auto& b = LevelContent::Object(s, "EditorCamera")["behaviours"];
         // Removes the second behaviour only, leaving the object itself in place, so the reference
         // resolves and the refusal concerns what the object lacks.
         b.erase(b.begin() + 1);
       },
       "/fields/camera", "has no CameraController"},
      {"NoSpawner",
       [](platform::Json& s) {
         LevelContent::Object(s, "Items")["behaviours"] = platform::Json::array();
       },
       "/fields/positionParrent", "has no PrefabSpawner"},
      {"APathAlreadyLaid",
       [](platform::Json& s) {
         LevelContent::Fields(s, "Path", "Path")["points"] = {{{"position", {0, 0, 0}}}};
       },
       "/fields/sc", "must be given empty"},
      {"RoadsGiven",
       [&](platform::Json& s) {
         editor(s)["roads"] = {{{"length", 20}, {"direction", "left"}}};
       },
       "/fields/roads", "roads are laid by the editor"},
      {"NoEndPlatform", [&](platform::Json& s) { editor(s).erase("endPlatform"); }, "/fields",
       "needs its field 'endPlatform' set"},
  };
  // Start reads the shipped scene afresh on each call, so one case's damage does not reach the
  // next. The checks are not fatal, so every case is tried.
  for (const Case& c : cases) {
    EXPECT_FALSE(Start(c.edit)) << c.name;
    EXPECT_NE(error_.find("scenes/Test.json"), std::string::npos) << error_;
    EXPECT_NE(error_.find(c.location), std::string::npos) << c.name << ": " << error_;
    EXPECT_NE(error_.find(c.reason), std::string::npos) << c.name << ": " << error_;
  }
}

}  // namespace
}  // namespace editor_test
