// The level editor in a real window: closing with unsaved changes asks first, the tile under the
// pointer shows the item's preview, and H brings the turned build camera back over the road.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "platform/io/json_util.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "x_session.h"

#ifdef RUNNER_HAVE_XLIB
#include <X11/Xlib.h>
#endif

namespace {

using platform::Json;
using namespace std::chrono_literals;
using xsession::Capture;

class WindowEdit : public xsession::WindowTest {
 protected:
  std::string Xdo(const std::string& what) { return Capture(x_->Xdo() + what + "; echo"); }
  void Key(const std::string& key) {
    // To the focused window through XTEST, as a keyboard would: events sent to a window are
    // easily lost.
    Xdo("key " + key);
    std::this_thread::sleep_for(300ms);
  }
  void MoveTo(int x, int y) {
    Xdo("mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y));
  }
  const Json* Object(const Json& state, const std::string& path) {
    for (const Json& o : state["objects"])
      if (o["path"] == path) return &o;
    ADD_FAILURE() << "no " << path;
    return nullptr;
  }
  const Json* Behaviour(const Json& state, const std::string& type) {
    for (const Json& o : state["objects"])
      for (const Json& b : o["behaviours"])
        if (b["type"] == type) return &b["fields"];
    ADD_FAILURE() << "no " << type;
    return nullptr;
  }
  std::string Out() const { return (dir_.Path() / "mine.json").string(); }
  std::string State() const { return (dir_.Path() / "state.json").string(); }
};

#ifdef RUNNER_HAVE_XLIB
// What a window manager sends when its close button is pressed.
bool RequestClose(const std::string& display, const std::string& window) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(std::stoul(window));
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
  XFlush(d);
  XCloseDisplay(d);
  return sent;
}

TEST_F(WindowEdit, TheFirstCloseWithUnsavedChangesAsksAndTheSecondCloses) {
  ASSERT_TRUE(Start({"edit", "--out", Out(), "--dump-state", State()}, "Runner level editor"));
  std::this_thread::sleep_for(2s);  // past the first frames, on a busy machine too
  Key("w");
  std::this_thread::sleep_for(1s);
  const std::string display = x_->DisplayEnv().substr(8);
  ASSERT_TRUE(RequestClose(display, window_));
  EXPECT_EQ(program_->Wait(2500ms), -1) << "closed at once:\n" << dir_.Read("game.log");
  EXPECT_NE(dir_.Read("game.log").find("Unsaved changes!"), std::string::npos)
      << dir_.Read("game.log");
  ASSERT_TRUE(RequestClose(display, window_));
  ASSERT_EQ(program_->Wait(20s), 0) << dir_.Read("game.log");
  EXPECT_NE(dir_.Read("game.log").find("closing the editor"), std::string::npos);
  const Json state = Json::parse(dir_.Read("state.json"));
  const Json* fields = Behaviour(state, "SplineTest");
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ((*fields)["roads"].size(), 2u);
  // The question was on screen, in the bottom line.
  const Json* line = Object(state, "Canvas/BottomBar/SaveStatus");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ((*line)["behaviours"][1]["fields"]["text"], (*fields)["question"]);
  EXPECT_NE((*fields)["question"].get<std::string>().find("Unsaved changes!"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Out())) << "closed without saving, as confirmed";
}
#endif

// Where the build camera at (0, 50, 10), pitched 85 degrees down, sees a point.
std::pair<int, int> ScreenOf(platform::Vec3 world) {
  const platform::Vec3 p =
      platform::Quat::Euler(85, 0, 0).Inverse() * (world - platform::Vec3{0, 50, 10});
  const float tanV = std::tan(30 * platform::kDeg2Rad);
  return {int(std::lround((p.x / (p.z * tanV * (1280.0f / 720.0f)) + 1) * 0.5f * 1280)),
          int(std::lround((1 - p.y / (p.z * tanV)) * 0.5f * 720))};
}

TEST_F(WindowEdit, TheTileUnderThePointerShowsThePreviewAndHResetsTheTurnedCamera) {
  ASSERT_TRUE(Start({"edit", "--out", Out(), "--dump-state", State()}, "Runner level editor"));
  std::this_thread::sleep_for(1s);
  Key("Tab");
  // Turn the camera with a right drag, then put it back.
  MoveTo(640, 360);
  Xdo("mousedown --window " + window_ + " 3");
  for (int i = 1; i <= 5; ++i) {
    MoveTo(640 + 30 * i, 360 - 30 * i);
    std::this_thread::sleep_for(50ms);
  }
  Xdo("mouseup --window " + window_ + " 3");
  std::this_thread::sleep_for(200ms);
  Key("h");
  // The fourth tile of the centre lane, 20 / 9 units apart from the start.
  const platform::Vec3 tile{0, 0.05f, 3 * 20.0f / 9};
  const auto [x, y] = ScreenOf(tile);
  MoveTo(x, y);
  std::this_thread::sleep_for(500ms);
  Key("Escape");  // nothing unsaved: closes at once
  ASSERT_EQ(program_->Wait(20s), 0) << dir_.Read("game.log");

  const Json state = Json::parse(dir_.Read("state.json"));
  const Json* camera = Object(state, "EditorCamera");
  ASSERT_NE(camera, nullptr);
  EXPECT_NEAR((*camera)["position"][1].get<float>(), 50, 1e-3);
  EXPECT_NEAR((*camera)["position"][2].get<float>(), 10, 1e-3);
  const Json& r = (*camera)["rotation"];
  const platform::Quat q{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(),
                         r[3].get<float>()};
  EXPECT_LT(platform::Angle(q, platform::Quat::Euler(85, 0, 0)), 0.01f) << r;
  const Json* preview = Object(state, "Preview");
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ((*preview)["active"], true);
  EXPECT_NEAR((*preview)["position"][2].get<float>(), tile.z, 0.01) << (*preview)["position"];
  EXPECT_NEAR((*preview)["position"][0].get<float>(), 0, 0.01);
  const Json* light = Object(state, "TileHighlight");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ((*light)["active"], true);
}

}  // namespace
