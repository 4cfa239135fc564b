/*
 * Runs the level editor: roads are laid as points on the path sc, items are placed on tiles along
 * it, and the result is saved as a LevelLayout. OnFirstActive starts a road or takes up the
 * session's level; OnFrame then passes input to the road steps or the build steps, as
 * isBuildModeOn says. The fields roads, roadCounter, pointCounter, startPos and latestDirection
 * describe the road's open end and have to change together. Entries of spawnItems and objectList
 * belong together by index. Save turns items into markers, waits, then builds and writes the
 * layout.
 */
#include "game/editor/road_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <utility>

#include "game/editor/editor_keys.h"
#include "game/editor/prefab_spawner.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/ui_system.h"

namespace game {

// The temp fields hold the state before the road was laid and are set by KeyboardRoad. The road,
// its points and the after fields are filled in by Undo, for Redo to put back.
void RoadEdit::DescribeRecord(platform::RecordBuilder<RoadEdit>& r) {
  r.Field("tempPos", &RoadEdit::tempPos);
  r.Field("tempDirection", &RoadEdit::tempDirection);
  r.Field("addedCount", &RoadEdit::addedCount);
  r.Field("road", &RoadEdit::road);
  r.Field("points", &RoadEdit::points);
  r.Field("afterPos", &RoadEdit::afterPos);
  r.Field("afterDirection", &RoadEdit::afterDirection);
}

void SplineTest::Describe(platform::TypeBuilder<SplineTest>& t) {
  t.Field("roads", &SplineTest::roads).Help("Every road laid, oldest first; given empty.");
  t.Field("startPos", &SplineTest::startPos).Help("Where the next road begins.");
  t.Field("sc", &SplineTest::sc).Required().Help("The path the editor builds; given empty.");
  t.State("pointCounter", &SplineTest::pointCounter);
  t.State("latestDirection", &SplineTest::latestDirection);
  t.State("tempDirection", &SplineTest::tempDirection);
  t.State("totalDistance", &SplineTest::totalDistance);
  t.Field("sp", &SplineTest::sp);
  t.State("roadCounter", &SplineTest::roadCounter);
  t.State("addedCount", &SplineTest::addedCount);
  t.State("tempPos", &SplineTest::tempPos);
  t.Field("objectController", &SplineTest::objectController)
      .Help("The path's object controllers, which spawn the placement tiles.");
  t.Field("spawnObjects", &SplineTest::spawnObjects);
  t.Field("spawnItems", &SplineTest::spawnItems).Help("The placeable items, in selection order.");
  t.State("selectedItem", &SplineTest::selectedItem);
  t.State("selectedItemIndex", &SplineTest::selectedItemIndex);
  t.Field("parrent", &SplineTest::parrent);
  t.Field("objectText", &SplineTest::objectText).Required().Help("Shows the selected item.");
  t.State("isBuildModeOn", &SplineTest::isBuildModeOn);
  t.Field("camera", &SplineTest::camera)
      .Required()
      .Help("The editor camera, with a Camera and a CameraController.");
  t.Field("objectList", &SplineTest::objectList);
  t.Field("positionParrent", &SplineTest::positionParrent)
      .Required()
      .Help("Parent of the item lists; carries the PrefabSpawner.");
  t.State("cameraController", &SplineTest::cameraController);
  t.Field("tile", &SplineTest::tile).Required().Help("The tile put back when an item is removed.");
  t.Field("endPlatform", &SplineTest::endPlatform)
      .Required()
      .Help("Put at the end of the road on save.");
  t.Field("kindRing", &SplineTest::kindRing)
      .Help("Put under each placed item, coloured by its kind.");
  t.State("camOldPos", &SplineTest::camOldPos);
  t.State("camOldRot", &SplineTest::camOldRot);
  t.State("undoStack", &SplineTest::undoStack);
  t.State("redoStack", &SplineTest::redoStack);
  t.State("saveStatus", &SplineTest::saveStatus);
  t.State("placeMessage", &SplineTest::placeMessage);
  t.State("question", &SplineTest::question);
  t.State("unsavedChanges", &SplineTest::unsavedChanges);
  t.Operation("Save", &SplineTest::Save);
}

// Stops at the first problem and writes field and reason only then. Null sc, camera and
// positionParrent pass here; Describe marks those fields as required. Later code leans on these
// checks, for example when it reads spawnItems[0] or uses the Camera without a null test.
bool SplineTest::Validate(const SplineTest& s, std::string& field, std::string& reason) {
  auto fail = [&](const char* f, std::string why) {
    field = f;
    reason = std::move(why);
    return false;
  };
  if (s.spawnItems.empty())
    return fail("spawnItems", "the editor needs at least one item to place");
  std::set<std::string> names;
  for (size_t k = 0; k < s.spawnItems.size(); ++k) {
    // The null test has to come first, since the next check reads the name through root.
    if (!s.spawnItems[k]) return fail("spawnItems", "item " + std::to_string(k) + " is null");
    // Removal finds a placed item's list by its copy's name.
    if (!names.insert(s.spawnItems[k].root->Name()).second)
      return fail("spawnItems", "two items are named '" + s.spawnItems[k].root->Name() +
                                    "': placed items are told apart by name");
  }
  if (!s.roads.empty())
    return fail("roads",
                "roads are laid by the editor; a level to continue comes from the level "
                "session, so the scene gives roads empty");
  if (const platform::Path* p = s.sc.Get(); p && p->PointCount() != 0)
    return fail("sc", "the editor's path must be given empty; it holds " +
                          std::to_string(p->PointCount()) + " points");
  for (const auto& c : s.objectController)
    if (!c) return fail("objectController", "an object controller entry is null");
  if (const platform::SceneObject* cam = s.camera.Get()) {
    if (!cam->GetBehaviour<platform::Camera>())
      return fail("camera", "the camera object '" + cam->Path() + "' has no Camera");
    if (!cam->GetBehaviour<CameraController>())
      return fail("camera", "the camera object '" + cam->Path() + "' has no CameraController");
  }
  if (const platform::SceneObject* pp = s.positionParrent.Get();
      pp && !pp->GetBehaviour<PrefabSpawner>())
    return fail("positionParrent", "'" + pp->Path() + "' has no PrefabSpawner");
  return true;
}

void SplineTest::Warn(const std::string& text) const {
  if (auto* log = GetScene().GetServices().Find<platform::Log>()) log->Warning(text);
}

std::string_view SplineTest::SelectedItemName() const {
  return selectedItem ? std::string_view(selectedItem.root->Name()) : std::string_view();
}

// Both tangents are set to the point itself, so no handle reaches out from it. An index equal to
// the point count adds a point, which is how roads grow; a smaller one replaces that point.
void SplineTest::LayPoint(int32_t index, platform::Vec3 position) {
  platform::PathPoint p;
  p.position = p.tangent = p.tangent2 = position;
  sc->SetPoint(index, p);
}

// The steps depend on their order. A new path needs its first point before AddRoad, and the lists
// must exist before ContinueLayout puts items in them. The camera's pose is stored only once the
// road has moved the camera, because OnOffBuildMode(false) at the end puts it back to the stored
// place.
void SplineTest::OnFirstActive() {
  LevelSession* session = GetScene().GetServices().Find<LevelSession>();
  const LevelLayout* layout = session && session->continueFrom ? &*session->continueFrom : nullptr;
  // A level without points cannot be continued, as ContinueLayout reads the last one. Clearing
  // layout here sends all the later choices down the new road path.
  if (layout && layout->points.empty()) {
    continueError = "the level to continue has no path points; starting a new road instead";
    Warn("SplineTest: " + continueError);
    layout = nullptr;
  }

  if (!layout) LayPoint(0, startPos);
  // Back from playing what was saved: the file is on disk, and the status says which.
  if (layout && session->HasSaved() && session->LastSaved() == session->saveTo)
    saveStatus = "Last saved to " + session->LastSaved().string();

  selectedItem = spawnItems[0];
  if (platform::TextLabel* label = objectText.Get()) label->text = selectedItem.root->Name();

  platform::Scene& scene = GetScene();
  PrefabSpawner* spawner = positionParrent->GetBehaviour<PrefabSpawner>();
  // One list is made per item, in the same order, so objectList[c] always takes copies of
  // spawnItems[c]. The spawner gets the same lists, and through it saveDelay and BuildLayout reach
  // them.
  for (size_t c = 0; c < spawnItems.size(); ++c) {
    platform::SceneObject& holder =
        scene.CreateObject("Object-" + std::to_string(c), positionParrent.Get());
    ObjectList& list = scene.AddBehaviour<ObjectList>(holder);
    list.prefab = spawnItems[c];
    objectList.emplace_back(&list);
    if (spawner) spawner->spawners.emplace_back(&list);
  }

  if (layout)
    ContinueLayout(*layout);
  else
    AddRoad(RoadClass(Direction::forward, kRoadLength), roadCounter);

  cameraController = camera->GetBehaviour<CameraController>();
  camOldPos = camera->GetNode().Position();
  camOldRot = camera->GetNode().Rotation();
  lookDown_ = platform::Quat::Euler(kLookDownPitch, 0, 0);
  OnOffBuildMode(false);
}

// Expects i to be the value of roadCounter before the call, which is the index the new road gets.
// With two roads laid, i is 2, roadCounter becomes 3 and the road is read back as roads[2].
void SplineTest::AddRoad(RoadClass road, int32_t i) {
  roadCounter += 1;
  roads.push_back(road);
  const RoadClass& r = roads[static_cast<size_t>(i)];
  const platform::Vec3 v = DirectionVector(r.direction);
  const platform::Vec3 rise = platform::Vec3::Up() * static_cast<float>(r.upDownValue);
  const float length = static_cast<float>(r.length);
  // The first road, or one that goes on in the same direction, adds a single point at its far end.
  // A turn adds three; with pointCounter at 2 they go to indices 2, 3 and 4, and pointCounter ends
  // at 5. LatestRoadPoints relies on these same counts.
  if (i == 0 || roads[static_cast<size_t>(i) - 1].direction == r.direction) {
    startPos = startPos + v * length + rise;
    latestDirection = v;
    LayPoint(pointCounter, startPos);
  } else {
    // A square corner: on in the old direction, then along the new one, then the road itself.
    startPos = startPos + latestDirection * kCornerLeg;
    LayPoint(pointCounter, startPos);
    pointCounter += 1;
    startPos = startPos + v * kCornerLeg;
    latestDirection = v;
    LayPoint(pointCounter, startPos);
    pointCounter += 1;
    // The rise goes into the last leg only, so both legs of the corner stay level.
    startPos = startPos + v * length + rise;
    LayPoint(pointCounter, startPos);
  }
  pointCounter += 1;
  UpdateObjectControllers();
  // Halfway between the road's end and tempPos, which KeyboardRoad sets to the old end before it
  // calls this.
  camera->GetNode().SetPosition(startPos + (tempPos - startPos) * 0.5f +
                                platform::Vec3{0, kRoadModeHeight, 0});
}

// Switching on stores the camera's pose and lifts the camera straight up. Switching off goes back
// to the stored x, z and rotation, so whatever the camera did in build mode is dropped, and road
// mode resumes over the same spot.
void SplineTest::OnOffBuildMode(bool isOpenning) {
  isBuildModeOn = isOpenning;
  platform::Node& cam = camera->GetNode();
  if (isOpenning) {
    camOldPos = cam.Position();
    camOldRot = cam.Rotation();
    const platform::Vec3 p = cam.Position();
    cam.SetPosition({p.x, kBuildModeHeight, p.z});
    if (CameraController* c = cameraController.Get()) c->SetEnabled(true);
  } else {
    // The height is set to the road mode's own and not taken from camOldPos, so leaving build mode
    // always ends at the same height.
    cam.SetPosition({camOldPos.x, kRoadModeHeight, camOldPos.z});
    cam.SetRotation(camOldRot);
    if (CameraController* c = cameraController.Get()) c->SetEnabled(false);
  }
  // The label goes with the tiles, so without controllers it stays as it is.
  for (const auto& c : objectController) {
    if (platform::ObjectController* oc = c.Get()) oc->GetObject().SetActive(isBuildModeOn);
    if (platform::TextLabel* label = objectText.Get()) label->GetObject().SetActive(isBuildModeOn);
  }
}

// Run after each change in the number of roads, since the tile count follows roadCounter.
// spawnObjects is rebuilt from the controllers' children, so it must not be read between a change
// of roadCounter and this call.
void SplineTest::UpdateObjectControllers() {
  spawnObjects.clear();
  for (const auto& c : objectController) {
    platform::ObjectController* oc = c.Get();
    if (!oc) continue;
    oc->SetSpawnCount(roadCounter * kTilesPerRoad);
    for (platform::Node* child : oc->GetNode().Children())
      spawnObjects.emplace_back(&child->GetObject());
  }
}

namespace {
bool CtrlHeld(const platform::Input& input) {
  return input.KeyHeld("left ctrl") || input.KeyHeld("right ctrl");
}
}  // namespace

// The toggle is handled first, so the steps below already run in the new mode in the same frame. A
// save ends the frame early, and no other edit is made after it.
void SplineTest::OnFrame() {
  const platform::Input& input = Service<platform::Input>();
  if (input.KeyPressed(KeyName(EditorAction::kToggleBuild))) OnOffBuildMode(!isBuildModeOn);
  const bool ctrl = CtrlHeld(input);
  if (ctrl && input.KeyPressed(ChordKey(EditorAction::kSaveKeys))) {
    Save();
    return;
  }
  if (!ctrl && input.KeyPressed(KeyName(EditorAction::kFrameAll))) FrameAll();
  if (!ctrl && input.KeyPressed(KeyName(EditorAction::kLatestRoad))) BackToLatestRoad();
  if (isBuildModeOn)
    BuildModeSteps();
  else if (!ctrl)  // Ctrl+S is a save, not a road backward
    RoadModeSteps();
}

// How many points the last road added, worked out from the directions as in AddRoad: three after a
// turn, otherwise one. The cap at one less than the point count keeps LatestRoadView's index from
// going below zero.
int32_t SplineTest::LatestRoadPoints() const {
  if (roads.empty()) return 0;
  const size_t n = roads.size();
  const int32_t laid = n >= 2 && roads[n - 1].direction != roads[n - 2].direction ? 3 : 1;
  return std::min(laid, sc->PointCount() - 1);
}

// A point above the middle of the last road, corner included. With the road's ends at z 0 and z
// 100, the view is over z 50. An empty path gives a place above startPos instead.
platform::Vec3 SplineTest::LatestRoadView() const {
  const int32_t last = sc->PointCount() - 1;
  if (last < 0) return startPos + platform::Vec3{0, kRoadModeHeight, 0};
  const platform::Vec3 end = sc->GetPoint(last).position;
  const platform::Vec3 begin = sc->GetPoint(last - LatestRoadPoints()).position;
  return end + (begin - end) * 0.5f + platform::Vec3{0, kRoadModeHeight, 0};
}

void SplineTest::BackToLatestRoad() {
  platform::Vec3 at = LatestRoadView();
  // LatestRoadView has already added the road mode's height, so only the difference to the build
  // mode's height is added.
  if (isBuildModeOn) at.y += kBuildModeHeight - kRoadModeHeight;
  camera->GetNode().SetPositionAndRotation(at, lookDown_);
}

// Finds the box around all the points and raises the camera until the box fits the view both ways.
// An empty path leaves the camera where it is.
void SplineTest::FrameAll() {
  const int32_t n = sc->PointCount();
  if (n == 0) return;
  platform::Vec3 lo = sc->GetPoint(0).position, hi = lo;
  for (int32_t i = 1; i < n; ++i) {
    const platform::Vec3 p = sc->GetPoint(i).position;
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  const platform::Camera* cam = camera->GetBehaviour<platform::Camera>();
  const platform::Input& input = Service<platform::Input>();
  const float aspect =
      input.ScreenHeight() > 0 ? float(input.ScreenWidth()) / input.ScreenHeight() : 16.0f / 9.0f;
  // Half the field of view, because the distances below are measured from the centre of the view
  // to its edge.
  const float tanV = platform::Tan((cam ? cam->fieldOfView : 60.0f) * 0.5f * platform::kDeg2Rad);
  // Room for the road's width, the end platform and the map in the corner.
  constexpr float kMargin = 1.25f, kRoom = 12;
  const float halfX = (hi.x - lo.x) * 0.5f + kRoom, halfZ = (hi.z - lo.z) * 0.5f + kRoom;
  // The larger need wins. For a straight road 200 long in z, halfZ is 112; at a field of view of
  // 60 degrees tanV is about 0.577, which asks for 194, or about 242 with the margin. Across,
  // halfX is 12 and asks for far less.
  const float fit = std::max(halfZ / tanV, halfX / (tanV * aspect)) * kMargin;
  // Within the camera's far plane.
  const float height = std::clamp(fit, kRoadModeHeight, 900.0f);
  // Pitched a little short of straight down, the view's centre lies ahead of the camera.
  const float ahead = height / platform::Tan(kLookDownPitch * platform::kDeg2Rad);
  const platform::Vec3 centre = (lo + hi) * 0.5f;
  // The height counts from the highest point, so a raised road does not come closer to the camera
  // than planned. Moving back by ahead brings the box's centre to the middle of the view.
  camera->GetNode().SetPositionAndRotation({centre.x, hi.y + height, centre.z - ahead}, lookDown_);
}

// Presses act once, while the raise and lower keys act on each frame they are held: ten frames
// move the point by 1 unit. The scroll axis stands outside the chain and can act in the same frame
// as a key.
void SplineTest::RoadModeSteps() {
  const platform::Input& input = Service<platform::Input>();
  auto pressed = [&](EditorAction a) { return input.KeyPressed(KeyName(a)); };
  // One of these a frame, the first that applies.
  if (pressed(EditorAction::kRoadForward)) {
    KeyboardRoad(Direction::forward);
  } else if (pressed(EditorAction::kRoadLeft)) {
    KeyboardRoad(Direction::left);
  } else if (pressed(EditorAction::kRoadRight)) {
    KeyboardRoad(Direction::right);
  } else if (pressed(EditorAction::kRoadBackward)) {
    KeyboardRoad(Direction::backward);
  } else if (pressed(EditorAction::kUndo)) {
    Undo();
  } else if (pressed(EditorAction::kRedo)) {
    Redo();
  } else if (input.KeyHeld(KeyName(EditorAction::kRaise))) {
    MoveLastPoint({0, 0.1f, 0});
  } else if (input.KeyHeld(KeyName(EditorAction::kLower))) {
    MoveLastPoint({0, -0.1f, 0});
  } else if (pressed(EditorAction::kCursorToLast)) {
    // Moving the last point leaves startPos alone, so the next road still begins at the old height
    // until this step takes over the moved point.
    startPos = sc->GetPoint(pointCounter - 1).position;
  }
  const float a = input.Axis(KeyName(EditorAction::kScrollHeight));
  if (a != 0) MoveLastPoint(platform::Vec3::Up() * a * 2.0f);
}

// Only the path point changes; no undo record is made. Undo still keeps the moved height, because
// it copies the points from the path at that moment.
void SplineTest::MoveLastPoint(platform::Vec3 by) {
  ++unsavedChanges;
  question.clear();
  LayPoint(pointCounter - 1, sc->GetPoint(pointCounter - 1).position + by);
}

// The way roads are laid by hand, and the only place that makes new undo records. The road
// OnFirstActive lays and the roads of a continued level have no record, so Undo cannot take them
// away.
void SplineTest::KeyboardRoad(Direction d) {
  tempDirection = latestDirection;
  const int32_t n = sc->PointCount();
  // Must be taken before AddRoad, which moves startPos on and uses tempPos to place the camera.
  tempPos = startPos;
  AddRoad(RoadClass(d, kRoadLength), roadCounter);
  // Counted from the path itself, so the record is right for a straight road and for a turn alike.
  addedCount = sc->PointCount() - n;
  RoadEdit e;
  e.tempPos = tempPos;
  e.tempDirection = tempDirection;
  e.addedCount = addedCount;
  undoStack.push_back(std::move(e));
  // A new road makes the undone ones meaningless, as they were laid from an end that is no longer
  // the road's end.
  redoStack.clear();
  ++unsavedChanges;
  question.clear();
}

// Keeps tempPos, tempDirection and addedCount equal to the newest undo record after Undo or Redo
// has changed the stack.
void SplineTest::ShowLatestRecord() {
  if (undoStack.empty()) {
    // As before any road was added from the keyboard.
    tempPos = tempDirection = {};
    addedCount = 0;
    return;
  }
  const RoadEdit& e = undoStack.back();
  tempPos = e.tempPos;
  tempDirection = e.tempDirection;
  addedCount = e.addedCount;
}

// Takes the last road off and moves its record to the redo stack. The removed points, the road and
// the current end are first copied into the record, since the lines after that overwrite them. An
// undo counts as a change to be saved too.
void SplineTest::Undo() {
  if (undoStack.empty() || roads.empty()) return;
  ++unsavedChanges;
  question.clear();
  RoadEdit e = std::move(undoStack.back());
  undoStack.pop_back();
  std::vector<platform::PathPoint> points = sc->GetPoints();
  const size_t m = points.size();
  const size_t n = std::min(m, static_cast<size_t>(e.addedCount));
  // With five points and an addedCount of 3, points 2 to 4 go into the record, two points stay,
  // and pointCounter drops from 5 to 2. The copy must come before the resize, which drops them.
  e.points.assign(points.end() - static_cast<std::ptrdiff_t>(n), points.end());
  points.resize(m - n);
  e.road = roads.back();
  e.afterPos = startPos;
  e.afterDirection = latestDirection;

  startPos = e.tempPos;
  sc->SetPoints(std::move(points));
  roads.pop_back();
  pointCounter -= static_cast<int32_t>(n);
  latestDirection = e.tempDirection;
  roadCounter -= 1;
  UpdateObjectControllers();
  redoStack.push_back(std::move(e));
  ShowLatestRecord();
}

// Puts back what Undo stored and does not lay the road again through AddRoad, so a last point that
// was raised or lowered returns at its moved height. The camera is not moved.
void SplineTest::Redo() {
  if (redoStack.empty()) return;
  ++unsavedChanges;
  question.clear();
  RoadEdit e = std::move(redoStack.back());
  redoStack.pop_back();
  std::vector<platform::PathPoint> points = sc->GetPoints();
  points.insert(points.end(), e.points.begin(), e.points.end());
  pointCounter += static_cast<int32_t>(e.points.size());
  sc->SetPoints(std::move(points));
  roads.push_back(e.road);
  roadCounter += 1;
  startPos = e.afterPos;
  latestDirection = e.afterDirection;
  UpdateObjectControllers();
  // The next Undo reads the points from the path again, as the last one may have been moved by
  // then.
  e.points.clear();
  undoStack.push_back(std::move(e));
  ShowLatestRecord();
}

// Placing and removing are tested separately, so both can happen in one frame. A click over the UI
// is left to the UI and does not reach the tiles behind it.
void SplineTest::BuildModeSteps() {
  const platform::Input& input = Service<platform::Input>();
  if (input.MouseButtonPressed(ButtonOf(EditorAction::kPlace)) && !IsPointerOverUIObject())
    PlaceOnTile();
  if (input.MouseButtonPressed(ButtonOf(EditorAction::kRemove)) && !IsPointerOverUIObject())
    RemovePlaced();
  const float a = input.Axis(KeyName(EditorAction::kScrollSelect));
  if (a != 0) SelectBy(a);
  for (const auto& c : objectController)
    if (platform::ObjectController* oc = c.Get()) oc->GetObject().SetActive(true);
  if (platform::TextLabel* label = objectText.Get()) label->GetObject().SetActive(true);
}

bool SplineTest::IsPointerOverUIObject() const {
  const platform::Vec3 p = Service<platform::Input>().PointerPosition();
  return Service<platform::UiSystem>().IsOverUi(GetScene(), p.x, p.y);
}

// The camera is used without a null test because Validate insists on a Camera on that object. The
// hit is to be read only when this returns true.
bool SplineTest::CastPointerRay(platform::RaycastHit& hit) const {
  const platform::Camera* cam = camera->GetBehaviour<platform::Camera>();
  const platform::Input& input = Service<platform::Input>();
  const platform::Vec3 p = input.PointerPosition();
  const platform::Ray ray = cam->ScreenPointToRay(p.x, p.y, static_cast<float>(input.ScreenWidth()),
                                                  static_cast<float>(input.ScreenHeight()));
  return Service<platform::Physics>().Raycast(ray.origin, ray.direction, kRayLength, hit);
}

// Each test that fails leaves the scene as it was. Only a tile that TileReachable turns down sets
// placeMessage; a click on something else keeps the message that is there.
void SplineTest::PlaceOnTile() {
  platform::RaycastHit hit;
  if (!CastPointerRay(hit) || !hit.collider) return;
  platform::SceneObject& tileObject = hit.collider->GetObject();
  if (!tileObject.CompareTag("Tile")) return;
  ObjectList* list = objectList[static_cast<size_t>(selectedItemIndex)].Get();
  if (!list || !selectedItem) return;
  if (std::string why; !TileReachable(tileObject, why)) {
    placeMessage = "Not placed: " + why;
    return;
  }
  placeMessage.clear();
  ++unsavedChanges;
  question.clear();
  const platform::Node& at = tileObject.GetNode();
  platform::Vec3 position = at.Position();
  // A floating item stands kFloatHeight above its tile. ContinueLayout takes the same height off
  // again to find the tile, so both must use the same value.
  if (selectedItemIndex == kFloatingItem) position = position + platform::Vec3{0, kFloatHeight, 0};
  platform::SceneObject& copy =
      platform::Instantiate(*selectedItem.root, GetScene(), position, at.Rotation());
  copy.GetNode().SetRotation(at.Rotation());
  copy.GetNode().SetParent(&list->GetNode(), true);
  // Being in positions is what makes the item part of the level: saving goes through this list and
  // does not search the scene.
  list->positions.emplace_back(&copy);
  AddKindRing(copy, static_cast<size_t>(selectedItemIndex));
  // Turned off, not destroyed, so the tile under an item takes no further clicks.
  tileObject.SetActive(false);
}

// The ring is made as a child of the item and so goes away with it. Without a kindRing template,
// items simply have no ring.
void SplineTest::AddKindRing(platform::SceneObject& item, size_t k) {
  if (!kindRing) return;
  platform::SceneObject& ring = platform::Instantiate(*kindRing.root, GetScene(), &item);
  // On the tile, under a floating item too.
  const float lift = static_cast<int32_t>(k) == kFloatingItem ? kFloatHeight : 0.0f;
  // For an item on the ground this is 0.06 above its origin. For a floating one kFloatHeight is
  // taken off, which cancels the item's own lift and leaves the ring 0.06 above the tile again.
  ring.GetNode().SetLocalPosition({0, 0.06f - lift, 0});
  if (auto* r = ring.GetBehaviour<platform::Renderer>())
    if (platform::Material* m = r->OwnMaterial(0)) m->SetMainColor(KindColor(k));
}

// Counts the items still standing; one already marked for destruction is left out, even while its
// reference can still be followed. A k past the end gives 0.
size_t SplineTest::PlacedCount(size_t k) const {
  if (k >= objectList.size()) return 0;
  const ObjectList* l = objectList[k].Get();
  if (!l) return 0;
  size_t n = 0;
  for (const platform::ObjectRef& r : l->positions)
    if (const platform::SceneObject* o = r.Get(); o && !o->PendingDestroy()) ++n;
  return n;
}

// Distance along the path of a tile made by a controller, or -1 when no controller lists it, as
// with a tile RemovePlaced has put back.
float SplineTest::TileDistance(const platform::SceneObject& tile) const {
  const platform::Path* path = sc.Get();
  if (!path) return -1;
  for (const auto& c : objectController) {
    const platform::ObjectController* oc = c.Get();
    if (!oc) continue;
    const auto& spawned = oc->Spawned();
    for (size_t i = 0; i < spawned.size(); ++i) {
      if (spawned[i].Get() != &tile) continue;
      // As the controller spaces its copies: evenly from `from` to `to` of the length.
      const float f = spawned.size() > 1 ? float(i) / float(spawned.size() - 1) : 0.0f;
      // With a length of 100, from 0.1, to 0.9 and five tiles, the third has f = 0.5 and lies at
      // 100 * (0.1 + 0.8 * 0.5) = 50, plus the offset. A lone tile has f = 0 and lies at from.
      return path->Length() * (oc->from + (oc->to - oc->from) * f) + oc->offset.z;
    }
  }
  return -1;
}

bool SplineTest::TileReachable(const platform::SceneObject& tile, std::string& why) const {
  const platform::Path* path = sc.Get();
  if (!path || path->PointCount() == 0) return true;
  const float d = TileDistance(tile);
  const float finish = path->Length() - kFinishFromEnd;
  // The tile's far edge counts, so a tile that only partly crosses the finish line is refused as
  // well. A distance of -1 skips this test and leaves the decision to the one below.
  if (d >= 0 && d + kTileHalf > finish) {
    why = "this tile is past the finish line (" + std::to_string(int(kFinishFromEnd)) +
          " units before the end): a run never reaches it";
    return false;
  }
  // This test goes by place and not by distance along the path, so it also catches a tile on an
  // earlier stretch that passes close to the road's end. The height limit lets a stretch well
  // above or below it through.
  const platform::Vec3 end = path->GetPoint(path->PointCount() - 1).position;
  const platform::Vec3 at = tile.GetNode().Position();
  const float dx = at.x - end.x, dz = at.z - end.z;
  if (std::sqrt(dx * dx + dz * dz) < kEndPlatformRadius + kTileHalf &&
      std::fabs(at.y - end.y) < 1.5f) {
    why = "this tile is on the end platform: a run stops before it";
    return false;
  }
  return true;
}

namespace {

// Points sorted by the grid cell they fall in. A cell is twice the distance asked about, so the
// points near a place lie in at most two cells along each axis.
class OccupiedCells {
 public:
  OccupiedCells(const std::vector<platform::Vec3>& points, float distance)
      : distance_(distance), cell_(2.0 * distance) {
    entries_.reserve(points.size());
    for (const platform::Vec3& p : points)
      entries_.push_back({Key(Index(p.x), Index(p.y), Index(p.z)), p});
    // Sorting puts points of the same cell next to each other, which the binary search and the
    // walk in AnyWithin need.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key; });
  }

  // True when a point lies nearer to p than the distance.
  bool AnyWithin(platform::Vec3 p) const {
    if (entries_.empty()) return false;
    // A hair wider than the distance, so rounding cannot leave out a cell.
    const double reach = 1.01 * distance_;
    // For a distance of 0.05 the cells are 0.1 wide. At 0.98 the range runs from 0.9295 to 1.0305
    // and so covers cells 9 and 10, which finds a point at 1.01 although it lies in the next cell.
    auto range = [&](float v) { return std::pair{Index(v - reach), Index(v + reach)}; };
    const auto [x0, x1] = range(p.x);
    const auto [y0, y1] = range(p.y);
    const auto [z0, z1] = range(p.z);
    for (int64_t x = x0; x <= x1; ++x)
      for (int64_t y = y0; y <= y1; ++y)
        for (int64_t z = z0; z <= z1; ++z) {
          const uint64_t key = Key(x, y, z);
          auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const Entry& e, uint64_t k) { return e.key < k; });
          // Sharing a cell is not enough, since a cell is wider than the distance; the true
          // distance decides.
          for (; it != entries_.end() && it->key == key; ++it)
            if ((p - it->point).Length() < distance_) return true;
        }
    return false;
  }

 private:
  struct Entry {
    uint64_t key;
    platform::Vec3 point;
  };
  // Level coordinates stay within 100000, 2^20 cells of 0.1 each way; the clamp only keeps a
  // stray value in the key (cells merged there are told apart by the distance check).
  static constexpr int64_t kHalfRange = (int64_t{1} << 20) - 2;
  // The limits are tested while the value is still a double, because converting a NaN or a number
  // too large for the integer is undefined.
  int64_t Index(double v) const {
    const double k = std::floor(v / cell_);
    if (!(k > -kHalfRange)) return -kHalfRange;  // NaN included
    return k < kHalfRange ? static_cast<int64_t>(k) : kHalfRange;
  }
  // Packs three indices into 63 bits, 21 for each. Adding kHalfRange + 1 turns the range from
  // -kHalfRange to kHalfRange into 1 to 2^21 - 3, so no index is negative or spills into its
  // neighbour's bits.
  static uint64_t Key(int64_t x, int64_t y, int64_t z) {
    auto bits = [](int64_t i) { return static_cast<uint64_t>(i + kHalfRange + 1); };
    return bits(x) << 42 | bits(y) << 21 | bits(z);
  }

  float distance_;
  double cell_;
  std::vector<Entry> entries_;
};

}  // namespace

