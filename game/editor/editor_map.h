#pragma once
// The map in the corner: the whole layout from above, whatever the main camera looks at. Every
// road, the start, where the end platform will stand, the placed items by kind and the latest
// road in its own colour, drawn as interface rectangles inside the map's panel (the roads run
// along the world's axes, so a leg is one rectangle).
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/editor/road_builder.h"
#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/ui/widgets.h"

namespace game {

// One thing the map shows, in world units on the ground (x across, z forward).
struct MapMark {
  enum Kind : int32_t { kRoad = 0, kLatestRoad = 1, kStart = 2, kEnd = 3, kItem = 4 };
  int32_t kind = kRoad;
  int32_t item = -1;  // the item's list for kItem
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  friend bool operator==(const MapMark&, const MapMark&) = default;
  static void DescribeRecord(platform::RecordBuilder<MapMark>& r);
};

class EditorMap : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "EditorMap";
  static void Describe(platform::TypeBuilder<EditorMap>& t);

  static constexpr float kRoadWidth = 6;
  static constexpr float kItemSize = 2;
  // Around the layout, so the end platform and the items at the edge show whole.
  static constexpr float kBorder = 6;

  void OnFrame() override;

  // What the map shows now: roads (straight runs merged), the latest road's legs, start, end,
  // then the items list by list.
  const std::vector<MapMark>& Marks() const { return marks; }
  // The mark's rectangle in the panel, pixels from its top-left corner.
  platform::Rect PanelRect(const MapMark& m) const;

  platform::Ref<SplineTest> editor;
  platform::ObjectRef panel;

 private:
  void Collect(std::vector<MapMark>& out) const;
  void Draw();

  std::vector<MapMark> marks;
  std::vector<MapMark> scratch_;
  std::vector<platform::ObjectRef> pieces_;
  // The world rectangle the panel shows and its scale, pixels per unit.
  float originX_ = 0, originZ_ = 0, scale_ = 1;
  float panelW_ = 0, panelH_ = 0;
};

}  // namespace game
