#include "platform/path/path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/scene.h"
#include "platform/log/log.h"
#include "platform/path/number_text.h"
#include "platform/scene/type_builder.h"

namespace platform {

void Path::Describe(TypeBuilder<Path>& t) {
  t.Field("interpolation", &Path::interpolation);
  t.Field("points", &Path::points).Help("World-space points, in running order.");
}

namespace {

constexpr float kTiny = 1e-6f;

bool Finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const PathPoint& p) {
  return Finite(p.position) && Finite(p.tangent) && Finite(p.tangent2) && Finite(p.normal) &&
         std::isfinite(p.size) && std::isfinite(p.color.r) && std::isfinite(p.color.g) &&
         std::isfinite(p.color.b) && std::isfinite(p.color.a);
}

// A unit vector, or false when v is too short to point anywhere. Finer than Vec3::Normalized,
// because the fallbacks below hand it small second derivatives.
bool Direction(Vec3 v, Vec3& out) {
  const float len = v.Length();
  if (!(len > 1e-12f) || !std::isfinite(len)) return false;
  out = v / len;
  return true;
}

// Up square to forward. A normal along the path gives way to world up, then to any
// perpendicular, so the frame is always whole.
Vec3 SquareUp(Vec3 normal, Vec3 forward) {
  Vec3 n, u;
  if (Direction(normal, n) && std::fabs(Dot(n, forward)) < 0.9999f &&
      Direction(n - forward * Dot(n, forward), u))
    return u;
  const Vec3 up = Vec3::Up();
  if (std::fabs(forward.y) < 0.9999f && Direction(up - forward * Dot(up, forward), u)) return u;
  const Vec3 back = Vec3::Backward();
  Direction(back - forward * Dot(back, forward), u);
  return u;
}

ColorRGBA Mix(ColorRGBA a, ColorRGBA b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

// Five-point Gauss-Legendre on [-1, 1]: exact for polynomials to degree 9, and the speed of a
// cubic is smooth enough that one sub-interval of a segment needs no more.
constexpr float kGaussX[5] = {0.0f, -0.5384693101f, 0.5384693101f, -0.9061798459f, 0.9061798459f};
constexpr float kGaussW[5] = {0.5688888889f, 0.4786286705f, 0.4786286705f, 0.2369268851f,
                              0.2369268851f};

}  // namespace

PathPoint WithHandleRule(PathPoint p) {
  const Vec3 lead = p.tangent - p.position;
  switch (p.type) {
    case PathPointType::kSmoothMirrored:
      p.tangent2 = p.position - lead;
      break;
    case PathPointType::kSmoothFree: {
      Vec3 dir;
      if (Direction(lead, dir)) p.tangent2 = p.position - dir * (p.tangent2 - p.position).Length();
      break;
    }
    case PathPointType::kBroken:
      break;
  }
  return p;
}

bool Path::Validate(const Path& p, std::string& field, std::string& reason) {
  for (size_t i = 0; i < p.points.size(); ++i) {
    if (!(p.points[i].size >= 0)) {
      field = "points/" + std::to_string(i) + "/size";
      reason = "a point's size must be 0 or more, found " + NumberText(p.points[i].size);
      return false;
    }
  }
  return true;
}

void Path::Warn(const std::string& text) const {
  // A path made outside a scene has nobody to tell.
  if (!GetHandle()) return;
  if (Log* log = GetScene().GetServices().Find<Log>())
    log->Warning("Path " + GetObject().Path() + ": " + text);
}

PathPoint Path::GetPoint(int32_t i) const {
  if (i < 0 || i >= PointCount()) {
    Warn("no point " + std::to_string(i) + " (it has " + std::to_string(PointCount()) + ")");
    return {};
  }
  return points[i];
}

bool Path::SetPoint(int32_t i, const PathPoint& p) {
  const int32_t n = PointCount();
  if (i < 0 || i > n) {
    Warn("cannot set point " + std::to_string(i) + ": it has " + std::to_string(n) +
         " points, so 0.." + std::to_string(n) + " can be set");
    return false;
  }
  if (!Finite(p)) {
    Warn("cannot set point " + std::to_string(i) + ": a value is not a finite number");
    return false;
  }
  EnsureBuilt();
  if (i == n) {
    points.push_back(WithHandleRule(p));
    if (n >= 1) segments_.emplace_back();
    builtPoints_ = points.size();
  } else {
    points[i] = WithHandleRule(p);
  }
  TouchPoint(i);
  Notify();
  return true;
}

void Path::SetPoints(std::vector<PathPoint> pts) {
  for (size_t i = 0; i < pts.size(); ++i) {
    if (!Finite(pts[i])) {
      Warn("points not replaced: point " + std::to_string(i) + " has a value that is not finite");
      return;
    }
    pts[i] = WithHandleRule(pts[i]);
  }
  points = std::move(pts);
  Rebuild();
}

void Path::SetInterpolation(PathInterpolation kind) {
  if (built_ && kind == interpolation && kind == builtInterpolation_) return;
  interpolation = kind;
  Rebuild();
}

void Path::Rebuild() {
  BuildAll();
  Notify();
}

void Path::EnsureBuilt() const {
  // Also catches a list resized or a kind switched by direct writes, so nothing reads past
  // the tables.
  if (built_ && builtPoints_ == points.size() && builtInterpolation_ == interpolation) return;
  BuildAll();
}

void Path::BuildAll() const {
  ++version_;
  segments_.assign(points.size() > 1 ? points.size() - 1 : 0, Segment{});
  for (int32_t s = 0; s < static_cast<int32_t>(segments_.size()); ++s)
    BuildSegment(s);
  built_ = true;
  builtPoints_ = points.size();
  builtInterpolation_ = interpolation;
  FinishBuild();
}

// A segment's curve reaches the points one before it to two after it (Catmull-Rom and
// B-spline), so a point moves the two segments either side of it.
void Path::TouchPoint(int32_t i) {
  ++version_;
  const int32_t count = static_cast<int32_t>(segments_.size());
  for (int32_t s = std::max(0, i - 2); s <= std::min(count - 1, i + 1); ++s)
    BuildSegment(s);
  FinishBuild();
}

void Path::BuildSegment(int32_t s) const {
  Segment& seg = segments_[s];
  seg = Segment{};
  seg.version = version_;
  const int32_t n = PointCount();
  auto at = [&](int32_t i) { return points[i].position; };
  const Vec3 p1 = at(s), p2 = at(s + 1);
  const float c1 = Distance(p1, p2);
  // The neighbours beyond the ends are the far point mirrored, so the curve leaves its first
  // point straight towards the second.
  Vec3 p0 = s > 0 ? at(s - 1) : p1 * 2.0f - p2;
  Vec3 p3 = s + 2 < n ? at(s + 2) : p2 * 2.0f - p1;

  PathInterpolation kind = interpolation;
  if (c1 < kTiny && kind != PathInterpolation::kBezier && kind != PathInterpolation::kBSpline)
    kind = PathInterpolation::kLinear;
  switch (kind) {
    case PathInterpolation::kLinear:
      seg.a = p1;
      seg.b = p2 - p1;
      break;
    case PathInterpolation::kCatmullRom: {
      float c0 = Distance(p0, p1), c2 = Distance(p2, p3);
      // A repeated point would put a zero knot interval in the divisions below.
      if (c0 < kTiny) {
        p0 = p1 * 2.0f - p2;
        c0 = c1;
      }
      if (c2 < kTiny) {
        p3 = p2 * 2.0f - p1;
        c2 = c1;
      }
      const float d0 = std::sqrt(c0), d1 = std::sqrt(c1), d2 = std::sqrt(c2);
      const Vec3 t1 = (p1 - p0) / d0 - (p2 - p0) / (d0 + d1) + (p2 - p1) / d1;
      const Vec3 t2 = (p2 - p1) / d1 - (p3 - p1) / (d1 + d2) + (p3 - p2) / d2;
      const Vec3 m1 = t1 * d1, m2 = t2 * d1;
      seg.a = p1;
      seg.b = m1;
      seg.c = p1 * -3.0f + p2 * 3.0f - m1 * 2.0f - m2;
      seg.d = p1 * 2.0f - p2 * 2.0f + m1 + m2;
      break;
    }
    case PathInterpolation::kBezier: {
      const Vec3 q0 = p1, q1 = WithHandleRule(points[s]).tangent;
      const Vec3 q2 = WithHandleRule(points[s + 1]).tangent2, q3 = p2;
      seg.a = q0;
      seg.b = (q1 - q0) * 3.0f;
      seg.c = (q0 - q1 * 2.0f + q2) * 3.0f;
      seg.d = q3 - q0 + (q1 - q2) * 3.0f;
      break;
    }
    case PathInterpolation::kBSpline: {
      seg.a = (p0 + p1 * 4.0f + p2) / 6.0f;
      seg.b = (p2 - p0) / 2.0f;
      seg.c = (p0 - p1 * 2.0f + p2) / 2.0f;
      seg.d = (p1 * 3.0f - p0 - p2 * 3.0f + p3) / 6.0f;
      break;
    }
  }

  seg.samples[0] = seg.At(0);
  for (int k = 0; k < kTableSteps; ++k) {
    const float t0 = float(k) / kTableSteps, t1 = float(k + 1) / kTableSteps;
    seg.cumulative[k + 1] = seg.cumulative[k] + ArcLength(seg, t0, t1);
    seg.samples[k + 1] = seg.At(t1);
  }
  seg.length = seg.cumulative[kTableSteps];
  // Rounding can leave a few micro-units on a segment that does not move.
  if (seg.length < kTiny) seg.length = 0;
}

void Path::FinishBuild() const {
  const size_t count = segments_.size();
  starts_.resize(count + 1);
  double sum = 0;
  starts_[0] = 0;
  for (size_t s = 0; s < count; ++s) {
    sum += segments_[s].length;
    starts_[s + 1] = static_cast<float>(sum);
  }
  // A segment of no length faces the way its nearest moving neighbour does.
  for (size_t s = 0; s < count; ++s) {
    Segment& seg = segments_[s];
    if (seg.length > 0) {
      seg.fallbackForward = Vec3::Forward();
      Direction(seg.samples[kTableSteps] - seg.samples[0], seg.fallbackForward);
      continue;
    }
    seg.fallbackForward = Vec3::Forward();
    bool found = false;
    for (size_t p = s; p-- > 0 && !found;)
      if (segments_[p].length > 0) {
        seg.fallbackForward = ForwardAt(segments_[p], 1);
        found = true;
      }
    for (size_t q = s + 1; q < count && !found; ++q)
      if (segments_[q].length > 0) {
        seg.fallbackForward = ForwardAt(segments_[q], 0);
        found = true;
      }
  }
  BuildBounds();
}

float Path::ArcLength(const Segment& seg, float t0, float t1) const {
  const float half = (t1 - t0) * 0.5f, mid = (t0 + t1) * 0.5f;
  float sum = 0;
  for (int i = 0; i < 5; ++i)
    sum += kGaussW[i] * seg.Velocity(mid + half * kGaussX[i]).Length();
  return sum * half;
}

float Path::ArcTo(const Segment& seg, float t) const {
  const int k = std::clamp(static_cast<int>(t * kTableSteps), 0, kTableSteps - 1);
  return seg.cumulative[k] + ArcLength(seg, float(k) / kTableSteps, t);
}

float Path::ParameterAt(const Segment& seg, float local) const {
  if (!(seg.length > 0)) return 0;
  local = Clamp(local, 0.0f, seg.length);
  const auto* begin = seg.cumulative.data();
  int k = static_cast<int>(std::upper_bound(begin + 1, begin + kTableSteps + 1, local) - begin) - 1;
  k = std::clamp(k, 0, kTableSteps - 1);
  const float lo = float(k) / kTableSteps, hi = float(k + 1) / kTableSteps;
  const float span = seg.cumulative[k + 1] - seg.cumulative[k];
  float t = span > 0 ? lo + (hi - lo) * ((local - seg.cumulative[k]) / span) : lo;
  // The table is linear between its samples; Newton's steps on the true length take the rest.
  for (int i = 0; i < 3; ++i) {
    const float speed = seg.Velocity(t).Length();
    if (!(speed > kTiny)) break;
    const float err = seg.cumulative[k] + ArcLength(seg, lo, t) - local;
    t = Clamp(t - err / speed, lo, hi);
  }
  return t;
}

Vec3 Path::ForwardAt(const Segment& seg, float t) const {
  Vec3 f;
  const Vec3 velocity = seg.Velocity(t);
  if (velocity.Length() > kTiny && Direction(velocity, f)) return f;
  // Where the curve stops for an instant (a handle on its point, a fold), it moves on along
  // its second derivative; arriving at the end, it came from the opposite way.
  const float sign = t >= 1.0f ? -1.0f : 1.0f;
  if (Direction(seg.Acceleration(t) * sign, f)) return f;
  if (Direction(seg.d, f)) return f;
  if (Direction(seg.samples[kTableSteps] - seg.samples[0], f)) return f;
  return seg.fallbackForward;
}

int32_t Path::SegmentAt(float d) const {
  const int32_t count = static_cast<int32_t>(segments_.size());
  if (d >= starts_.back()) {
    for (int32_t s = count - 1; s >= 0; --s)
      if (segments_[s].length > 0) return s;
    return count - 1;
  }
  auto it = std::upper_bound(starts_.begin() + 1, starts_.end(), d);
  return std::clamp(static_cast<int32_t>(it - starts_.begin()) - 1, 0, count - 1);
}

PathSample Path::SampleSegment(int32_t s, float local) const {
  const Segment& seg = segments_[s];
  const float t = ParameterAt(seg, local);
  const PathPoint& from = points[s];
  const PathPoint& to = points[s + 1];
  PathSample out;
  out.position = seg.At(t);
  out.forward = seg.length > 0 ? ForwardAt(seg, t) : seg.fallbackForward;
  Vec3 normal = LerpUnclamped(from.normal, to.normal, t);
  if (normal.Length() < kTiny) normal = from.normal.Length() > kTiny ? from.normal : Vec3::Up();
  out.up = SquareUp(normal, out.forward);
  out.size = LerpUnclamped(from.size, to.size, t);
  out.color = Mix(from.color, to.color, t);
  out.distance = starts_[s] + Clamp(local, 0.0f, seg.length);
  const float total = starts_.back();
  out.percent = total > 0 ? out.distance / total : 0;
  return out;
}

int32_t Path::SegmentCount() const {
  EnsureBuilt();
  return static_cast<int32_t>(segments_.size());
}

float Path::Length() const {
  EnsureBuilt();
  return starts_.back();
}

float Path::SegmentStart(int32_t segment) const {
  EnsureBuilt();
  if (segment < 0 || segment >= static_cast<int32_t>(segments_.size())) return 0;
  return starts_[segment];
}

float Path::SegmentLength(int32_t segment) const {
  EnsureBuilt();
  if (segment < 0 || segment >= static_cast<int32_t>(segments_.size())) return 0;
  return segments_[segment].length;
}

PathSample Path::Evaluate(float distance) const {
  EnsureBuilt();
  if (points.empty()) return {};
  if (segments_.empty()) {
    const PathPoint& p = points[0];
    PathSample out;
    out.position = p.position;
    out.up = SquareUp(p.normal, out.forward);
    out.size = p.size;
    out.color = p.color;
    return out;
  }
  const float total = starts_.back();
  const float d = distance > 0 ? std::min(distance, total) : 0;  // NaN reads as the start
  const int32_t s = SegmentAt(d);
  PathSample out = SampleSegment(s, d - starts_[s]);
  out.distance = d;
  out.percent = total > 0 ? d / total : 0;
  return out;
}

PathSample Path::EvaluateInSegment(int32_t segment, float localDistance) const {
  EnsureBuilt();
  if (segments_.empty() || segment < 0 || segment >= static_cast<int32_t>(segments_.size()))
    return Evaluate(0);
  return SampleSegment(segment, localDistance > 0 ? localDistance : 0);
}

float Path::NearestOnSegment(const Segment& seg, Vec3 q, float& t) const {
  // The nearest of the table's chords first, then Newton's steps on the curve itself.
  float segBest = -1;
  t = 0;
  for (int k = 0; k < kTableSteps; ++k) {
    const Vec3 a = seg.samples[k], ab = seg.samples[k + 1] - a;
    const float lenSq = ab.SqrLength();
    const float u = lenSq > 0 ? Clamp01(Dot(q - a, ab) / lenSq) : 0;
    const float dsq = (a + ab * u - q).SqrLength();
    if (segBest < 0 || dsq < segBest) {
      segBest = dsq;
      t = (float(k) + u) / kTableSteps;
    }
  }
  const float chordT = t;
  const float lo = std::max(0.0f, t - 1.0f / kTableSteps);
  const float hi = std::min(1.0f, t + 1.0f / kTableSteps);
  for (int i = 0; i < 6; ++i) {
    const Vec3 off = seg.At(t) - q, vel = seg.Velocity(t);
    const float g = Dot(off, vel);
    const float dg = vel.SqrLength() + Dot(off, seg.Acceleration(t));
    if (!(dg > kTiny)) break;
    t = Clamp(t - g / dg, lo, hi);
  }
  // Against the curve at the chord's estimate, not the chord: a chord lies inside a bend.
  const float atChord = (seg.At(chordT) - q).SqrLength();
  segBest = (seg.At(t) - q).SqrLength();
  if (!(segBest <= atChord)) {
    t = chordT;  // Newton wandered off (a tight fold); the estimate is within a table step
    segBest = atChord;
  }
  return segBest;
}

float Path::ProjectEverySegment(Vec3 q) const {
  EnsureBuilt();
  float bestDistSq = -1, bestT = 0;
  int32_t best = -1;
  for (size_t s = 0; s < segments_.size(); ++s) {
    const Segment& seg = segments_[s];
    if (!(seg.length > 0)) continue;
    float t;
    const float d = NearestOnSegment(seg, q, t);
    if (bestDistSq < 0 || d < bestDistSq) {
      bestDistSq = d;
      bestT = t;
      best = static_cast<int32_t>(s);
    }
  }
  return best < 0 ? 0 : starts_[best] + ArcTo(segments_[best], bestT);
}

namespace {

// Beyond this a coordinate's square (or a product of two) could overflow a float, and a NaN
// would rank segments in a way no bound can predict.
constexpr double kFar = 1e12;

// A lower bound, in double, on any squared distance from q to a point in the box as the
// segment code computes it in float: shrunk by far more than the few roundings of that sum.
double BoundSq(const float lo[3], const float hi[3], const double q[3]) {
  if (lo[0] > hi[0]) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double gap = std::max({double(lo[k]) - q[k], q[k] - double(hi[k]), 0.0});
    sum += gap * gap;
  }
  return sum * (1 - 1e-5) - 1e-30;
}

}  // namespace

