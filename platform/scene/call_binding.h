#pragma once
// "Type.Operation" or "path/to/object:Type.Operation": a public operation without arguments,
// on the first behaviour of that type among the scene's active objects, or on the named object.
// Buttons and the input timeline's calls bind the same way.
#include <string>

namespace platform {

class Scene;
class TypeRegistry;

struct CallBinding {
  std::string objectPath;  // empty: the first behaviour of the type in the scene
  std::string typeName;
  std::string operation;
  std::string text;  // as written

  explicit operator bool() const { return !typeName.empty(); }
  // Checks the form and that the type has the operation.
  static bool Parse(const std::string& text, CallBinding& out, std::string& error,
                    const TypeRegistry& types);
  // Calls it in the scene, through the scene's types; false with the reason when there is no
  // such behaviour now.
  bool Invoke(Scene& scene, std::string& error) const;
};

}  // namespace platform