// "<item name>(Clone)", compared without building the text.
static bool IsCopyOf(std::string_view name, std::string_view item) {
  constexpr std::string_view kClone = "(Clone)";
  // The length test is what tells apart items whose names begin alike. For the item "Coin" a
  // copy's name has 4 + 7 = 11 characters, so "CoinBig(Clone)" with 14 does not match, though it
  // starts and ends the right way.
  return name.size() == item.size() + kClone.size() && name.starts_with(item) &&
         name.ends_with(kClone);
}

// Finds the item's kind by the name of the object that was hit. Validate keeps the names distinct,
// so at most one k matches; an object that is no copy of an item matches none and stays.
void SplineTest::RemovePlaced() {
  platform::RaycastHit hit;
  if (!CastPointerRay(hit) || !hit.collider) return;
  platform::SceneObject& item = hit.collider->GetObject();
  for (size_t k = 0; k < spawnItems.size(); ++k) {
    if (!IsCopyOf(item.Name(), spawnItems[k].root->Name())) continue;
    const platform::Node& at = item.GetNode();
    platform::SceneObject& back =
        platform::Instantiate(*tile.root, GetScene(), at.Position(), platform::Quat::Identity());
    back.GetNode().SetRotation(at.Rotation());
    // Taken out of the list before it is destroyed, so a later save leaves no marker for it.
    if (ObjectList* list = objectList[k].Get())
      std::erase_if(list->positions,
                    [&](const platform::ObjectRef& r) { return r.Get() == &item; });
    GetScene().Destroy(item);
    ++unsavedChanges;
    question.clear();
  }
}

