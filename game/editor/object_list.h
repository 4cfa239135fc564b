#pragma once
// The items placed from one template in the editor, and the poses a level replays them at.
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/ref.h"
#include "platform/scene/describe.h"
#include "platform/scene/template.h"

namespace game {

class ObjectList : public platform::Behaviour {
 public:
  static constexpr std::string_view kTypeName = "ObjectList";
  static void Describe(platform::TypeBuilder<ObjectList>& t);

  // A copy of prefab at every node of positions, under this list's object.
  void CreateObjects();
  // The same over lastPos.
  void Spawn();
  // Turns every placed item into an empty marker with its pose (appended to lastPos) and
  // destroys the items; positions ends empty.
  void Save();

  std::vector<platform::ObjectRef> positions;
  std::vector<platform::ObjectRef> lastPos;
  platform::Template prefab;

 private:
  void CopyAt(const std::vector<platform::ObjectRef>& poses);
};

}  // namespace game
