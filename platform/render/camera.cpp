/*
 * Keeps a registry of enabled cameras, picks a scene's main one from it, and turns a camera's node
 * placement and lens fields into matrices, rays and visibility tests. Cameras enter and leave the
 * registry through OnEnable and OnDisable, and Main reads it. The projection, picking and culling
 * share TanHalfFieldOfView, so they agree on the frustum's shape. Nothing is cached: each call
 * reads the node and fields afresh.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/math/trig.h"
#include "platform/scene/type_builder.h"

namespace platform {

void Camera::Describe(TypeBuilder<Camera>& t) {
  t.Field("main", &Camera::main).Help("The scene's main camera.");
  t.Field("fieldOfView", &Camera::fieldOfView).Range(1, 179).Help("Vertical, in degrees.");
  t.Field("nearClip", &Camera::nearClip);
  t.Field("farClip", &Camera::farClip);
}

bool Camera::Validate(const Camera& c, std::string& field, std::string& reason) {
  // Written as a negated comparison so that NaN, which fails every comparison, is rejected too;
  // the far check does likewise.
  if (!(c.nearClip > 0)) {
    field = "nearClip";
    reason = "nearClip must be above 0";
    return false;
  }
  if (!(c.farClip > c.nearClip)) {
    field = "farClip";
    reason = "farClip must be beyond nearClip";
    return false;
  }
  return true;
}

// One list for all scenes, holding plain pointers it doesn't own, so a camera has to be taken out
// before it is destroyed.
std::vector<Camera*>& Camera::Enabled() {
  static std::vector<Camera*> cameras;
  return cameras;
}

void Camera::OnEnable() {
  Enabled().push_back(this);
}

void Camera::OnDisable() {
  auto& v = Enabled();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Camera* Camera::Main(const Scene& scene) {
  // Few cameras are switched on at a time; the scene-order tie-break only matters with several.
  Camera* best = nullptr;
  for (Camera* c : Enabled()) {
    if (!c->main || &c->GetScene() != &scene) continue;
    if (!best) {
      best = c;
      continue;
    }
    bool earlier = false;
    // Whichever of the two objects the walk meets first settles it. Two cameras on one object keep
    // the one enabled earlier, as best is tested first.
    scene.ForEachObject([&](SceneObject& o) {
      if (&o == &best->GetObject()) return false;
      if (&o == &c->GetObject()) {
        earlier = true;
        return false;
      }
      return true;
    });
    if (earlier) best = c;
  }
  return best;
}

float Camera::Aspect() const {
  if (const Input* in = GetScene().GetServices().Find<Input>())
    if (in->ScreenHeight() > 0)
      return static_cast<float>(in->ScreenWidth()) / static_cast<float>(in->ScreenHeight());
  return 9.0f / 16.0f;
}

float Camera::TanHalfFieldOfView() const {
  return platform::Tan(fieldOfView * 0.5f * kDeg2Rad);
}

Mat4 Camera::ViewMatrix() const {
  const Node& n = GetNode();
  const Vec3 pos = n.Position();
  const Vec3 axes[3] = {n.Right(), n.Up(), n.Forward()};
  Mat4 view;
  for (int r = 0; r < 3; ++r) {
    view(r, 0) = axes[r].x;
    view(r, 1) = axes[r].y;
    view(r, 2) = axes[r].z;
    // Moves the camera to the origin: unrotated at z = -10, it puts the world origin at depth 10.
    view(r, 3) = -Dot(axes[r], pos);
  }
  return view;
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
  const float tanV = TanHalfFieldOfView();
  const float n = nearClip, f = farClip;
  Mat4 proj = Mat4::Zero();
  proj(0, 0) = 1 / (tanV * aspect);
  proj(1, 1) = 1 / tanV;
  // With near 1 and far 3 these two terms are 2 and -3: depth 1 gives -1 / 1 = -1, depth 3 gives 3
  // / 3 = 1.
  proj(2, 2) = (f + n) / (f - n);
  proj(2, 3) = -2 * f * n / (f - n);
  // Copies camera depth into w, so the divide by w shrinks distant things.
  proj(3, 2) = 1;
  return proj;
}

Ray Camera::ScreenPointToRay(float x, float y, float screenWidth, float screenHeight) const {
  const float tanV = TanHalfFieldOfView();
  const float aspect = screenHeight > 0 ? screenWidth / screenHeight : Aspect();
  // Pixel 600 of 800 gives 0.5; a screen without size aims at the centre.
  const float nx = screenWidth > 0 ? x / screenWidth * 2 - 1 : 0;
  const float ny = screenHeight > 0 ? 1 - y / screenHeight * 2 : 0;
  const Node& n = GetNode();
  const Vec3 local{nx * tanV * aspect, ny * tanV, 1};
  return {n.Position(), (n.Rotation() * local).Normalized()};
}

// DrawList::Build and its View::Sees repeat these sums, so a change here must be made there too.
bool Camera::SeesSphere(Vec3 centre, float radius, float aspect) const {
  const Node& n = GetNode();
  const Vec3 p = n.Rotation().Inverse() * (centre - n.Position());
  if (p.z + radius < nearClip || p.z - radius > farClip) return false;
  const float b = fieldOfView * 0.5f * kDeg2Rad;
  // Aspect scales the tangent, not the angle: 90 degrees at aspect 2 gives a half width of
  // atan(2), about 63 degrees.
  const float a = platform::Atan(TanHalfFieldOfView() * (aspect > 0 ? aspect : Aspect()));
  // Inward normals of the four side planes, all through the camera's position.
  const Vec3 planes[] = {{-platform::Cos(a), 0, platform::Sin(a)},
                         {platform::Cos(a), 0, platform::Sin(a)},
                         {0, -platform::Cos(b), platform::Sin(b)},
                         {0, platform::Cos(b), platform::Sin(b)}};
  // A side rejects the sphere only when it lies wholly beyond that plane.
  for (const Vec3& normal : planes)
    if (Dot(normal, p) < -radius) return false;
  return true;
}

}  // namespace platform