void Path::BuildBounds() const {
  const int32_t count = static_cast<int32_t>(segments_.size());
  leaves_ = 1;
  while (leaves_ < count)
    leaves_ *= 2;
  bounds_.assign(static_cast<size_t>(2 * leaves_), Bounds{});
  boundsExact_ = true;
  for (int32_t s = 0; s < count; ++s) {
    const Segment& seg = segments_[s];
    if (!(seg.length > 0)) continue;
    Bounds& b = bounds_[leaves_ + s];
    const float* a = &seg.a.x;
    const float* bb = &seg.b.x;
    const float* c = &seg.c.x;
    const float* d = &seg.d.x;
    for (int k = 0; k < 3; ++k) {
      // The curve on 0..1 lies inside the hull of its Bezier control points; the pad covers
      // the roundings of evaluating it in float.
      const double p0 = a[k], p1 = a[k] + bb[k] / 3.0, p2 = a[k] + (2.0 * bb[k] + c[k]) / 3.0;
      const double p3 = double(a[k]) + bb[k] + c[k] + d[k];
      const double size = std::fabs(a[k]) + std::fabs(bb[k]) + std::fabs(c[k]) + std::fabs(d[k]);
      if (!(size < kFar)) boundsExact_ = false;
      const double pad = 1e-5 * size + 1e-30;
      const double lo = std::min({p0, p1, p2, p3}) - pad, hi = std::max({p0, p1, p2, p3}) + pad;
      b.lo[k] = std::nextafter(static_cast<float>(lo), -std::numeric_limits<float>::infinity());
      b.hi[k] = std::nextafter(static_cast<float>(hi), std::numeric_limits<float>::infinity());
    }
  }
  for (int32_t i = leaves_ - 1; i >= 1; --i) {
    const Bounds& l = bounds_[2 * i];
    const Bounds& r = bounds_[2 * i + 1];
    Bounds& b = bounds_[i];
    const bool hasL = !(l.lo[0] > l.hi[0]), hasR = !(r.lo[0] > r.hi[0]);
    if (!hasL || !hasR) {
      if (hasL || hasR) b = hasL ? l : r;
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::min(l.lo[k], r.lo[k]);
      b.hi[k] = std::max(l.hi[k], r.hi[k]);
    }
  }
}

