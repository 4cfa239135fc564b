// What the editor shows around its rules: the map of the whole layout, framing it and coming back
// to the latest road, the end's marker and height, the tile under the pointer with its preview,
// the tiles a run cannot reach, and the count of placed items by kind.
#include <gtest/gtest.h>

#include <cmath>

#include "editor_fixture.h"
#include "game/editor/editor_keys.h"
#include "game/editor/editor_map.h"
#include "game/editor/editor_view.h"
#include "platform/render/renderer.h"

namespace editor_test {
namespace {

using game::MapMark;
using platform::Vec3;

class View : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(Start()) << error_;
  }
  const game::EditorMap& Map() { return *Scene().FindFirst<game::EditorMap>(); }
  const game::EditorView& Marks() { return *Scene().FindFirst<game::EditorView>(); }
  std::vector<MapMark> Of(int32_t kind) {
    std::vector<MapMark> out;
    for (const MapMark& m : Map().Marks())
      if (m.kind == kind) out.push_back(m);
    return out;
  }
  void PointAt(const platform::SceneObject& o) {
    const Vec3 s = ScreenOf(o.GetNode().Position() + Vec3{0, 0.05f, 0});
    host_->GetInput().PointerMove(s.x, s.y);
    Frames(1);
  }
  void ClickOn(const platform::SceneObject& o) {
    const Vec3 s = ScreenOf(o.GetNode().Position() + Vec3{0, 0.05f, 0});
    Click(0, s.x, s.y);
  }
  const std::string& Status() { return Scene().FindFirst<game::EditorOverlay>()->statusText->text; }
  const std::string& Bottom() { return Scene().FindFirst<game::EditorOverlay>()->saveText->text; }
};

// A road mark from a to b (ground only), as wide as the road.
MapMark RoadMark(int32_t kind, float ax, float az, float bx, float bz) {
  const float h = game::EditorMap::kRoadWidth / 2;
  return {kind,
          -1,
          std::min(ax, bx) - h,
          std::min(az, bz) - h,
          std::max(ax, bx) + h,
          std::max(az, bz) + h};
}

TEST_F(View, TheMapShowsEveryRoadAndTheLatestThroughTypingUndoAndRedo) {
  constexpr int32_t R = MapMark::kRoad, L = MapMark::kLatestRoad;
  Frames(1);
  EXPECT_EQ(Of(L), (std::vector<MapMark>{RoadMark(L, 0, 0, 0, 20)})) << "the start-up road";
  EXPECT_TRUE(Of(R).empty());

  Tap("d");  // a turn: (0,0,40), (20,0,40), (40,0,40)
  Tap("w");  // a turn: (60,0,40), (60,0,60), (60,0,80)
  Tap("w");  // straight on: (60,0,100)
  Frames(1);
  const std::vector<MapMark> four = Map().Marks();
  // Straight runs merged: up to the first corner, across, and up to the latest road.
  EXPECT_EQ(Of(R), (std::vector<MapMark>{RoadMark(R, 0, 0, 0, 40), RoadMark(R, 0, 40, 60, 40),
                                         RoadMark(R, 60, 40, 60, 80)}));
  EXPECT_EQ(Of(L), (std::vector<MapMark>{RoadMark(L, 60, 80, 60, 100)}));
  const std::vector<MapMark> end = Of(MapMark::kEnd);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_FLOAT_EQ((end[0].x0 + end[0].x1) / 2, 60);
  EXPECT_FLOAT_EQ((end[0].z0 + end[0].z1) / 2, 100);
  const std::vector<MapMark> start = Of(MapMark::kStart);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_FLOAT_EQ((start[0].z0 + start[0].z1) / 2, 0);

  Tap("c");
  Tap("c");
  Frames(1);
  // After two undos the map still shows the two roads left, the turn the latest.
  EXPECT_EQ(Of(R), (std::vector<MapMark>{RoadMark(R, 0, 0, 0, 20)}));
  EXPECT_EQ(Of(L), (std::vector<MapMark>{RoadMark(L, 0, 20, 0, 40), RoadMark(L, 0, 40, 20, 40),
                                         RoadMark(L, 20, 40, 40, 40)}));
  Tap("r");
  Tap("r");
  Frames(1);
  EXPECT_EQ(Map().Marks(), four) << "redo shows what was undone";

  // Every mark lies inside the panel.
  const platform::Rect panel =
      Map().panel->GetBehaviour<platform::Image>()->ScreenRect(kWidth, kHeight);
  for (const MapMark& m : Map().Marks()) {
    const platform::Rect r = Map().PanelRect(m);
    EXPECT_GE(r.x, -0.01f);
    EXPECT_GE(r.y, -0.01f);
    EXPECT_LE(r.x + r.width, panel.width + 0.01f);
    EXPECT_LE(r.y + r.height, panel.height + 0.01f);
  }
}

