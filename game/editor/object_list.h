#pragma once
// The items placed from one template in the editor, and the poses a level replays them at.
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/scene/template.h"

namespace game {

class ObjectList : public host::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ObjectList";
  static void Describe(host::TypeBuilder<ObjectList>& t);

  // A copy of prefab at every node of positions, under this list's object.
  void CreateObjects();
  // The same over lastPos.
  void Spawn();
  // Turns every placed item into an empty marker with its pose (appended to lastPos) and
  // destroys the items; positions ends empty.
  void Save();

  std::vector<host::ObjectRef> positions;
  std::vector<host::ObjectRef> lastPos;
  host::Template prefab;

 private:
  void CopyAt(const std::vector<host::ObjectRef>& poses);
};

}  // namespace game
