/*
 * Copies one prefab to a set of poses, and turns placed items back into bare pose markers. CopyAt
 * does the copying, for CreateObjects over positions and for Spawn over lastPos. Save carries the
 * poses from the first list to the second: it leaves a marker for each live item and then empties
 * positions.
 */
#include "game/editor/object_list.h"

#include "platform/core/scene.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/type_builder.h"

namespace game {

void ObjectList::Describe(platform::TypeBuilder<ObjectList>& t) {
  t.Field("positions", &ObjectList::positions)
      .Help("Placed items in the editor; in a level, the poses CreateObjects fills.");
  t.Field("lastPos", &ObjectList::lastPos).Help("The markers Save left, in placing order.");
  t.Field("prefab", &ObjectList::prefab).Help("The item this list places and replays.");
  t.Operation("CreateObjects", &ObjectList::CreateObjects);
  t.Operation("Save", &ObjectList::Save);
  t.Operation("Spawn", &ObjectList::Spawn);
}

void ObjectList::CopyAt(const std::vector<platform::ObjectRef>& poses) {
  if (!prefab) return;
  platform::Scene& scene = GetScene();
  for (const platform::ObjectRef& p : poses) {
    // A reference that no longer leads to an object is skipped, so one lost entry does not stop
    // the rest.
    const platform::SceneObject* at = p.Get();
    if (!at) continue;
    const platform::Node& n = at->GetNode();
    platform::SceneObject& copy =
        platform::Instantiate(*prefab.root, scene, n.Position(), n.Rotation());
    copy.GetNode().SetParent(&GetObject().GetNode(), true);
  }
}

void ObjectList::CreateObjects() {
  CopyAt(positions);
}

void ObjectList::Spawn() {
  CopyAt(lastPos);
}

void ObjectList::Save() {
  platform::Scene& scene = GetScene();
  for (const platform::ObjectRef& p : positions) {
    platform::SceneObject* item = p.Get();
    if (!item) continue;
    platform::SceneObject& marker = scene.CreateObject();
    // The pose is read here, before the item is destroyed below.
    marker.GetNode().SetPositionAndRotation(item->GetNode().Position(), item->GetNode().Rotation());
    marker.GetNode().SetParent(&GetObject().GetNode(), true);
    lastPos.emplace_back(&marker);
    scene.Destroy(*item);
  }
  positions.clear();
}

}  // namespace game