TEST_F(View, TheMapShowsPlacedItemsByKind) {
  ToggleBuild();
  platform::SceneObject* tile = Tiles("LaneLeft")[3];
  const Vec3 at = tile->GetNode().Position();
  Scroll(0.1f);  // the harmful item
  ClickOn(*tile);
  Frames(1);
  const std::vector<MapMark> items = Of(MapMark::kItem);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].item, 1);
  EXPECT_NEAR((items[0].x0 + items[0].x1) / 2, at.x, 1e-4);
  EXPECT_NEAR((items[0].z0 + items[0].z1) / 2, at.z, 1e-4);
}

// Every path point in the picture, whatever the camera looked at before.
TEST_F(View, FrameAllShowsTheWholeLayoutAndHComesBackToTheLatestRoad) {
  for (const char* k : {"d", "d", "w", "w", "a", "a", "a", "w", "w", "d"})
    Tap(k);
  const Vec3 latest = CameraNode().Position();
  ToggleBuild();
  Hold({"w", "q"}, 40, 0.02);
  Tap("f");
  for (const Vec3& p : Points()) {
    const Vec3 s = ScreenOf(p);
    EXPECT_GT(s.x, 0);
    EXPECT_LT(s.x, kWidth);
    EXPECT_GT(s.y, 0);
    EXPECT_LT(s.y, kHeight);
  }
  ToggleBuild();
  Tap("f");
  for (const Vec3& p : Points()) {
    const Vec3 s = ScreenOf(p);
    EXPECT_TRUE(s.x > 0 && s.x < kWidth && s.y > 0 && s.y < kHeight)
        << "(" << p.x << ", " << p.z << ") off screen in road mode";
  }
  Tap("h");
  EXPECT_LT((CameraNode().Position() - latest).Length(), 1e-3f)
      << "where the rules put the camera after the last road";
  // Typing a road still frames it the rules' way.
  Tap("f");
  Tap("w");
  EXPECT_NEAR(CameraNode().Position().y, 70, 1e-3);
}

TEST_F(View, TheEndMarkerPointsTheNextRoadsWayAndTellsTheHeight) {
  struct Case {
    const char* key;
    int heldUp;
    Vec3 direction;
    const char* height;
  };
  const Case cases[] = {{"d", 0, {1, 0, 0}, "Height 0.0"},
                        {"s", 12, {0, 0, -1}, "Height 1.2"},
                        {"a", 0, {-1, 0, 0}, "Height 0.0"},
                        {"w", 30, {0, 0, 1}, "Height 3.0"}};
  const platform::SceneObject& marker = *Marks().endMarker;
  for (const Case& c : cases) {
    Tap(c.key);
    if (c.heldUp) Hold({"up"}, c.heldUp);
    Frames(1);
    const Vec3 end = Points().back();
    EXPECT_LT((marker.GetNode().Position() - end - Vec3{0, 0.3f, 0}).Length(), 1e-4f) << c.key;
    EXPECT_LT((marker.GetNode().Forward() - c.direction).Length(), 1e-4f) << c.key;
    EXPECT_EQ(Marks().heightText->text, c.height) << c.key;
    EXPECT_TRUE(Marks().heightText->GetObject().ActiveSelf());
  }
}