// Only whole steps count: an axis value of 0.1 moves one item on, while 0.05 is cut to 0 and
// changes nothing. With four items, one step on from index 3 gives 4, which wraps to 0.
void SplineTest::SelectBy(float axis) {
  const int32_t last = static_cast<int32_t>(spawnItems.size()) - 1;
  selectedItemIndex += static_cast<int32_t>(std::trunc(axis * 10));
  // A jump past either end lands on the far end, not on the remainder.
  if (selectedItemIndex > last)
    selectedItemIndex = 0;
  else if (selectedItemIndex < 0)
    selectedItemIndex = last;
  selectedItem = spawnItems[static_cast<size_t>(selectedItemIndex)];
  if (platform::TextLabel* label = objectText.Get()) label->text = selectedItem.root->Name();
}

// Rebuilds the editor's state from a saved level. Needs at least one point, which OnFirstActive
// has checked, and the item lists already made. Points are taken as saved and not worked out again
// from the roads, so heights changed by hand survive.
void SplineTest::ContinueLayout(const LevelLayout& layout) {
  const int32_t n = static_cast<int32_t>(layout.points.size());
  // All at once: point by point, every point would rebuild the path's totals and the road mesh
  // for the whole road laid so far.
  std::vector<platform::PathPoint> points(layout.points.size());
  for (size_t i = 0; i < points.size(); ++i)
    points[i].position = points[i].tangent = points[i].tangent2 = layout.points[i];
  sc->SetPoints(std::move(points));
  pointCounter = n;
  for (const LevelRoad& r : layout.roads) {
    // The direction comes from the layout as a plain number, so it is held within 0 to 3 before it
    // becomes a Direction.
    RoadClass road(static_cast<Direction>(std::clamp(r.direction, 0, 3)), r.length);
    road.upDownValue = r.rise;
    roads.push_back(road);
  }
  roadCounter = static_cast<int32_t>(roads.size());
  // The next road goes on from the last point in the last road's direction, just as if the roads
  // had been laid here.
  startPos = layout.points.back();
  latestDirection =
      roads.empty() ? platform::Vec3::Forward() : DirectionVector(roads.back().direction);
  // The editor starts in road mode with the tiles off anyway. Made while their lanes are on,
  // every tile's collider would enter the physics world where the copy is made, on top of all
  // the tiles made before it, and each would be checked against all of those.
  for (const auto& c : objectController)
    if (platform::ObjectController* oc = c.Get()) oc->GetObject().SetActive(false);
  UpdateObjectControllers();
  // Over the last leg, as laying that road would have framed it.
  const platform::Vec3 before = n > 1 ? layout.points[static_cast<size_t>(n) - 2] : startPos;
  camera->GetNode().SetPosition(startPos + (before - startPos) * 0.5f +
                                platform::Vec3{0, kRoadModeHeight, 0});

  platform::Scene& scene = GetScene();
  std::vector<platform::Vec3> occupied;
  // Items are matched by the template's path, not by their position in the layout, so the editor's
  // items may be in another order than the saved lists.
  for (const LevelItemList& items : layout.items) {
    size_t k = 0;
    while (k < spawnItems.size() && spawnItems[k].path != items.prefab)
      ++k;
    if (k == spawnItems.size()) {
      if (items.poses.empty()) continue;
      // Kept for the next save as they came, so nothing the designer placed is lost.
      carriedItems.push_back(items);
      const std::string why = std::to_string(items.poses.size()) + " item(s) of '" + items.prefab +
                              "' cannot be edited here (not among the editor's items); they are "
                              "kept as they are in the saved level";
      continueError += (continueError.empty() ? "" : "; ") + why;
      Warn("SplineTest: " + why);
      continue;
    }
    ObjectList* list = objectList[k].Get();
    const float lift = static_cast<int32_t>(k) == kFloatingItem ? kFloatHeight : 0.0f;
    for (const LevelPose& pose : items.poses) {
      platform::SceneObject& copy =
          platform::Instantiate(*spawnItems[k].root, scene, pose.position, pose.rotation);
      copy.GetNode().SetParent(&list->GetNode(), true);
      list->positions.emplace_back(&copy);
      AddKindRing(copy, k);
      // Stores where the tile is and not where the item is: the lift of a floating item is taken
      // off, or its tile would not be found below.
      occupied.push_back(pose.position - platform::Vec3{0, lift, 0});
    }
  }
  // The tiles under placed items take no clicks, as when the items were placed. The items are
  // looked up by grid cell, not each tile against every item.
  constexpr float kSameSpot = 0.05f;
  const OccupiedCells near(occupied, kSameSpot);
  for (const platform::ObjectRef& r : spawnObjects) {
    // The controllers' children need not all be tiles, so the tag is tested before one is turned
    // off.
    platform::SceneObject* t = r.Get();
    if (!t || !t->CompareTag("Tile")) continue;
    if (near.AnyWithin(t->GetNode().Position())) t->SetActive(false);
  }
}