float Path::Project(Vec3 q) const {
  EnsureBuilt();
  if (!boundsExact_ || !(std::fabs(q.x) < kFar && std::fabs(q.y) < kFar && std::fabs(q.z) < kFar))
    return ProjectEverySegment(q);
  const double qd[3] = {q.x, q.y, q.z};
  // Nearest box first, so the first segments reached bound the rest tightly. A segment whose
  // box is farther than the best found cannot win or tie; of equal distances the lower
  // segment wins, as in the walk over every segment.
  float bestDistSq = std::numeric_limits<float>::infinity(), bestT = 0;
  int32_t best = -1;
  struct Entry {
    int32_t node;
    double bound;
  };
  // An empty box's bound is infinite: no segment of length below it.
  constexpr double kNone = std::numeric_limits<double>::infinity();
  std::array<Entry, 128> stack;
  int top = 0;
  const double rootBound = BoundSq(bounds_[1].lo, bounds_[1].hi, qd);
  if (rootBound < kNone) stack[top++] = {1, rootBound};
  while (top > 0) {
    const Entry e = stack[--top];
    if (e.bound > bestDistSq) continue;
    if (e.node >= leaves_) {
      const int32_t s = e.node - leaves_;
      float t;
      const float d = NearestOnSegment(segments_[s], q, t);
      if (d < bestDistSq || (d == bestDistSq && s < best)) {
        bestDistSq = d;
        bestT = t;
        best = s;
      }
      continue;
    }
    const int32_t l = 2 * e.node, r = l + 1;
    const double bl = BoundSq(bounds_[l].lo, bounds_[l].hi, qd);
    const double br = BoundSq(bounds_[r].lo, bounds_[r].hi, qd);
    const bool leftFirst = bl <= br;
    const Entry nearer{leftFirst ? l : r, leftFirst ? bl : br};
    const Entry farther{leftFirst ? r : l, leftFirst ? br : bl};
    if (farther.bound < kNone && farther.bound <= bestDistSq) stack[top++] = farther;
    if (nearer.bound < kNone && nearer.bound <= bestDistSq) stack[top++] = nearer;
  }
  return best < 0 ? 0 : starts_[best] + ArcTo(segments_[best], bestT);
}

