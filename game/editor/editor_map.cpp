/*
 * Draws a flat map of the level being edited: road legs, both ends and placed items become
 * coloured rectangles inside a panel. Each frame the marks are collected afresh in world x and z
 * and compared with those shown, and a redraw follows only if they or the panel size differ. A
 * redraw first fits centre and scale to the marks, then places one pooled UI object per mark, so
 * the conversion to panel coordinates relies on that fit being done.
 */
#include "game/editor/editor_map.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/scene/type_builder.h"
#include "platform/ui/widgets.h"

namespace game {

namespace {

constexpr platform::ColorRGBA kRoadColor{0.85f, 0.76f, 0.55f, 1};
constexpr platform::ColorRGBA kLatestColor{1, 1, 1, 1};
constexpr platform::ColorRGBA kStartColor{0.2f, 0.9f, 0.95f, 1};
constexpr platform::ColorRGBA kEndColor{1, 0.82f, 0.25f, 1};
// Thinner than this a leg or an item would vanish on a long layout.
constexpr float kMinPixels = 2;

// Drops the height and takes the corners by min and max, so the direction of a leg does not
// matter. With half 2, a leg from (0, 0) to (0, 20) in x and z covers x -2 to 2 and z -2 to 22;
// equal points give a square.
MapMark Around(int32_t kind, platform::Vec3 a, platform::Vec3 b, float half, int32_t item = -1) {
  return {kind,
          item,
          std::min(a.x, b.x) - half,
          std::min(a.z, b.z) - half,
          std::max(a.x, b.x) + half,
          std::max(a.z, b.z) + half};
}

}  // namespace

void MapMark::DescribeRecord(platform::RecordBuilder<MapMark>& r) {
  r.Field("kind", &MapMark::kind);
  r.Field("item", &MapMark::item);
  r.Field("x0", &MapMark::x0);
  r.Field("z0", &MapMark::z0);
  r.Field("x1", &MapMark::x1);
  r.Field("z1", &MapMark::z1);
}

void EditorMap::Describe(platform::TypeBuilder<EditorMap>& t) {
  t.Field("editor", &EditorMap::editor).Required();
  t.Field("panel", &EditorMap::panel).Required().Help("The map's panel; the marks go inside it.");
  t.State("marks", &EditorMap::marks);
}

void EditorMap::Collect(std::vector<MapMark>& out) const {
  out.clear();
  const SplineTest* e = editor.Get();
  const platform::Path* path = e ? e->sc.Get() : nullptr;
  if (!path) return;
  const int32_t n = path->PointCount();
  if (n == 0) return;
  // Index of the point the latest road starts from: 10 points with 3 in the latest road give 6, so
  // legs 0 to 5 are older and 6 to 8 are the latest. It can be negative, hence the max below.
  const int32_t latestFrom = n - 1 - e->LatestRoadPoints();
  const float half = kRoadWidth * 0.5f;
  // Straight runs before the latest road as one mark each.
  for (int32_t i = 0; i < latestFrom; ++i) {
    const platform::Vec3 a = path->GetPoint(i).position, b = path->GetPoint(i + 1).position;
    MapMark m = Around(MapMark::kRoad, a, b, half);
    if (!out.empty() && i > 0) {
      MapMark& prev = out.back();
      const platform::Vec3 before = path->GetPoint(i - 1).position;
      // A leg joins the previous mark only if it goes on along the same axis in the same
      // direction. With z equal, x going 0, 20, 40 merges since 20 * 20 > 0, while 0, 20, 10 gives
      // a negative product and starts a new mark.
      const bool alongX = a.z == b.z && before.z == a.z && (b.x - a.x) * (a.x - before.x) > 0;
      const bool alongZ = a.x == b.x && before.x == a.x && (b.z - a.z) * (a.z - before.z) > 0;
      if (alongX || alongZ) {
        prev = {MapMark::kRoad,          -1,
                std::min(prev.x0, m.x0), std::min(prev.z0, m.z0),
                std::max(prev.x1, m.x1), std::max(prev.z1, m.z1)};
        continue;
      }
    }
    out.push_back(m);
  }
  for (int32_t i = std::max(latestFrom, 0); i + 1 < n; ++i)
    out.push_back(Around(MapMark::kLatestRoad, path->GetPoint(i).position,
                         path->GetPoint(i + 1).position, half));
  const platform::Vec3 start = path->GetPoint(0).position, end = path->GetPoint(n - 1).position;
  out.push_back(Around(MapMark::kStart, start, start, half * 0.8f));
  out.push_back(Around(MapMark::kEnd, end, end, SplineTest::kEndPlatformRadius));
  for (size_t k = 0; k < e->objectList.size(); ++k) {
    const ObjectList* list = e->objectList[k].Get();
    if (!list) continue;
    for (const platform::ObjectRef& r : list->positions) {
      const platform::SceneObject* o = r.Get();
      // An object already due for destruction is left out, so a removed item leaves the map
      // without waiting for its reference to clear.
      if (!o || o->PendingDestroy()) continue;
      const platform::Vec3 p = o->GetNode().Position();
      out.push_back(Around(MapMark::kItem, p, p, kItemSize * 0.5f, static_cast<int32_t>(k)));
    }
  }
}

platform::Rect EditorMap::PanelRect(const MapMark& m) const {
  const float cx = panelW_ * 0.5f, cz = panelH_ * 0.5f;
  // With a panel 200 wide, originX_ 10 and scale_ 2, a mark edge at x 20 lands at 100 + 10 * 2 =
  // 120.
  float x0 = cx + (m.x0 - originX_) * scale_, x1 = cx + (m.x1 - originX_) * scale_;
  // Forward is up on the map, as in the top-down view.
  float y0 = cz - (m.z1 - originZ_) * scale_, y1 = cz - (m.z0 - originZ_) * scale_;
  // Widening goes both ways from the middle, so a thin mark stays centred on its true place.
  if (x1 - x0 < kMinPixels) {
    const float mid = (x0 + x1) * 0.5f;
    x0 = mid - kMinPixels * 0.5f;
    x1 = mid + kMinPixels * 0.5f;
  }
  if (y1 - y0 < kMinPixels) {
    const float mid = (y0 + y1) * 0.5f;
    y0 = mid - kMinPixels * 0.5f;
    y1 = mid + kMinPixels * 0.5f;
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

void EditorMap::OnFrame() {
  platform::SceneObject* p = panel.Get();
  if (!p) return;
  const platform::Input& input = Service<platform::Input>();
  const platform::Rect r = platform::LayoutRect(*p, static_cast<float>(input.ScreenWidth()),
                                                static_cast<float>(input.ScreenHeight()));
  Collect(scratch_);
  // The panel size is part of the test because the scale depends on it, even when no mark has
  // moved.
  if (scratch_ == marks && r.width == panelW_ && r.height == panelH_) return;
  // Swapping keeps the storage of both vectors in use; the old marks left in the scratch one are
  // cleared by the next collection.
  marks.swap(scratch_);
  panelW_ = r.width;
  panelH_ = r.height;
  Draw();
}

void EditorMap::Draw() {
  float lo[2] = {0, 0}, hi[2] = {0, 0};
  for (size_t i = 0; i < marks.size(); ++i) {
    const MapMark& m = marks[i];
    // The first mark seeds the bounds; starting from zero would stretch a layout far from the
    // origin to include it.
    lo[0] = i ? std::min(lo[0], m.x0) : m.x0;
    lo[1] = i ? std::min(lo[1], m.z0) : m.z0;
    hi[0] = i ? std::max(hi[0], m.x1) : m.x1;
    hi[1] = i ? std::max(hi[1], m.z1) : m.z1;
  }
  originX_ = (lo[0] + hi[0]) * 0.5f;
  originZ_ = (lo[1] + hi[1]) * 0.5f;
  const float spanX = hi[0] - lo[0] + 2 * kBorder, spanZ = hi[1] - lo[1] + 2 * kBorder;
  // The smaller ratio makes both axes fit: a 200 by 100 panel with spans 50 and 100 gets min(4, 1)
  // = 1. The floor of 1 keeps the divisor above zero.
  scale_ = std::min(panelW_ / std::max(spanX, 1.0f), panelH_ / std::max(spanZ, 1.0f));

  platform::Scene& scene = GetScene();
  platform::SceneObject* parent = panel.Get();
  // The pool only grows, so pieces are reused by index between redraws.
  while (pieces_.size() < marks.size()) {
    platform::SceneObject& o = scene.CreateObject("Mark-" + std::to_string(pieces_.size()), parent);
    platform::UiRect& rect = scene.AddBehaviour<platform::UiRect>(o);
    // With both anchors at one corner, the offsets set below are plain panel coordinates.
    rect.anchorMin = rect.anchorMax = {0, 0};
    platform::Image& image = scene.AddBehaviour<platform::Image>(o);
    image.raycastTarget = false;
    pieces_.emplace_back(&o);
  }
  for (size_t i = 0; i < pieces_.size(); ++i) {
    platform::SceneObject* o = pieces_[i].Get();
    if (!o) continue;
    // Surplus pieces are hidden rather than destroyed, and shown again once there are enough
    // marks.
    if (i >= marks.size()) {
      o->SetActive(false);
      continue;
    }
    const MapMark& m = marks[i];
    const platform::Rect at = PanelRect(m);
    if (auto* rect = o->GetBehaviour<platform::UiRect>()) {
      rect->offsetMin = {at.x, at.y};
      rect->offsetMax = {at.x + at.width, at.y + at.height};
    }
    if (auto* image = o->GetBehaviour<platform::Image>()) {
      switch (m.kind) {
        case MapMark::kRoad:
          image->color = kRoadColor;
          break;
        case MapMark::kLatestRoad:
          image->color = kLatestColor;
          break;
        case MapMark::kStart:
          image->color = kStartColor;
          break;
        case MapMark::kEnd:
          image->color = kEndColor;
          break;
        default:
          // Items are coloured by their index in the editor's object list; the max keeps a
          // negative index from turning into a huge size_t.
          image->color = KindColor(static_cast<size_t>(std::max(m.item, 0)));
      }
    }
    o->SetActive(true);
  }
}

}  // namespace game
