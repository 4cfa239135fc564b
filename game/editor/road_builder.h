#pragma once
// The level editor: lays the road path from straight roads typed on the keyboard (road mode),
// places and removes items on the path's placement tiles with the mouse (build mode), and saves
// the layout as a level file through the host's level session.
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/editor/camera_controller.h"
#include "game/editor/level_file.h"
#include "game/editor/object_list.h"
#include "game/editor/road_class.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/path/object_controller.h"
#include "platform/path/path.h"
#include "platform/path/path_point.h"
#include "platform/path/path_positioner.h"
#include "platform/physics/physics.h"
#include "platform/scene/describe.h"
#include "platform/scene/template.h"
#include "platform/sequence/sequence.h"
#include "platform/ui/widgets.h"

namespace game {

// What one road added from the keyboard changed, so undo and redo put back exactly what was
// there. tempPos, tempDirection and addedCount are the state before the road; the rest is
// filled when the road is undone, for its redo.
struct RoadEdit {
  platform::Vec3 tempPos;
  platform::Vec3 tempDirection;
  int32_t addedCount = 0;
  RoadClass road;
  std::vector<platform::PathPoint> points;  // the points the undo took off
  platform::Vec3 afterPos;                  // startPos and latestDirection as the undo found them
  platform::Vec3 afterDirection;

  static void DescribeRecord(platform::RecordBuilder<RoadEdit>& r);
};

class SplineTest : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "SplineTest";
  static void Describe(platform::TypeBuilder<SplineTest>& t);
  static bool Validate(const SplineTest& s, std::string& field, std::string& reason);

  // Keyboard roads are this long and level.
  static constexpr int32_t kRoadLength = 20;
  // Each leg of a corner.
  static constexpr float kCornerLeg = 20;
  static constexpr float kRoadModeHeight = 70;
  static constexpr float kBuildModeHeight = 50;
  static constexpr float kRayLength = 100;
  static constexpr int32_t kTilesPerRoad = 10;
  // The item that floats: placed this far above its tile.
  static constexpr int32_t kFloatingItem = 3;
  static constexpr float kFloatHeight = 2;
  static constexpr float kEndPlatformLift = 0.1f;
  static constexpr float kSaveDelaySeconds = 0.1f;
  // A run stops at the finish line, this far before the road's end, so nothing past it is reached.
  static constexpr float kFinishFromEnd = 5;
  // A tile's half size and the end platform's radius: a tile that reaches past the line or onto
  // the platform is refused.
  static constexpr float kTileHalf = 0.6f;
  // Less running than this to the finish line is saved with a warning.
  static constexpr float kMinRun = 20;
  static constexpr float kEndPlatformRadius = 3.2f;
  // How the build camera and the reset look down: not quite 90, where the look drag would lose
  // turning about y.
  static constexpr float kLookDownPitch = 85;

  void OnFirstActive() override;
  void OnFrame() override;

  // True when the pointer is over an interface element.
  bool IsPointerOverUIObject() const;
  // The ray from the editor camera through the pointer, as far as a click reaches.
  bool CastPointerRay(platform::RaycastHit& hit) const;
  // Ends the road with the platform and begins the save sequence; the editor stops when it ends.
  void Save();

  // For the overlay and the tests.
  bool IsBuildModeOn() const { return isBuildModeOn; }
  int32_t PointCounter() const { return pointCounter; }
  int32_t RoadCounter() const { return roadCounter; }
  int32_t AddedCount() const { return addedCount; }
  int32_t SelectedItemIndex() const { return selectedItemIndex; }
  std::string_view SelectedItemName() const;
  platform::Vec3 LatestDirection() const { return latestDirection; }
  platform::Vec3 TempPos() const { return tempPos; }
  platform::Vec3 TempDirection() const { return tempDirection; }
  platform::Vec3 CamOldPos() const { return camOldPos; }
  platform::Quat CamOldRot() const { return camOldRot; }
  const std::vector<RoadEdit>& UndoStack() const { return undoStack; }
  const std::vector<RoadEdit>& RedoStack() const { return redoStack; }
  bool Saving() const { return saving; }
  // "Not saved yet", "Saving...", "Saved to <file>" or what went wrong.
  const std::string& SaveStatus() const { return saveStatus; }
  bool SaveFailed() const { return saveFailed; }
  // The layout the last save handed to the level session.
  const std::optional<LevelLayout>& SavedLayout() const { return savedLayout; }
  // What went wrong continuing a level; empty when nothing did.
  const std::string& ContinueError() const { return continueError; }
  // A question the app asks before it throws unsaved changes away; shown until the next edit.
  void Ask(std::string q) { question = std::move(q); }
  const std::string& Question() const { return question; }
  // Why the last click placed nothing (an unreachable tile); empty once a click placed.
  const std::string& PlaceMessage() const { return placeMessage; }
  // Items placed from list k, now.
  size_t PlacedCount(size_t k) const;
  // Edits (roads, heights, items) since the layout was last saved or loaded; 0 when in step.
  int32_t UnsavedChanges() const { return unsavedChanges; }
  // False, with the reason, for a tile a run cannot reach: past the finish line or on the end
  // platform. Tiles spawned by the editor's lanes are told by their place along the path.
  bool TileReachable(const platform::SceneObject& tile, std::string& why) const;
  // The path's distance of a tile of the lanes; negative for an object no lane spawned.
  float TileDistance(const platform::SceneObject& tile) const;
  // The camera over the whole layout, looking down.
  void FrameAll();
  // The camera over the latest road, looking down: at the road mode's height in road mode, at
  // the build mode's in build mode.
  void BackToLatestRoad();
  // Where the rules' road-mode camera stands over the latest road.
  platform::Vec3 LatestRoadView() const;
  // The path points of the latest road: 3 after a turn, 1 straight on, 0 with no road.
  int32_t LatestRoadPoints() const;

