#pragma once
// The editor's design scene as shipped, on a landscape 1280x720 screen, driven frame by frame
// through the host's input as a designer's keyboard and mouse would drive it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/editor/camera_controller.h"
#include "game/editor/editor_overlay.h"
#include "game/editor/level_file.h"
#include "game/editor/object_list.h"
#include "game/editor/prefab_spawner.h"
#include "game/editor/road_builder.h"
#include "platform/frame/host.h"
#include "support/level_content.h"

namespace game {
// Lays roads the keyboard cannot make (a rise, a first road other than forward).
struct SplineTestProbe {
  static void AddRoad(SplineTest& e, RoadClass road) { e.AddRoad(road, e.roadCounter); }
  // As before the first road, with point 0 laid at `start`.
  static void BeforeFirstRoad(SplineTest& e, platform::Vec3 start) {
    e.roads.clear();
    e.roadCounter = 0;
    e.pointCounter = 1;
    e.startPos = start;
    e.sc->SetPoints({});
    e.LayPoint(0, start);
  }
};
}  // namespace game

namespace editor_test {

// What undo and redo must put back exactly.
struct RoadState {
  std::vector<platform::PathPoint> points;
  std::vector<game::RoadClass> roads;
  int32_t pointCounter = 0;
  int32_t roadCounter = 0;
  platform::Vec3 startPos;
  platform::Vec3 latestDirection;
  friend bool operator==(const RoadState&, const RoadState&) = default;
};
std::ostream& operator<<(std::ostream& out, const RoadState& s);

class EditorFixture : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 720;

  void TearDown() override { host_.reset(); }

  // Loads the design scene (changed by `edit`), with the session's save file and the layout to
  // continue, and runs its first frame. False, with the reason recorded, when the host refuses.
  bool Start(const std::function<void(platform::Json&)>& edit = {},
             const std::optional<game::LevelLayout>& continueFrom = {},
             const std::filesystem::path& saveTo = {});

  void Frames(int n = 1, double dt = 1.0 / 60);
  // A key pressed for one frame, then let go.
  void Tap(std::string_view key);
  // Keys held down together for n frames.
  void Hold(const std::vector<std::string>& keys, int n, double dt = 1.0 / 60);
  // A click of a mouse button (0 left, 1 right) at a screen point.
  void Click(int button, float x, float y);
  void Scroll(float amount);
  // To build mode and back.
  void ToggleBuild() { Tap("tab"); }

  // The screen point (pixels, top-left origin) where the main camera sees a world point.
  platform::Vec3 ScreenOf(platform::Vec3 world) const;
  // Puts the editor camera at a height straight above a point, looking down.
  void LookDownFrom(platform::Vec3 above, float height);

  platform::Scene& Scene() { return host_->ActiveScene(); }
  platform::SceneObject* Find(const std::string& path) { return Scene().FindObject(path); }
  game::SplineTest& Editor() { return *editor_; }
  platform::Path& Path() { return *editor_->sc; }
  platform::Node& CameraNode() { return editor_->camera->GetNode(); }
  game::ObjectList& List(int k) { return *editor_->objectList[static_cast<size_t>(k)]; }
  std::vector<platform::Vec3> Points() const;
  RoadState State() const;
  // The active tiles of a lane ("LaneLeft", "LaneCentre", "LaneRight"), in path order.
  std::vector<platform::SceneObject*> Tiles(const std::string& lane);
  size_t Count(std::string_view kind) const;

  testsupport::LevelContent content_{"editor-test"};
  // The editor's service, as the app provides it; it outlives the host.
  game::LevelSession session_;
  std::unique_ptr<platform::Host> host_;
  game::SplineTest* editor_ = nullptr;
  std::vector<platform::Json> trace_;
  std::vector<std::string> warnings_;
  std::string error_;
};

}  // namespace editor_test