TEST_F(View, TheTileUnderThePointerIsLitWithAPreviewAtTheItemsHeight) {
  ToggleBuild();
  platform::SceneObject* tile = Tiles("LaneCentre")[3];
  PointAt(*tile);
  EXPECT_EQ(Marks().HoveredTile(), tile);
  const platform::SceneObject* light = Marks().highlight.Get();
  EXPECT_TRUE(light->ActiveInScene());
  EXPECT_LT((light->GetNode().Position() - tile->GetNode().Position()).Length(), 0.1f);
  ASSERT_NE(Marks().Preview(), nullptr);
  EXPECT_TRUE(Marks().Preview()->ActiveInScene());
  EXPECT_EQ(Marks().PreviewItem(), 0);
  EXPECT_EQ(Marks().Preview()->GetNode().Position(), tile->GetNode().Position());

  Scroll(0.3f);  // the floating item: its preview two units up, as it will be placed
  PointAt(*tile);
  EXPECT_EQ(Marks().PreviewItem(), 3);
  EXPECT_EQ(Marks().Preview()->GetNode().Position(), (tile->GetNode().Position() + Vec3{0, 2, 0}));
  EXPECT_EQ(Marks().Preview()->GetNode().LocalScale(),
            Editor().spawnItems[3].root->GetNode().LocalScale())
      << "at the item's real size";
  // See-through, and no click takes it for a placed item.
  ClickOn(*tile);
  EXPECT_EQ(List(3).positions.size(), 1u);
  EXPECT_EQ(Find("Preview")->Name(), "Preview");

  // Off the tiles: nothing lit.
  host_->GetInput().PointerMove(5, kHeight / 2.0f);
  Frames(1);
  EXPECT_EQ(Marks().HoveredTile(), nullptr);
  EXPECT_FALSE(light->ActiveInScene());

  ToggleBuild();  // and nothing in road mode
  PointAt(*Tiles("LaneCentre")[2]);
  EXPECT_EQ(Marks().HoveredTile(), nullptr);
}

// Each placed item stands on a ring of its kind's colour, at the tile's level under a floating
// item too; a continued level's items get theirs again.
TEST_F(View, PlacedItemsAreToldApartByTheColourOfTheirRing) {
  ToggleBuild();
  for (const int item : {0, 1, 3}) {
    Scroll(0.1f * static_cast<float>(item - Editor().SelectedItemIndex()));
    ClickOn(*Tiles("LaneCentre")[0]);
  }
  auto ringOf = [](const platform::SceneObject& item) -> const platform::SceneObject* {
    for (platform::Node* c : item.GetNode().Children())
      if (c->GetObject().Name() == "KindRing(Clone)") return &c->GetObject();
    return nullptr;
  };
  auto check = [&](int list) {
    ASSERT_EQ(List(list).positions.size(), 1u) << list;
    const platform::SceneObject& item = *List(list).positions[0].Get();
    const platform::SceneObject* ring = ringOf(item);
    ASSERT_NE(ring, nullptr) << list;
    const platform::Renderer* r = ring->GetBehaviour<platform::Renderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->DrawnMaterial(0)->MainColor(), game::KindColor(static_cast<size_t>(list))) << list;
    const float lift = list == 3 ? 2.0f : 0.0f;
    EXPECT_NEAR(ring->GetNode().Position().y, item.GetNode().Position().y - lift + 0.06f, 1e-3)
        << list;
  };
  for (const int list : {0, 1, 3})
    check(list);
  EXPECT_NE(game::KindColor(0), game::KindColor(1));

  // Pointed at a tile a run cannot reach: lit red, and no preview there.
  platform::SceneObject* last = Tiles("LaneLeft").back();
  PointAt(*last);
  EXPECT_EQ(Marks().HoveredTile(), last);
  EXPECT_FALSE(Marks().HoveredReachable());
  EXPECT_FALSE(Marks().Preview()->ActiveInScene());

  // Saved and continued: the rings come back with the items.
  ToggleBuild();
  const std::filesystem::path file = content_.Dir() / "rings.json";
  session_.saveTo = file;
  Editor().Save();
  Frames(7);
  game::LevelLayout layout;
  std::string error;
  ASSERT_TRUE(game::ReadLevelFile(file, layout, error)) << error;
  ASSERT_TRUE(Start({}, layout)) << error_;
  for (const int list : {0, 1, 3})
    check(list);
}