  std::vector<RoadClass> roads;
  platform::Vec3 startPos;
  platform::Ref<platform::Path> sc;
  platform::Ref<platform::PathPositioner> sp;
  std::vector<platform::Ref<platform::ObjectController>> objectController;
  std::vector<platform::ObjectRef> spawnObjects;
  std::vector<platform::Template> spawnItems;
  platform::ObjectRef parrent;
  platform::Ref<platform::TextLabel> objectText;
  platform::ObjectRef camera;
  std::vector<platform::Ref<ObjectList>> objectList;
  platform::ObjectRef positionParrent;
  platform::Template tile;
  platform::Template endPlatform;
  // A flat ring put under each placed item, coloured by its kind (kKindColors), so kinds are
  // told apart from the build camera. Optional.
  platform::Template kindRing;

 private:
  // Lays roads the keyboard cannot make (a rise, a first road other than forward) in tests.
  friend struct SplineTestProbe;

  void AddRoad(RoadClass road, int32_t i);
  void OnOffBuildMode(bool isOpenning);
  void UpdateObjectControllers();
  void RoadModeSteps();
  void BuildModeSteps();
  void KeyboardRoad(Direction d);
  void Undo();
  void Redo();
  // tempPos, tempDirection and addedCount follow the latest undo record.
  void ShowLatestRecord();
  void MoveLastPoint(platform::Vec3 by);
  void LayPoint(int32_t index, platform::Vec3 position);
  void PlaceOnTile();
  void RemovePlaced();
  void SelectBy(float axis);
  void ContinueLayout(const LevelLayout& layout);
  void AddKindRing(platform::SceneObject& item, size_t k);
  // The roads, the path, the end platform and every list's markers, as a level file holds them.
  LevelLayout BuildLayout() const;
  // Hands the layout to the level session and says how that went in the save status.
  void WriteLayout(const LevelLayout& layout);
  // What a designer should know about a layout that is saved anyway; empty when nothing.
  std::string SaveWarning(const LevelLayout& layout) const;
  void Warn(const std::string& text) const;
  platform::Sequence saveDelay();

  int32_t pointCounter = 1;
  platform::Vec3 latestDirection;
  platform::Vec3 tempDirection;
  int32_t totalDistance = 0;
  int32_t roadCounter = 0;
  int32_t addedCount = 0;
  platform::Vec3 tempPos;
  platform::Template selectedItem;
  int32_t selectedItemIndex = 0;
  bool isBuildModeOn = false;
  platform::Ref<CameraController> cameraController;
  platform::Vec3 camOldPos;
  platform::Quat camOldRot;

  std::vector<RoadEdit> undoStack;
  std::vector<RoadEdit> redoStack;
  platform::ObjectRef endPlatformCopy;
  bool saving = false;
  bool saveFailed = false;
  std::string saveStatus = "Not saved yet";
  std::optional<LevelLayout> savedLayout;
  // Items of a continued level whose template the editor cannot place: written back as they were.
  std::vector<LevelItemList> carriedItems;
  std::string continueError;
  std::string placeMessage;
  std::string question;
  int32_t unsavedChanges = 0;
  platform::Quat lookDown_;
};

// The colour each kind of item is marked with (ring and map), in item order; more items repeat.
inline constexpr platform::ColorRGBA kKindColors[] = {{0.2f, 0.85f, 0.3f, 1},
                                                      {0.95f, 0.25f, 0.2f, 1},
                                                      {0.3f, 0.5f, 1, 1},
                                                      {0.65f, 0.6f, 0.6f, 1},
                                                      {1, 0.6f, 0.1f, 1}};
inline platform::ColorRGBA KindColor(size_t k) {
  return kKindColors[k % std::size(kKindColors)];
}

}  // namespace game
