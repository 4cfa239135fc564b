/*
 * Moves an object along a path by keeping a distance and turning it into a position and rotation.
 * Each frame advances the distance by speed, direction and frame time, wraps it to the path's
 * length, then places the object; path changes and direct setters end in the same placement.
 * Wrapping may also flip the direction, which the next frame's step and the facing both read.
 */
#include "platform/path/path_follower.h"

#include <cmath>

#include "platform/core/node.h"
#include "platform/path/number_text.h"
#include "platform/scene/type_builder.h"

namespace platform {

void PathFollower::Describe(TypeBuilder<PathFollower>& t) {
  t.Field("path", &PathFollower::path);
  t.Field("followSpeed", &PathFollower::followSpeed)
      .Help("Units of path per second; 0 stands still, below 0 runs backwards.");
  t.Field("startDistance", &PathFollower::startDistance);
  t.Field("wrapMode", &PathFollower::wrapMode);
  t.Field("offset", &PathFollower::offset)
      .Help("In the path's frame: x right, y up, z further along the path.");
  t.State("distance", &PathFollower::distance);
  t.State("direction", &PathFollower::direction);
}

bool PathFollower::Validate(const PathFollower& f, std::string& field, std::string& reason) {
  if (!(f.startDistance >= 0)) {
    field = "startDistance";
    reason = "startDistance must be 0 or more, found " + NumberText(f.startDistance);
    return false;
  }
  return true;
}

void PathFollower::OnCreate() {
  // Not checked against the path's length here; the wrap in Place brings it into range.
  distance = startDistance;
}

void PathFollower::OnEnable() {
  link_.Listen(path.Get(), *this, *this);
  // The path may have changed while it was switched off.
  if (placed_) Place();
}

void PathFollower::OnDisable() {
  link_.Stop(*this);
}

void PathFollower::OnFirstActive() {
  Place();
}

void PathFollower::OnFrame() {
  if (followSpeed == 0) return;
  const Path* p = path.Get();
  if (!p) return;
  const float before = distance;
  distance += followSpeed * direction * FrameTime();
  Wrap(p->Length());
  if (distance == before) return;  // held at an end: nothing moves
  Place();
}

void PathFollower::OnPathChanged(Path&) {
  Place();
}

void PathFollower::SetPath(Path* p) {
  path = p;
  // While inactive only the reference is stored; OnEnable starts the listening.
  if (!ActiveAndEnabled()) return;
  link_.Listen(p, *this, *this);
  Place();
}

void PathFollower::SetDistance(float d) {
  distance = std::isfinite(d) ? d : 0;
  if (const Path* p = path.Get()) Wrap(p->Length());
  if (ActiveAndEnabled()) Place();
}

float PathFollower::Percent() const {
  const Path* p = path.Get();
  const float length = p ? p->Length() : 0;
  return length > 0 ? distance / length : 0;
}

bool PathFollower::AtEnd() const {
  const Path* p = path.Get();
  if (!p || wrapMode != PathWrapMode::kClamp) return false;
  // A speed of 0 counts as running forwards, so the end tested is the far one.
  return followSpeed >= 0 ? distance >= p->Length() : distance <= 0;
}

void PathFollower::Wrap(float length) {
  // Also true for a NaN length, and keeps the modes below from working with a length of 0.
  if (!(length > 0)) {
    distance = 0;
    return;
  }
  switch (wrapMode) {
    case PathWrapMode::kClamp:
      distance = Clamp(distance, 0.0f, length);
      break;
    case PathWrapMode::kLoop:
      distance = Repeat(distance, length);
      break;
    case PathWrapMode::kPingPong: {
      // Reflected off each end it passed; a step longer than a few lengths just stops there.
      int flips = 0;
      // With length 10, a distance of 12 becomes 8 in one flip; 23 becomes -3, then 3, in two.
      for (int i = 0; i < 4 && (distance < 0 || distance > length); ++i, ++flips)
        distance = distance > length ? 2 * length - distance : -distance;
      distance = Clamp(distance, 0.0f, length);
      // Only an odd number of reflections leaves it heading the other way.
      if (flips & 1) direction = -direction;
      break;
    }
  }
}

void PathFollower::Place() {
  const Path* p = path.Get();
  if (ActiveAndEnabled()) link_.Keep(path.Get(), *this, *this);
  if (!p) return;
  const float length = p->Length();
  // The path may have become shorter since the distance was last wrapped.
  Wrap(length);
  const float travel = followSpeed * direction;
  if (travel != 0) facing_ = travel > 0 ? 1.0f : -1.0f;
  // The z offset shifts the distance itself, so it follows bends. At 9 of 10 with z 3, Loop
  // samples at 2, while the other modes are held at 10 by Evaluate.
  float along = distance + offset.z;
  if (wrapMode == PathWrapMode::kLoop) along = Repeat(along, length);
  const PathSample s = p->Evaluate(along);
  // Uses the path's own frame, not the facing, so the object stays on the same side of the path
  // when it turns back.
  const Vec3 position = s.position + s.Right() * offset.x + s.up * offset.y;
  GetNode().SetPositionAndRotation(position, Quat::LookRotation(s.forward * facing_, s.up));
  placed_ = true;
}

}  // namespace platform
