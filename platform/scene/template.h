#pragma once
#include <string>

namespace platform {

class SceneObject;

// A template: an object tree kept aside, copied into the scene on request.
struct Template {
  SceneObject* root = nullptr;
  std::string path;  // relative to content/
  explicit operator bool() const { return root != nullptr; }
};
// A template whose root carries a T.
template <class T>
struct TemplateOf : Template {};

}  // namespace platform
