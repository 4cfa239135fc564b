/*
 * Lists a path point's members for its record under their own names; both handles are included
 * whatever the point's type, with no handle rule applied.
 */
#include "platform/path/path_point.h"

#include "platform/scene/record_builder.h"

namespace platform {

void PathPoint::DescribeRecord(RecordBuilder<PathPoint>& r) {
  r.Field("type", &PathPoint::type);
  r.Field("position", &PathPoint::position);
  r.Field("tangent", &PathPoint::tangent);
  r.Field("tangent2", &PathPoint::tangent2);
  r.Field("normal", &PathPoint::normal);
  r.Field("size", &PathPoint::size);
  r.Field("color", &PathPoint::color);
}

}  // namespace platform