uint64_t Path::Version() const {
  EnsureBuilt();
  return version_;
}

uint64_t Path::SegmentVersion(int32_t segment) const {
  EnsureBuilt();
  if (segment < 0 || segment >= static_cast<int32_t>(segments_.size())) return 0;
  return segments_[segment].version;
}

SegmentRange Path::ChangedSince(uint64_t version) const {
  EnsureBuilt();
  SegmentRange r;
  for (int32_t s = 0; s < static_cast<int32_t>(segments_.size()); ++s) {
    if (segments_[s].version <= version) continue;
    if (r.Empty()) r.first = s;
    r.last = s;
  }
  return r;
}

void Path::AddListener(PathListener& listener, const Behaviour& owner) {
  for (const auto& [h, l] : listeners_)
    if (l == &listener) return;
  listeners_.emplace_back(&owner, &listener);
}

void Path::RemoveListener(PathListener& listener) {
  for (auto& entry : listeners_) {
    if (entry.second != &listener) continue;
    entry.second = nullptr;
  }
  if (!notifying_) std::erase_if(listeners_, [](const auto& e) { return e.second == nullptr; });
}

void Path::Notify() {
  notifying_ = true;
  // By index: a listener may add another while it is told.
  for (size_t i = 0; i < listeners_.size(); ++i) {
    PathListener* l = listeners_[i].second;
    if (!l) continue;
    if (!listeners_[i].first) {
      listeners_[i].second = nullptr;
      continue;
    }
    l->OnPathChanged(*this);
  }
  notifying_ = false;
  std::erase_if(listeners_, [](const auto& e) { return e.second == nullptr; });
}

}  // namespace platform
