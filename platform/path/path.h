#pragma once
// A path through the level: a list of points joined by curves, evaluated by distance along it
// (arc length), so anything moving along it at v units per second covers v units of world
// space per second however unevenly the points are spaced.
//
// Each segment (the curve between two neighbouring points) keeps a table of arc length over its
// curve parameter; an edit rebuilds the tables of the segments that point reaches and nothing
// else. Dependants learn of changes through PathListener and read which segments changed from
// the per-segment versions.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
#include "platform/path/path_point.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

// Catmull-Rom passes through every point (the centripetal kind, which neither overshoots nor
// loops where 20-unit legs meet 1-unit ones); Bezier uses the points' handles; BSpline is the
// smoothest but passes only through the first and last points; Linear is straight legs.
enum class PathInterpolation : int32_t { kCatmullRom = 0, kBezier = 1, kBSpline = 2, kLinear = 3 };

template <>
struct EnumNames<PathInterpolation> {
  static constexpr std::pair<PathInterpolation, const char*> kNames[] = {
      {PathInterpolation::kCatmullRom, "CatmullRom"},
      {PathInterpolation::kBezier, "Bezier"},
      {PathInterpolation::kBSpline, "BSpline"},
      {PathInterpolation::kLinear, "Linear"},
  };
};

// A place on the path and its frame: forward along the path, up from the points' normals
// (kept square to forward), right completing the left-handed frame.
struct PathSample {
  Vec3 position;
  Vec3 forward = Vec3::Forward();
  Vec3 up = Vec3::Up();
  float size = 1;
  ColorRGBA color = ColorRGBA::White();
  float distance = 0;
  float percent = 0;

  Vec3 Right() const { return Cross(up, forward); }
  Quat Rotation() const { return Quat::LookRotation(forward, up); }
  // A point given in the frame: x right, y up, z forward.
  Vec3 InFrame(Vec3 local) const {
    return position + Right() * local.x + up * local.y + forward * local.z;
  }
};

// Segments [first, last]; empty when last < first.
struct SegmentRange {
  int32_t first = 0;
  int32_t last = -1;
  bool Empty() const { return last < first; }
};

class Path;

// Told after every change of a path it listens to, right after the change.
class PathListener {
 public:
  virtual void OnPathChanged(Path& path) = 0;

 protected:
  ~PathListener() = default;
};

class Path : public Behaviour {
 public:
  static constexpr std::string_view kTypeName = "Path";
  static void Describe(TypeBuilder<Path>& t);
  static bool Validate(const Path& p, std::string& field, std::string& reason);

  // Arc-length samples per segment.
  static constexpr int kTableSteps = 16;

  void OnCreate() override { EnsureBuilt(); }

  int32_t PointCount() const { return static_cast<int32_t>(points.size()); }
  // A default point, with a warning, outside 0..count-1.
  PathPoint GetPoint(int32_t i) const;
  // Replaces point i, or appends when i is the count; any other i is refused with a warning.
  // A point's backward handle is brought in line with its type (see WithHandleRule).
  bool SetPoint(int32_t i, const PathPoint& p);
  const std::vector<PathPoint>& GetPoints() const { return points; }
  // Replaces every point; refused with a warning if any value is not finite.
  void SetPoints(std::vector<PathPoint> pts);
  void SetInterpolation(PathInterpolation kind);
  // After `points` or `interpolation` were written directly: rebuilds every segment and tells
  // the listeners.
  void Rebuild();

  int32_t SegmentCount() const;
  float Length() const;
  float SegmentStart(int32_t segment) const;
  float SegmentLength(int32_t segment) const;

  // Distance is clamped to 0..Length(); an empty path gives a default sample.
  PathSample Evaluate(float distance) const;
  PathSample EvaluatePercent(float percent) const { return Evaluate(percent * Length()); }
  // A sample inside one segment, at a distance from its start (clamped to its length): the
  // frame at a sharp corner belongs to the segment asked for, not to its neighbour.
  PathSample EvaluateInSegment(int32_t segment, float localDistance) const;
  // The distance along the path of the path's nearest point to worldPoint. Of segments equally
  // near, the first wins.
  float Project(Vec3 worldPoint) const;
  // The same answer to the last bit, found by visiting every segment; Project skips those its
  // bounds rule out, and falls back on this where the bounds cannot be trusted.
  float ProjectEverySegment(Vec3 worldPoint) const;

