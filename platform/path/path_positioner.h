#pragma once
// Puts its object at a fraction of a path's length (or a distance before its end), facing along
// it, and keeps it there as the path changes. It does no work per frame.
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/path/path.h"
#include "platform/scene/describe.h"

namespace platform {

class PathPositioner : public Behaviour, public PathListener {
 public:
  static constexpr std::string_view kTypeName = "PathPositioner";
  static void Describe(TypeBuilder<PathPositioner>& t);

  void OnEnable() override;
  void OnDisable() override;
  void OnFirstActive() override;
  void OnPathChanged(Path& changed) override;

  void SetPath(Path* p);
  Path* GetPath() const { return path.Get(); }
  float Percent() const { return percent; }
  // Held within 0..1; the object moves there at once.
  void SetPercent(float p);
  // 0 or more (0 goes back to percent); the object moves there at once.
  void SetDistanceFromEnd(float units);
  void Place();

  Ref<Path> path;
  float percent = 0;
  float distanceFromEnd = 0;

 private:
  bool placed_ = false;
  PathLink link_;
};

}  // namespace platform
