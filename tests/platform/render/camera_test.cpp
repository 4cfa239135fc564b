#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/math/quat.h"
#include "platform/render/camera.h"

namespace {

using platform::Camera;
using platform::Vec3;

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input.SetScreenSize(540, 960);
    services.Provide<platform::Input>(&input);
  }
  Camera& Make(platform::Scene& s, const char* name, bool main) {
    Camera& c = s.AddBehaviour<Camera>(s.CreateObject(name));
    c.main = main;
    return c;
  }
  platform::Input input;
  platform::Services services;
  platform::Scene scene{"S", &services};
};

TEST_F(CameraTest, TheMainCameraIsTheFirstMarkedOneThatIsOnInThisScene) {
  platform::Scene other{"Other", &services};
  Make(other, "Elsewhere", true);
  EXPECT_EQ(Camera::Main(scene), nullptr);
  Make(scene, "Side", false);
  Camera& first = Make(scene, "First", true);
  Camera& second = Make(scene, "Second", true);
  EXPECT_EQ(Camera::Main(scene), &first);
  first.GetObject().SetActive(false);
  EXPECT_EQ(Camera::Main(scene), &second);
  first.GetObject().SetActive(true);
  EXPECT_EQ(Camera::Main(scene), &first) << "scene order, not the order they were switched on";
  first.SetEnabled(false);
  second.SetEnabled(false);
  EXPECT_EQ(Camera::Main(scene), nullptr);
}

TEST_F(CameraTest, SeesWhatIsInsideItsFrustumFromItsOwnPlacement) {
  Camera& c = Make(scene, "Cam", true);
  c.GetNode().SetPosition({0, 10, 0});
  c.GetNode().SetRotation(platform::Quat::Euler(0, 90, 0));  // looking along +x
  struct Case {
    Vec3 centre;
    float radius;
    bool seen;
  };
  // Portrait 9:16 with a 60 degree vertical view: about 18 degrees either side horizontally.
  const Case cases[] = {
      {{20, 10, 0}, 0.5f, true},      // straight ahead
      {{-20, 10, 0}, 0.5f, false},    // behind
      {{0.1f, 10, 0}, 0.05f, false},  // nearer than the near plane
      {{1200, 10, 0}, 1, false},      // beyond the far plane
      {{20, 10, 9}, 0.5f, false},     // to the side, outside the narrow horizontal view
      {{20, 10, 9}, 4, true},         // a big one reaching into it
      {{20, 20, 0}, 0.5f, true},      // up, within the 30 degrees above
      {{20, 24, 0}, 0.5f, false},     // further up, outside
  };
  for (const Case& k : cases)
    EXPECT_EQ(c.SeesSphere(k.centre, k.radius), k.seen)
        << k.centre.x << " " << k.centre.y << " " << k.centre.z << " r " << k.radius;
}

TEST_F(CameraTest, ScreenPointsBecomeRaysThroughTheView) {
  Camera& c = Make(scene, "Cam", true);
  c.GetNode().SetPosition({1, 2, 3});
  platform::Ray centre = c.ScreenPointToRay(270, 480, 540, 960);
  EXPECT_NEAR(platform::Distance(centre.direction, Vec3::Forward()), 0, 1e-6);
  EXPECT_EQ(centre.origin, (Vec3{1, 2, 3}));
  // The top edge is half the vertical view above forward; pixels grow downwards.
  platform::Ray top = c.ScreenPointToRay(270, 0, 540, 960);
  EXPECT_NEAR(std::atan2(top.direction.y, top.direction.z) * 180 / 3.14159265f, 30, 1e-3);
  platform::Ray left = c.ScreenPointToRay(0, 480, 540, 960);
  EXPECT_LT(left.direction.x, 0);
  // A point on the ray through a corner is seen; a little further out is not.
  platform::Ray corner = c.ScreenPointToRay(10, 10, 540, 960);
  EXPECT_TRUE(c.SeesSphere(corner.origin + corner.direction * 50, 0.01f));
  platform::Ray outside = c.ScreenPointToRay(-40, -40, 540, 960);
  EXPECT_FALSE(c.SeesSphere(outside.origin + outside.direction * 50, 0.01f));
}

// What is drawn is what is picked: a point on the ray through a screen pixel lands, through the
// view and projection, on that pixel, at any placement, field of view and aspect; the near and far
// planes bound the depth.
TEST_F(CameraTest, ViewAndProjectionPutEveryRaysPointsOnItsPixel) {
  Camera& c = Make(scene, "Cam", true);
  struct Case {
    Vec3 position, euler;
    float fieldOfView, width, height;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 60, 540, 960},
      {{1, 2, 3}, {20, 135, 0}, 60, 540, 960},
      {{-40, 5, 12}, {-10, -70, 15}, 35, 1280, 720},
      {{0, 30, -8}, {89, 0, 0}, 120, 64, 64},
  };
  const float pixels[][2] = {{0.5f, 0.5f}, {0.1f, 0.9f}, {0.95f, 0.05f}, {0.3f, 0.6f}};
  for (const Case& k : cases) {
    c.GetNode().SetPosition(k.position);
    c.GetNode().SetRotation(platform::Quat::Euler(k.euler.x, k.euler.y, k.euler.z));
    c.fieldOfView = k.fieldOfView;
    const platform::Mat4 viewProj = c.ProjectionMatrix(k.width / k.height) * c.ViewMatrix();
    for (const auto& at : pixels) {
      const float x = at[0] * k.width, y = at[1] * k.height;
      const platform::Ray ray = c.ScreenPointToRay(x, y, k.width, k.height);
      const Vec3 clip = viewProj.MultiplyPoint(ray.origin + ray.direction * 25);
      SCOPED_TRACE(std::to_string(k.fieldOfView) + " at " + std::to_string(x) + "," +
                   std::to_string(y));
      EXPECT_NEAR(clip.x, x / k.width * 2 - 1, 1e-4);
      EXPECT_NEAR(clip.y, 1 - y / k.height * 2, 1e-4);
    }
    const Vec3 forward = c.GetNode().Forward();
    EXPECT_NEAR(viewProj.MultiplyPoint(k.position + forward * c.nearClip).z, -1, 1e-3);
    EXPECT_NEAR(viewProj.MultiplyPoint(k.position + forward * c.farClip).z, 1, 1e-4);
  }
}

}  // namespace
