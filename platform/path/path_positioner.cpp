/*
 * Samples a path by distance or by fraction and gives the node the sample's position and rotation.
 * Place does this work; the callbacks and setters decide when it runs, and the link brings word of
 * path changes while it is enabled.
 */
#include "platform/path/path_positioner.h"

#include <cmath>

#include "platform/core/node.h"
#include "platform/scene/type_builder.h"

namespace platform {

void PathPositioner::Describe(TypeBuilder<PathPositioner>& t) {
  t.Field("path", &PathPositioner::path);
  t.Field("percent", &PathPositioner::percent).Range(0, 1).Help("0 the start, 1 the end.");
  t.Field("distanceFromEnd", &PathPositioner::distanceFromEnd)
      .Range(0, 1e9f)
      .Help("Above 0: this many units before the path's end, whatever its length; percent unused.");
}

void PathPositioner::OnEnable() {
  link_.Listen(path.Get(), *this, *this);
  // Path changes went unheard while it was off, so an object placed before catches up here. The
  // first placement is left to OnFirstActive.
  if (placed_) Place();
}

void PathPositioner::OnDisable() {
  link_.Stop(*this);
}

void PathPositioner::OnFirstActive() {
  Place();
}

void PathPositioner::OnPathChanged(Path&) {
  Place();
}

void PathPositioner::SetPath(Path* p) {
  path = p;
  if (!ActiveAndEnabled()) return;
  link_.Listen(p, *this, *this);
  Place();
}

void PathPositioner::SetPercent(float p) {
  // NaN and both infinities give 0, so infinity does not end at 1 as 1.5 does.
  percent = std::isfinite(p) ? Clamp01(p) : 0;
  Place();
}

void PathPositioner::SetDistanceFromEnd(float units) {
  distanceFromEnd = std::isfinite(units) && units > 0 ? units : 0;
  Place();
}

// With a length of 100 and distanceFromEnd 30 the sample is taken at 70, whatever percent holds.
void PathPositioner::Place() {
  const Path* p = path.Get();
  if (ActiveAndEnabled()) link_.Keep(path.Get(), *this, *this);
  if (!p) return;
  // Evaluate holds the distance within the path, so a path shorter than the distance puts the
  // object at its start.
  const PathSample s = distanceFromEnd > 0 ? p->Evaluate(p->Length() - distanceFromEnd)
                                           : p->EvaluatePercent(percent);
  GetNode().SetPositionAndRotation(s.position, s.Rotation());
  placed_ = true;
}

}  // namespace platform
