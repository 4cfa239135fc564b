/*
 * Runs the editor's scene inside a real host and turns test steps into input events and frames.
 * Start must come first: it writes an edited copy of the scene, builds a new host around it and
 * finds the editor that the other methods use. Input helpers queue an event and then run frames,
 * since the editor reacts only when a frame runs. The readers return copies or fresh lists taken
 * from the editor, its path and the lanes, while Count searches the trace gathered since the last
 * Start.
 */
#include "editor_fixture.h"

#include <cmath>
#include <ostream>

#include "game/register.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"

namespace editor_test {

using platform::Json;

// Lets a failed comparison print both states. A road is shown as direction/length/rise, so a
// forward road of 20 on the level reads 0/20/0. Points show only their position, though equality
// compares them whole.
std::ostream& operator<<(std::ostream& out, const RoadState& s) {
  out << "{points:";
  for (const platform::PathPoint& p : s.points)
    out << " (" << p.position.x << "," << p.position.y << "," << p.position.z << ")";
  out << "; roads:";
  for (const game::RoadClass& r : s.roads)
    out << " " << static_cast<int>(r.direction) << "/" << r.length << "/" << r.upDownValue;
  out << "; pointCounter " << s.pointCounter << ", roadCounter " << s.roadCounter << ", startPos ("
      << s.startPos.x << "," << s.startPos.y << "," << s.startPos.z << "), latestDirection ("
      << s.latestDirection.x << "," << s.latestDirection.y << "," << s.latestDirection.z << ")}";
  return out;
}

bool EditorFixture::Start(const std::function<void(Json&)>& edit,
                          const std::optional<game::LevelLayout>& continueFrom,
                          const std::filesystem::path& saveTo) {
  Json scene = content_.ReadScene("scenes/Editor.json");
  if (edit) edit(scene);
  content_.WriteScene("scenes/Test.json", scene);
  // The old host goes first because it holds a pointer to session_ and its sinks write to the
  // lists cleared next.
  host_.reset();
  trace_.clear();
  warnings_.clear();
  platform::HostConfig config;
  config.contentDir = content_.Root();
  config.settingsFile = content_.Dir() / "settings.json";
  config.startScene = (content_.Root() / "scenes/Test.json").string();
  config.checkAllScenes = false;
  config.screenWidth = kWidth;
  config.screenHeight = kHeight;
  session_ = game::LevelSession();
  host_ = std::make_unique<platform::Host>(config);
  game::RegisterBehaviours(host_->Types());
  host_->GetServices().Provide(&session_);
  host_->GetTrace().SetSink(
      [this](const std::string& line) { trace_.push_back(Json::parse(line)); });
  host_->GetLog().SetDebugOut({});
  host_->GetLog().SetWarningOut([this](const std::string& w) { warnings_.push_back(w); });
  // The session is filled in before the host starts, so the editor finds both values from its
  // first frame.
  session_.saveTo = saveTo;
  session_.continueFrom = continueFrom;
  // A refusal returns before editor_ is set, so callers must check the result before they use
  // Editor().
  if (!host_->Start(error_)) return false;
  Frames(1);
  editor_ = Scene().FindFirst<game::SplineTest>();
  if (!editor_) error_ = "no SplineTest in the scene";
  return editor_ != nullptr;
}

void EditorFixture::Frames(int n, double dt) {
  for (int i = 0; i < n; ++i)
    host_->RunFrame(dt);
}

void EditorFixture::Tap(std::string_view key) {
  host_->GetInput().KeyDown(key);
  Frames(1);
  // No frame follows the release; the next one run will see it. Click, by contrast, runs a frame
  // after its release.
  host_->GetInput().KeyUp(key);
}

void EditorFixture::Hold(const std::vector<std::string>& keys, int n, double dt) {
  for (const std::string& k : keys)
    host_->GetInput().KeyDown(k);
  Frames(n, dt);
  for (const std::string& k : keys)
    host_->GetInput().KeyUp(k);
}

void EditorFixture::Click(int button, float x, float y) {
  platform::Input& input = host_->GetInput();
  input.MouseButtonDown(button, x, y);
  Frames(1);
  input.MouseButtonUp(button);
  Frames(1);
}

void EditorFixture::Scroll(float amount) {
  host_->GetInput().Scroll(amount);
  Frames(1);
}

// The point is turned into the camera's axes, divided by depth to give -1 to 1 across the view,
// then scaled to pixels. A point on the camera's axis gives (640, 360). It must lie in front of
// the camera, as the depth is a divisor.
platform::Vec3 EditorFixture::ScreenOf(platform::Vec3 world) const {
  const platform::Camera& cam = *editor_->camera->GetBehaviour<platform::Camera>();
  const platform::Node& n = cam.GetNode();
  const platform::Vec3 p = n.Rotation().Inverse() * (world - n.Position());
  const float tanV = std::tan(cam.fieldOfView * 0.5f * platform::kDeg2Rad);
  const float nx = p.x / (p.z * tanV * (float(kWidth) / float(kHeight)));
  const float ny = p.y / (p.z * tanV);
  return {(nx + 1) * 0.5f * kWidth, (1 - ny) * 0.5f * kHeight, 0};
}

void EditorFixture::LookDownFrom(platform::Vec3 above, float height) {
  CameraNode().SetPositionAndRotation(above + platform::Vec3{0, height, 0},
                                      platform::Quat::Euler(90, 0, 0));
}

std::vector<platform::Vec3> EditorFixture::Points() const {
  std::vector<platform::Vec3> out;
  for (const platform::PathPoint& p : editor_->sc->GetPoints())
    out.push_back(p.position);
  return out;
}

RoadState EditorFixture::State() const {
  return {editor_->sc->GetPoints(), editor_->roads,    editor_->PointCounter(),
          editor_->RoadCounter(),   editor_->startPos, editor_->LatestDirection()};
}

// Tiles switched off or about to be destroyed are left out, so indices shift once an item is
// placed. An unknown lane gives an empty list.
std::vector<platform::SceneObject*> EditorFixture::Tiles(const std::string& lane) {
  std::vector<platform::SceneObject*> out;
  platform::SceneObject* controller = Find("Tiles/" + lane);
  if (!controller) return out;
  for (const platform::ObjectRef& r :
       controller->GetBehaviour<platform::ObjectController>()->Spawned())
    if (platform::SceneObject* t = r.Get(); t && t->ActiveSelf() && !t->PendingDestroy())
      out.push_back(t);
  return out;
}

size_t EditorFixture::Count(std::string_view kind) const {
  size_t n = 0;
  for (const Json& e : trace_)
    if (e["event"] == kind) ++n;
  return n;
}

}  // namespace editor_test
