#pragma once
// Places its object, and optionally sizes it, from the bounding box of a path, and follows the
// path as it changes: scenery that must surround whatever road a level lays (ground, water,
// mountains) without positions worked out by hand. It does no work per frame.
#include <string>
#include <string_view>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/math/vec3.h"
#include "platform/path/path.h"
#include "platform/scene/describe.h"

namespace platform {

class PathBounds : public Behaviour, public PathListener {
 public:
  static constexpr std::string_view kTypeName = "PathBounds";
  static void Describe(TypeBuilder<PathBounds>& t);
  static bool Validate(const PathBounds& b, std::string& field, std::string& reason);

  void OnEnable() override;
  void OnDisable() override;
  void OnFirstActive() override;
  void OnPathChanged(Path& changed) override;

  // The box around the path's curve (sampled along every segment), before the margin; false
  // for a path without points.
  static bool BoxOf(const Path& p, Vec3& min, Vec3& max);
  void Place();

  Ref<Path> path;
  Vec3 margin;
  Vec3 anchor{0.5f, 0, 0.5f};
  Vec3 offset;
  Vec3 sizeScale;

 private:
  bool placed_ = false;
  PathLink link_;
};

}  // namespace platform
