// The fly camera of build mode: held keys move it along its own axes per physics step, a right
// drag turns it from where the drag began.
#include <gtest/gtest.h>

#include "editor_fixture.h"

namespace editor_test {
namespace {

using platform::Quat;
using platform::Vec3;

constexpr double kStep = 0.02;  // one physics step a frame

class FlyCamera : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(Start()) << error_;
    ToggleBuild();
  }
  void ExpectMoved(Vec3 from, Vec3 by, const std::string& what) {
    const Vec3 d = CameraNode().Position() - from;
    EXPECT_LT((d - by).Length(), 1e-4f)
        << what << ": moved (" << d.x << ", " << d.y << ", " << d.z << ")";
  }
  void ExpectRotation(Quat want, const std::string& what) {
    EXPECT_LT(platform::Angle(CameraNode().Rotation(), want), 1e-2f) << what;
  }
  void Press(float x, float y) {
    host_->GetInput().MouseButtonDown(1, x, y);
    Frames(1);
  }
  void MoveTo(float x, float y) {
    host_->GetInput().PointerMove(x, y);
    Frames(1);
  }
  void Release() {
    host_->GetInput().MouseButtonUp(1);
    Frames(1);
  }
};

TEST_F(FlyCamera, HeldKeysMoveHalfAUnitAStepAlongTheCamerasOwnAxes) {
  struct Case {
    std::vector<std::string> keys;
    Vec3 perStep;  // in the camera's axes
  };
  const Case cases[] = {{{"w"}, {0, 0, 0.5f}},           {{"w", "s"}, {0, 0, 0}},
                        {{"a", "d", "e"}, {0, 0.5f, 0}}, {{"q"}, {0, -0.5f, 0}},
                        {{"a"}, {-0.5f, 0, 0}},          {{"s", "d"}, {0.5f, 0, -0.5f}}};
  for (const Case& c : cases) {
    const Vec3 from = CameraNode().Position();
    const Vec3 by = CameraNode().TransformDirection(c.perStep) * 10;
    Hold(c.keys, 10, kStep);
    std::string keys;
    for (const std::string& k : c.keys)
      keys += k + " ";
    ExpectMoved(from, by, keys + "for 10 steps");
  }
}

TEST_F(FlyCamera, TheFlyCameraRunsOnlyInBuildMode) {
  ToggleBuild();
  const Vec3 from = CameraNode().Position();
  Hold({"e"}, 10, kStep);
  ExpectMoved(from, {}, "e in road mode");
}

// A fifth of a degree per pixel: 30 pixels turn 6 degrees.
TEST_F(FlyCamera, ADragTurnsFromTheRotationAtThePressByTheWholeOffset) {
  const Quat start = CameraNode().Rotation();
  const Vec3 e = start.EulerAngles();
  Press(400, 300);
  ExpectRotation(start, "a press without a move");
  MoveTo(430, 300);
  ExpectRotation(Quat::Euler(e + Vec3{0, 6, 0}), "30 pixels right: 6 degrees about y");
  MoveTo(400, 330);
  ExpectRotation(Quat::Euler(e - Vec3{6, 0, 0}), "30 pixels down: 6 degrees less about x");
  MoveTo(430, 330);
  const Quat afterFirst = Quat::Euler(e + Vec3{-6, 6, 0});
  ExpectRotation(afterFirst, "both");
  Release();

  // The pointer moves freely between drags.
  MoveTo(900, 100);
  ExpectRotation(afterFirst, "no drag, no turn");
  Press(900, 100);
  MoveTo(930, 100);
  ExpectRotation(Quat::Euler(afterFirst.EulerAngles() + Vec3{0, 6, 0}),
                 "the second drag starts from the rotation the first left");
}

// Signed pitch of the camera, -180..180.
float Pitch(const Quat& q) {
  float x = q.EulerAngles().x;
  return x > 180 ? x - 360 : x;
}

TEST_F(FlyCamera, ThePitchStopsShortOfStraightUpAndDown) {
  struct Case {
    float from;  // the pitch at the press
    float dy;    // pointer pixels down from the press
    float pitch;
  };
  const Case cases[] = {{85, -50, 85},   {85, 100, 65},    {0, -300, 60},
                        {-80, 100, -85}, {-80, -100, -60}, {80, -300, 85}};
  for (const Case& c : cases) {
    CameraNode().SetRotation(Quat::Euler(c.from, 0, 0));
    Press(400, 300);
    MoveTo(400, 300 + c.dy);
    EXPECT_NEAR(Pitch(CameraNode().Rotation()), c.pitch, 0.05f) << c.from << " by " << c.dy;
    Release();
  }
}

// H puts the camera back over the latest road, looking down, whatever the fly camera did.
TEST_F(FlyCamera, TheResetKeyLooksDownOnTheLatestRoadAgain) {
  ToggleBuild();
  Tap("d");  // a turn: its end at (40, 0, 40), begun at (0, 0, 20)
  ToggleBuild();
  Hold({"w", "e"}, 30, kStep);
  Press(400, 300);
  MoveTo(700, 100);
  Release();
  Tap("h");
  EXPECT_LT((CameraNode().Position() - Vec3{20, 50, 30}).Length(), 1e-3f);
  ExpectRotation(Quat::Euler(85, 0, 0), "pointed down");
  ToggleBuild();
  Tap("h");
  EXPECT_LT((CameraNode().Position() - Vec3{20, 70, 30}).Length(), 1e-3f)
      << "in road mode at the rules' height";
}

}  // namespace
}  // namespace editor_test
