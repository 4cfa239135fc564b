#pragma once
// Carries its object along a path at a speed, by distance, each frame. The object's rotation
// looks along the way it travels with the path's up, so a child steering sideways moves in the
// path's frame.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"
#include "platform/scene/describe.h"
#include "platform/scene/enum_names.h"

namespace platform {

// At an end: stop there, start over from the other end, or turn back.
enum class PathWrapMode : int32_t { kClamp = 0, kLoop = 1, kPingPong = 2 };

template <>
struct EnumNames<PathWrapMode> {
  static constexpr std::pair<PathWrapMode, const char*> kNames[] = {
      {PathWrapMode::kClamp, "Clamp"},
      {PathWrapMode::kLoop, "Loop"},
      {PathWrapMode::kPingPong, "PingPong"},
  };
};

class PathFollower : public Behaviour, public PathListener {
 public:
  static constexpr std::string_view kTypeName = "PathFollower";
  static void Describe(TypeBuilder<PathFollower>& t);
  static bool Validate(const PathFollower& f, std::string& field, std::string& reason);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstActive() override;
  void OnFrame() override;
  void OnPathChanged(Path& changed) override;

  void SetPath(Path* p);
  Path* GetPath() const { return path.Get(); }
  float Distance() const { return distance; }
  // Kept within the path as the wrap mode says, and the object placed there.
  void SetDistance(float d);
  float Percent() const;
  // Clamped at the end it runs towards; never for Loop and PingPong.
  bool AtEnd() const;
  // Puts the object at the current distance.
  void Place();

  Ref<Path> path;
  float followSpeed = 0;
  float startDistance = 0;
  PathWrapMode wrapMode = PathWrapMode::kClamp;
  Vec3 offset;

 private:
  void Wrap(float length);

  float distance = 0;
  float direction = 1;  // PingPong's current way: +1 along the path, -1 back
  float facing_ = 1;    // the way it last travelled, which it keeps facing when it stops
  bool placed_ = false;
  PathLink link_;
};

}  // namespace platform
