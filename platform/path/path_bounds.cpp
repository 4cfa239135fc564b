/*
 * Fits an object to the box around a path's sampled curve. Enabling starts listening to the path
 * and disabling stops it; the first activation and every change heard run the same placement,
 * which measures the box afresh, widens it by the margin, then sets position and scale. Nothing is
 * carried between placements but the link and a flag that one has succeeded.
 */
#include "platform/path/path_bounds.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/scene/type_builder.h"

namespace platform {

void PathBounds::Describe(TypeBuilder<PathBounds>& t) {
  t.Field("path", &PathBounds::path);
  t.Field("margin", &PathBounds::margin)
      .Help("Units added to the box on each side, per axis (0 or more).");
  t.Field("anchor", &PathBounds::anchor)
      .Help("Where in the box the object stands, fractions per axis: 0 the low side, 1 the high.");
  t.Field("offset", &PathBounds::offset).Help("World units added to the anchored place.");
  t.Field("sizeScale", &PathBounds::sizeScale)
      .Help("Per axis, above 0: the local scale becomes the box's size times this; 0 keeps it.");
}

bool PathBounds::Validate(const PathBounds& b, std::string& field, std::string& reason) {
  // Written as a negated >= so that NaN, which fails every comparison, is refused too.
  if (!(b.margin.x >= 0 && b.margin.y >= 0 && b.margin.z >= 0)) {
    field = "margin";
    reason = "margin must be 0 or more on every axis";
    return false;
  }
  if (!(b.sizeScale.x >= 0 && b.sizeScale.y >= 0 && b.sizeScale.z >= 0)) {
    field = "sizeScale";
    reason = "sizeScale must be 0 or more on every axis";
    return false;
  }
  return true;
}

void PathBounds::OnEnable() {
  link_.Listen(path.Get(), *this, *this);
  // Catches up with changes made while not listening; the very first placement is left to
  // OnFirstActive.
  if (placed_) Place();
}

void PathBounds::OnDisable() {
  link_.Stop(*this);
}

void PathBounds::OnFirstActive() {
  Place();
}

void PathBounds::OnPathChanged(Path&) {
  Place();
}

bool PathBounds::BoxOf(const Path& p, Vec3& min, Vec3& max) {
  if (p.PointCount() == 0) return false;
  min = max = p.GetPoints().front().position;
  auto grow = [&](Vec3 v) {
    min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
    max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
  };
  // The points alone miss a curve's bulge between them, and a B-spline does not pass through
  // them at all: the curve is sampled.
  constexpr int kSamples = 4;
  const int32_t segments = p.SegmentCount();
  if (segments == 0)
    for (const PathPoint& pt : p.GetPoints())
      grow(pt.position);
  for (int32_t s = 0; s < segments; ++s) {
    const float length = p.SegmentLength(s);
    // Both ends are included: a segment 8 long is sampled at 0, 2, 4, 6 and 8.
    for (int k = 0; k <= kSamples; ++k)
      grow(p.EvaluateInSegment(s, length * float(k) / kSamples).position);
  }
  return true;
}

void PathBounds::Place() {
  const Path* p = path.Get();
  // Comes before the early return, so a path that has no points yet is still listened to and
  // places the object once it gets some.
  if (ActiveAndEnabled()) link_.Keep(path.Get(), *this, *this);
  Vec3 min, max;
  if (!p || !BoxOf(*p, min, max)) return;
  min = min - margin;
  max = max + margin;
  const Vec3 size = max - min;
  Node& n = GetNode();
  // With x from 10 to 30 and a margin of 5, the box is 5 to 35; anchor 0.5 gives 20, before the
  // offset.
  n.SetPosition({min.x + size.x * anchor.x + offset.x, min.y + size.y * anchor.y + offset.y,
                 min.z + size.z * anchor.z + offset.z});
  Vec3 scale = n.LocalScale();
  // Set from the box rather than multiplied into the old scale, so repeated placements don't
  // compound.
  if (sizeScale.x > 0) scale.x = size.x * sizeScale.x;
  if (sizeScale.y > 0) scale.y = size.y * sizeScale.y;
  if (sizeScale.z > 0) scale.z = size.z * sizeScale.z;
  n.SetLocalScale(scale);
  placed_ = true;
}

}  // namespace platform