  // Grows on every change. A segment's version is the path's version when it last changed.
  uint64_t Version() const;
  uint64_t SegmentVersion(int32_t segment) const;
  // The segments changed after `version` (all of them after a change of the point count).
  SegmentRange ChangedSince(uint64_t version) const;

  // Listeners are told in the order they were added. `owner` is the behaviour carrying the
  // listener; a destroyed owner is skipped and dropped.
  void AddListener(PathListener& listener, const Behaviour& owner);
  void RemoveListener(PathListener& listener);

  PathInterpolation interpolation = PathInterpolation::kCatmullRom;
  std::vector<PathPoint> points;

 private:
  // One cubic per segment, P(t) = a + b t + c t^2 + d t^3 for t in 0..1, with its arc-length
  // table: cumulative[k] is the length from t = 0 to t = k / kTableSteps.
  struct Segment {
    Vec3 a, b, c, d;
    float length = 0;
    std::array<float, kTableSteps + 1> cumulative{};
    std::array<Vec3, kTableSteps + 1> samples{};
    Vec3 fallbackForward = Vec3::Forward();
    uint64_t version = 0;

    Vec3 At(float t) const { return a + (b + (c + d * t) * t) * t; }
    Vec3 Velocity(float t) const { return b + (c * 2.0f + d * (3.0f * t)) * t; }
    Vec3 Acceleration(float t) const { return c * 2.0f + d * (6.0f * t); }
  };

  // An outward-rounded box around a segment's curve, or around a run of segments; empty when
  // lo > hi (a segment of no length, which projection skips).
  struct Bounds {
    float lo[3] = {1, 1, 1};
    float hi[3] = {0, 0, 0};
  };

  void EnsureBuilt() const;
  void BuildAll() const;
  void BuildBounds() const;
  // The squared distance from q to the segment's nearest point as projection finds it, and
  // that point's curve parameter.
  float NearestOnSegment(const Segment& seg, Vec3 q, float& t) const;
  void BuildSegment(int32_t s) const;
  void FinishBuild() const;
  void TouchPoint(int32_t i);
  void Notify();
  void Warn(const std::string& text) const;

  float ArcLength(const Segment& seg, float t0, float t1) const;
  float ArcTo(const Segment& seg, float t) const;
  float ParameterAt(const Segment& seg, float localDistance) const;
  Vec3 ForwardAt(const Segment& seg, float t) const;
  int32_t SegmentAt(float distance) const;
  PathSample SampleSegment(int32_t s, float localDistance) const;

  // Built from `points` on first use and kept in step by the edit operations.
  mutable std::vector<Segment> segments_;
  mutable std::vector<float> starts_;  // segment starts; the last entry is the length
  mutable bool built_ = false;
  mutable size_t builtPoints_ = 0;
  mutable PathInterpolation builtInterpolation_ = PathInterpolation::kCatmullRom;
  mutable uint64_t version_ = 0;
  // A complete binary tree over the segments in order, for projection: node 1 is the root,
  // node i has children 2i and 2i + 1, and segment s is leaf leaves_ + s. Only an edit
  // rebuilds it. boundsExact_ is false when a coordinate is too large for the bounds to be
  // trusted to the last bit; projection then visits every segment.
  mutable std::vector<Bounds> bounds_;
  mutable int32_t leaves_ = 0;
  mutable bool boundsExact_ = false;

  std::vector<std::pair<Ref<const Behaviour>, PathListener*>> listeners_;
  bool notifying_ = false;
};

// A dependant's registration with the one path it follows, kept while the dependant is live.
// Remembers the path by handle, so a path destroyed meanwhile is simply forgotten.
class PathLink {
 public:
  void Listen(Path* path, PathListener& listener, const Behaviour& owner) {
    Stop(listener);
    if (!path) return;
    path->AddListener(listener, owner);
    path_ = path;
  }
  // Listens to `path` unless it already does (a path field written directly since).
  void Keep(Path* path, PathListener& listener, const Behaviour& owner) {
    if (path_.Get() != path) Listen(path, listener, owner);
  }
  void Stop(PathListener& listener) {
    if (Path* p = path_.Get()) p->RemoveListener(listener);
    path_ = nullptr;
  }

 private:
  Ref<Path> path_;
};

}  // namespace platform