void SplineTest::Save() {
  // One save: a second press while it runs changes nothing. Once it stopped the editor, a press
  // only retries a write that failed (the folder made meanwhile, say).
  if (saving) return;
  // saveDelay disables the editor before it writes, so getting here means a save has already run.
  // The stored layout is written again and not rebuilt, since the items are markers by now. After
  // a save that worked, nothing happens.
  if (!Enabled()) {
    if (saveFailed && savedLayout) WriteLayout(*savedLayout);
    return;
  }
  platform::SceneObject& platform = platform::Instantiate(*endPlatform.root, GetScene());
  platform.GetNode().SetPosition(sc->GetPoint(sc->PointCount() - 1).position +
                                 platform::Vec3{0, kEndPlatformLift, 0});
  // BuildLayout reads the end platform's pose through this reference once the wait is over.
  endPlatformCopy = &platform;
  // Set before the sequence starts, so a press during its wait is turned away at the top.
  saving = true;
  saveStatus = "Saving...";
  platform::BeginSequence(*this, saveDelay());
}

// First swaps the items for markers and removes the controllers with their tiles, then waits, and
// only then builds the layout. BuildLayout reads the markers, so it must not run before the lists
// have been saved.
platform::Sequence SplineTest::saveDelay() {
  // Held as a reference and looked up again after the wait, when the spawner may be gone.
  platform::Ref<PrefabSpawner> spawner = positionParrent->GetBehaviour<PrefabSpawner>();
  if (PrefabSpawner* s = spawner.Get())
    for (const platform::Ref<ObjectList>& list : s->spawners)
      if (ObjectList* l = list.Get()) l->Save();
  for (const auto& c : objectController)
    if (platform::ObjectController* oc = c.Get()) GetScene().Destroy(oc->GetObject());
  co_await platform::WaitSeconds{kSaveDelaySeconds};
  if (PrefabSpawner* s = spawner.Get()) s->isInGame = true;
  SetEnabled(false);

  // Kept in a field so that Save can try again with the same content if the write fails.
  savedLayout = BuildLayout();
  WriteLayout(*savedLayout);
  saving = false;
}