// The finish line stands 5 units before the end; the end platform is round the last point.
TEST_F(View, TilesARunCannotReachAreRefusedWithAMessage) {
  Tap("w");  // 40 units, 20 tiles a lane
  ToggleBuild();
  const float length = Path().Length();
  size_t refused = 0, placed = 0;
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    for (platform::SceneObject* tile : Tiles(lane)) {
      const float d = Editor().TileDistance(*tile);
      ASSERT_GE(d, 0);
      LookDownFrom(tile->GetNode().Position(), 30);
      const size_t before = List(0).positions.size();
      Click(0, kWidth / 2.0f, kHeight / 2.0f);
      const bool tookIt = List(0).positions.size() == before + 1;
      const bool reachable = d + game::SplineTest::kTileHalf <= length - 5;
      EXPECT_EQ(tookIt, reachable) << lane << " at " << d << " of " << length;
      if (!tookIt) {
        ++refused;
        EXPECT_NE(Bottom().find("Not placed"), std::string::npos) << Bottom();
        EXPECT_TRUE(tile->ActiveSelf()) << "a refused tile stays";
      } else {
        ++placed;
        EXPECT_EQ(Bottom().find("Not placed"), std::string::npos);
      }
    }
  EXPECT_EQ(refused, 9u) << "the last three tiles of each lane";
  EXPECT_EQ(placed, 51u);
  // The status counts them.
  EXPECT_NE(Status().find("Natural 51, Harmful 0, Block 0, Smog 0, Breakable 0"), std::string::npos)
      << Status();
}

// A road folding back puts tiles of an early road on the end platform.
TEST_F(View, TilesOnTheEndPlatformAreRefusedWhereverTheRoadComesFrom) {
  for (const char* k : {"d", "s", "a", "w"})
    Tap(k);  // round a square: the end comes back to (0, 0, 20), the start-up road's end
  ToggleBuild();
  const Vec3 end = Points().back();
  ASSERT_LT((end - Vec3{0, 0, 20}).Length(), 1e-4f);
  size_t early = 0;
  for (const char* lane : {"LaneLeft", "LaneCentre", "LaneRight"})
    for (platform::SceneObject* tile : Tiles(lane)) {
      const Vec3 p = tile->GetNode().Position();
      std::string why;
      const bool onPlatform = std::hypot(p.x - end.x, p.z - end.z) < 3.8f;
      EXPECT_EQ(Editor().TileReachable(*tile, why),
                !onPlatform && Editor().TileDistance(*tile) + 0.6f <= Path().Length() - 5)
          << lane << " " << p.x << ", " << p.z;
      if (onPlatform && Editor().TileDistance(*tile) < Path().Length() / 2) {
        ++early;
        EXPECT_NE(why.find("end platform"), std::string::npos) << why;
      }
    }
  EXPECT_GE(early, 2u) << "tiles of the first roads under the platform";
}

TEST_F(View, TheStatusCountsPlacedItemsByKindAndTheHelpListsTheNewKeys) {
  ToggleBuild();
  for (const int item : {0, 0, 2, 4, 3}) {
    Scroll(0.1f * static_cast<float>(item - Editor().SelectedItemIndex()));
    ClickOn(*Tiles("LaneRight")[0]);  // the first tile still free
  }
  EXPECT_NE(Status().find("Natural 2, Harmful 0, Block 1, Smog 1, Breakable 1"), std::string::npos)
      << Status();
  const std::string help = game::EditorOverlay::HelpText();
  for (const char* line : {"F: Frame the whole layout", "H: Camera back over the latest road",
                           "Ctrl+S: Save the level", "Escape: Close the editor"})
    EXPECT_NE(help.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace editor_test
