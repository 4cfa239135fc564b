/*
 * Draws the editor's marks in the world from the road editor's state, which it only reads. Each
 * frame either hides them all, when there is no running editor or no path, or first moves the
 * arrow and height label to the path's last point and then casts the pointer ray to light a tile
 * and stand the preview on it. The preview is one object kept between frames and rebuilt when the
 * selected item changes.
 */
#include "game/editor/editor_view.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"
#include "platform/math/trig.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_builder.h"

namespace game {

namespace {

constexpr platform::ColorRGBA kReachable{1, 0.95f, 0.3f, 0.75f};
constexpr platform::ColorRGBA kUnreachable{1, 0.2f, 0.15f, 0.75f};
// Over the tile, so the light shows on top of it.
constexpr float kHighlightLift = 0.06f;

// Visits the object before its children, so `f` must not remove the object it is given.
void ForEachObject(platform::SceneObject& o, void (*f)(platform::SceneObject&)) {
  f(o);
  for (platform::Node* c : o.GetNode().Children())
    ForEachObject(c->GetObject(), f);
}

// Seen through, and taking no rays or contacts: a click goes to the tile under it.
void MakeGhost(platform::SceneObject& o) {
  // With its colliders on, the preview would stand in the way of the next frame's hover ray and
  // hide the very tile it is shown for.
  std::vector<platform::Collider*> colliders;
  o.GetBehaviours(colliders);
  for (platform::Collider* c : colliders)
    c->SetEnabled(false);
  std::vector<platform::Renderer*> renderers;
  o.GetBehaviours(renderers);
  for (platform::Renderer* r : renderers)
    for (size_t slot = 0; slot < r->MaterialCount(); ++slot)
      if (platform::Material* m = r->OwnMaterial(slot)) {
        // Only the alpha is replaced, so the item keeps its own colours.
        platform::ColorRGBA c = m->MainColor();
        c.a = EditorView::kPreviewAlpha;
        m->SetMainColor(c);
        m->SetFloat("_Transparent", 1);
      }
}

}  // namespace

void EditorView::Describe(platform::TypeBuilder<EditorView>& t) {
  t.Field("editor", &EditorView::editor).Required();
  t.Field("endMarker", &EditorView::endMarker)
      .Required()
      .Help("The arrow at the end of the road, pointing along its own z.");
  t.Field("heightText", &EditorView::heightText)
      .Required()
      .Help("The end's height, put beside the arrow on screen.");
  t.Field("highlight", &EditorView::highlight)
      .Required()
      .Help("Lights the tile under the pointer; its first material is recoloured.");
}

// The tests run in this order because each needs the one before. The point count matters as
// ShowEnd takes point PointCount() - 1, which does not exist on an empty path.
void EditorView::OnFrame() {
  const SplineTest* e = editor.Get();
  if (!e || !e->Enabled() || !e->sc.Get() || e->sc->PointCount() == 0) {
    // Saved: the editor has stopped, and so have its marks.
    Hide();
    return;
  }
  ShowEnd(*e);
  ShowHover(*e);
}

// The preview is only switched off, not destroyed, so it can be used again. Forgetting the hovered
// tile makes HoveredTile answer null while nothing is shown.
void EditorView::Hide() {
  for (platform::SceneObject* o : {endMarker.Get(), highlight.Get(), preview_.Get()})
    if (o) o->SetActive(false);
  if (platform::TextLabel* t = heightText.Get()) t->GetObject().SetActive(false);
  hovered_ = nullptr;
}

void EditorView::ShowEnd(const SplineTest& e) {
  const platform::Vec3 end = e.sc->GetPoint(e.sc->PointCount() - 1).position;
  if (platform::SceneObject* m = endMarker.Get()) {
    m->SetActive(true);
    platform::Vec3 dir = e.LatestDirection();
    // LookRotation needs a real direction; a vector this short counts as none and the arrow points
    // forward.
    if (dir.Length() < 0.5f) dir = platform::Vec3::Forward();
    m->GetNode().SetPositionAndRotation(end + platform::Vec3{0, kMarkerLift, 0},
                                        platform::Quat::LookRotation(dir));
  }
  platform::TextLabel* label = heightText.Get();
  if (!label) return;
  char text[32];
  std::snprintf(text, sizeof text, "Height %.1f", static_cast<double>(end.y));
  // Compares the formatted text, not the height, so a move from 2.31 to 2.34 leaves the label
  // alone.
  if (shownHeight_ != text) {
    shownHeight_ = text;
    label->text = text;
  }
  // Beside the end on screen, wherever the camera is.
  const platform::Camera* cam = e.camera->GetBehaviour<platform::Camera>();
  const platform::Input& input = Service<platform::Input>();
  const platform::Node& n = e.camera->GetNode();
  // The end in the camera's own axes: x right, y up, z ahead.
  const platform::Vec3 p = n.Rotation().Inverse() * (end - n.Position());
  const float w = static_cast<float>(input.ScreenWidth()),
              h = static_cast<float>(input.ScreenHeight());
  // At or behind the camera the division by p.z would blow up or mirror the point onto the screen,
  // and a zero height would break w / h.
  if (!cam || p.z <= 0.1f || h <= 0) {
    label->GetObject().SetActive(false);
    return;
  }
  // Half the vertical field of view gives the half height seen at distance 1. With 90 degrees tanV
  // is 1, so on a 1600 by 800 screen p = (2, 1, 10) gives x = (2 / 20 + 1) * 800 = 880 and y = (1
  // - 0.1) * 400 = 360. y is turned over because it counts down from the top.
  const float tanV = platform::Tan(cam->fieldOfView * 0.5f * platform::kDeg2Rad);
  const float x = (p.x / (p.z * tanV * (w / h)) + 1) * 0.5f * w;
  const float y = (1 - p.y / (p.z * tanV)) * 0.5f * h;
  // The margins let the label slide fully out before it is switched off: at x = -200 its right
  // edge, x + 170, is at -30, and at y = -50 its lower edge, y + 42, is at -8.
  label->GetObject().SetActive(x > -200 && x < w + 200 && y > -50 && y < h + 50);
  if (auto* rect = label->GetObject().GetBehaviour<platform::UiRect>()) {
    rect->anchorMin = rect->anchorMax = {0, 0};
    // Below and right of the end, clear of the arrow, which points along the road.
    rect->offsetMin = {x + 10, y + 14};
    rect->offsetMax = {x + 170, y + 42};
  }
}

void EditorView::ShowHover(const SplineTest& e) {
  platform::SceneObject* tile = nullptr;
  platform::RaycastHit hit;
  if (e.IsBuildModeOn() && !e.IsPointerOverUIObject() && e.CastPointerRay(hit) && hit.collider) {
    platform::SceneObject& o = hit.collider->GetObject();
    if (o.CompareTag("Tile") && o.ActiveInScene()) tile = &o;
  }
  // hoveredReachable_ is not reset when there is no tile, so HoveredReachable means something only
  // while HoveredTile is not null.
  hovered_ = tile;
  platform::SceneObject* light = highlight.Get();
  if (!tile) {
    if (light) light->SetActive(false);
    if (platform::SceneObject* p = preview_.Get()) p->SetActive(false);
    return;
  }
  // TileReachable also gives a reason, which is not used here; only the colour and the preview
  // tell the answer.
  std::string why;
  hoveredReachable_ = e.TileReachable(*tile, why);
  const platform::Node& at = tile->GetNode();
  if (light) {
    light->SetActive(true);
    light->GetNode().SetPositionAndRotation(at.Position() + platform::Vec3{0, kHighlightLift, 0},
                                            at.Rotation());
    if (auto* r = light->GetBehaviour<platform::Renderer>())
      if (platform::Material* m = r->OwnMaterial(0))
        m->SetMainColor(hoveredReachable_ ? kReachable : kUnreachable);
  }
  // An item without a template leaves preview_ null, so this calls MakePreview again each frame,
  // which then returns before it copies anything.
  if (previewItem_ != e.SelectedItemIndex() || !preview_.Get()) MakePreview(e);
  if (platform::SceneObject* p = preview_.Get()) {
    // No preview where the click would be refused.
    p->SetActive(hoveredReachable_);
    platform::Vec3 pos = at.Position();
    if (e.SelectedItemIndex() == SplineTest::kFloatingItem)
      pos = pos + platform::Vec3{0, SplineTest::kFloatHeight, 0};
    p->GetNode().SetPositionAndRotation(pos, at.Rotation());
  }
}

// Removes the old preview first, so there is at most one. previewItem_ is set even when no copy
// can be made.
void EditorView::MakePreview(const SplineTest& e) {
  if (platform::SceneObject* old = preview_.Get()) GetScene().Destroy(*old);
  preview_ = nullptr;
  previewItem_ = e.SelectedItemIndex();
  // A negative index turns into a huge size_t, so the one range check below refuses it as well.
  const size_t k = static_cast<size_t>(previewItem_);
  if (k >= e.spawnItems.size() || !e.spawnItems[k]) return;
  platform::SceneObject& copy = platform::Instantiate(*e.spawnItems[k].root, GetScene());
  // Not named as a placed copy, so nothing takes it for one.
  copy.SetName("Preview");
  ForEachObject(copy, MakeGhost);
  preview_ = &copy;
}

}  // namespace game