// Gives remarks on a level that can be saved but plays poorly, or an empty text. Items carried
// over from an earlier save count as placed. Both remarks can apply, and are then joined by a
// semicolon.
std::string SplineTest::SaveWarning(const LevelLayout& layout) const {
  std::string warning;
  size_t items = 0;
  for (const LevelItemList& l : layout.items)
    items += l.poses.size();
  if (items == 0) warning = "no items placed, so a run collects nothing";
  const platform::Path* path = sc.Get();
  // Without a path the run is 0. A road shorter than kFinishFromEnd makes this negative, which the
  // message shows as 0.
  const float run = path ? path->Length() - kFinishFromEnd : 0;
  if (run < kMinRun) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the finish line is %.0f units from the start; a run needs %.0f after its first "
                  "press to get going",
                  static_cast<double>(std::max(run, 0.0f)), static_cast<double>(kMinRun));
    warning += (warning.empty() ? "" : "; ") + std::string(text);
  }
  return warning;
}

// Sets saveStatus and saveFailed whichever way the write ends. unsavedChanges goes back to 0 only
// after a successful write, so a failed one leaves the edits counted as unsaved.
void SplineTest::WriteLayout(const LevelLayout& layout) {
  std::string error;
  LevelSession* session = GetScene().GetServices().Find<LevelSession>();
  if (!session) {
    error = "no level session to save to";
  } else if (session->Save(layout, error)) {
    saveStatus = "Saved to " + session->LastSaved().string();
    const std::string warning = SaveWarning(layout);
    if (!warning.empty()) {
      saveStatus += " (warning: " + warning + ")";
      Warn("SplineTest: saved, but " + warning);
    }
    saveFailed = false;
    unsavedChanges = 0;
    question.clear();
    return;
  }
  if (error.empty()) error = "the level session refused the save without saying why";
  saveStatus = "Save failed: " + error;
  saveFailed = true;
  Warn("SplineTest: the level was not saved: " + error);
}

