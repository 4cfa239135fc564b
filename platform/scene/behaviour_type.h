#pragma once
// What the host knows of a behaviour type: how to make one, its declared fields and operations,
// and its checks. Built by a TypeBuilder from the type's Describe.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/io/json_fwd.h"
#include "platform/scene/copy_map.h"
#include "platform/scene/load_context.h"

namespace platform {

struct CodecOps;

struct FieldInfo {
  std::string name;
  std::string kind;
  bool sceneSet = true;   // false: the behaviour's own state, shown but never read from a file
  bool required = false;  // a reference the behaviour cannot run without: a file must set it
  // For an inspector.
  std::string label;
  std::string help;
  std::string group;
  bool hasRange = false;
  float min = 0, max = 0;

  // The codec of the field's C++ type, and where the field lies in a behaviour of the type.
  const CodecOps* codec = nullptr;
  std::function<void*(Behaviour&)> place;

  void read(Behaviour& b, const Json& j, const std::string& at, LoadContext& ctx) const;
  Json write(const Behaviour& b) const;
  void copy(Behaviour& d, const Behaviour& s, const CopyMap& m) const;
};

struct OperationInfo {
  std::string name;
  std::function<void(Behaviour&)> call;
};

struct BehaviourType {
  std::string name;
  std::function<std::unique_ptr<Behaviour>()> create;
  uint32_t moments = 0;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Checks that span fields, run once the whole file is read: false refuses the file with the
  // field (empty: the behaviour) and the reason.
  std::function<bool(const Behaviour&, std::string& field, std::string& reason)> validate;
  // Runs once its fields are set, when read from a file or copied, whether or not its object
  // is active: a behaviour first switched on during play makes its storage here, not then.
  std::function<void(Behaviour&)> prepare;

  const FieldInfo* FindField(std::string_view n) const {
    for (const auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
  const OperationInfo* FindOperation(std::string_view n) const {
    for (const auto& o : operations)
      if (o.name == n) return &o;
    return nullptr;
  }
};

}  // namespace platform
