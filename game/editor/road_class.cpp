/*
 * Registers a road's length, direction and rise by name, so records holding roads can include
 * them.
 */
#include "game/editor/road_class.h"

#include "platform/scene/record_builder.h"

namespace game {

void RoadClass::DescribeRecord(platform::RecordBuilder<RoadClass>& r) {
  r.Field("length", &RoadClass::length);
  r.Field("direction", &RoadClass::direction);
  r.Field("upDownValue", &RoadClass::upDownValue);
}

}  // namespace game
