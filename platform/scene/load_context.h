#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "platform/scene/template.h"

namespace platform {

class SceneObject;
class TypeRegistry;

// What a field reader needs from the file being read.
struct LoadContext {
  // The behaviour types the file may name (operation bindings are checked against them).
  const TypeRegistry* types = nullptr;
  // Resolve an object path once the whole file is read; set receives the object.
  std::function<void(const std::string& path, const std::string& location,
                     std::function<void(SceneObject&)> set)>
      deferObject;
  std::function<Template(const std::string& path, const std::string& location)> loadTemplate;
  using AssetLoad = std::function<std::shared_ptr<const void>(
      const std::string& file, const std::string& contentPath, std::string& error)>;
  std::function<std::shared_ptr<const void>(const std::string& path, const std::string& location,
                                            std::type_index kind, const AssetLoad& load)>
      loadAsset;
};

}  // namespace platform
