#pragma once
// A camera: a perspective view from its object, looking along the object's forward axis with its
// up. The scene's main camera is the one marked `main` (the first such in scene order); the
// renderer draws through it, the editor casts rays through it, and "visible to a camera" is
// judged against its view frustum, the same headless and in a window. Its view and projection
// are made here only, so what is drawn, picked and culled is one frustum.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/math/mat4.h"
#include "platform/math/vec3.h"
#include "platform/scene/describe.h"

namespace platform {

class Scene;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Camera";
  static void Describe(TypeBuilder<Camera>& t);
  static bool Validate(const Camera& c, std::string& field, std::string& reason);

  // The first enabled main camera on an active object of the scene, in scene order; or none.
  static Camera* Main(const Scene& scene);

  void OnEnable() override;
  void OnDisable() override;

  // Width over height of the screen it draws to (the input's screen; portrait 9:16 without one).
  float Aspect() const;
  // The frustum's half height at unit distance ahead: tan of half the vertical field of view.
  float TanHalfFieldOfView() const;
  // World to camera space: x right, y up, z forward (left-handed, as the world).
  Mat4 ViewMatrix() const;
  // Camera to clip space on a screen of that aspect (width over height). OpenGL's clip space is
  // left-handed too, so only depth is mapped: the near plane to -1, the far one to 1.
  Mat4 ProjectionMatrix(float aspect) const;
  // The ray from the camera through a screen point in pixels (origin top-left, y down).
  Ray ScreenPointToRay(float x, float y, float screenWidth, float screenHeight) const;
  // Whether a sphere (world centre and radius) is at least partly inside the view frustum.
  // `aspect` is the screen's width over height; 0 or less: Aspect().
  bool SeesSphere(Vec3 centre, float radius, float aspect = 0) const;
  // The same for an axis-aligned box given by its world centre and half extents.
  bool SeesBox(Vec3 centre, Vec3 extents) const { return SeesSphere(centre, extents.Length()); }

  bool main = false;
  float fieldOfView = 60;
  float nearClip = 0.3f;
  float farClip = 1000;

 private:
  static std::vector<Camera*>& Enabled();
};

}  // namespace platform