// Collects the layout from the scene as it stands after saveDelay. Item poses come from lastPos,
// so items that have not yet been turned into markers would be missing.
LevelLayout SplineTest::BuildLayout() const {
  LevelLayout layout;
  for (const RoadClass& r : roads)
    layout.roads.push_back({static_cast<int32_t>(r.direction), r.length, r.upDownValue});
  for (const platform::PathPoint& p : sc->GetPoints())
    layout.points.push_back(p.position);
  // Without a copy of the end platform in the scene, both of its fields are left unset.
  if (const platform::SceneObject* platform = endPlatformCopy.Get()) {
    layout.endPlatform = LevelPose{platform->GetNode().Position(), platform->GetNode().Rotation()};
    layout.endPlatformPrefab = endPlatform.path;
  }
  if (const PrefabSpawner* s = positionParrent->GetBehaviour<PrefabSpawner>()) {
    for (const platform::Ref<ObjectList>& list : s->spawners) {
      const ObjectList* l = list.Get();
      if (!l) continue;
      LevelItemList items;
      items.prefab = l->prefab.path;
      for (const platform::ObjectRef& m : l->lastPos)
        if (const platform::SceneObject* marker = m.Get())
          items.poses.push_back({marker->GetNode().Position(), marker->GetNode().Rotation()});
      // A list without markers is written too, with no poses, so the lists keep the order of the
      // spawner.
      layout.items.push_back(std::move(items));
    }
  }
  // The items ContinueLayout could not match go back in unchanged, after the editor's own lists.
  layout.items.insert(layout.items.end(), carriedItems.begin(), carriedItems.end());
  return layout;
}

}  // namespace game
