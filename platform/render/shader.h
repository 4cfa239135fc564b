#pragma once
// Shader property names as small integer ids, and the values every shader reads alike (global
// floats and keywords). An id is handed out the first time a name is asked for and stays the
// same for the process, so a behaviour looks a name up once and writes by id every frame.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The id of a property name; the same name always gives the same id.
int32_t PropertyToId(std::string_view name);
// The name an id was made from ("" for an id never handed out).
const std::string& PropertyName(int32_t id);

// Global shader values: floats every material can read, and keywords switched on or off for
// every shader. They belong to the renderer, not to a scene, so they outlive scene switches.
class ShaderGlobals {
 public:
  ShaderGlobals() {
    floats_.reserve(32);
    keywords_.reserve(16);
  }
  void SetFloat(int32_t id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToId(name), value); }
  // 0 for a float never set.
  float GetFloat(int32_t id) const;
  float GetFloat(std::string_view name) const { return GetFloat(PropertyToId(name)); }
  bool HasFloat(int32_t id) const;
  // The floats in the order they were first set.
  size_t FloatCount() const { return floats_.size(); }
  int32_t FloatIdAt(size_t i) const { return floats_[i].id; }

  void EnableKeyword(int32_t id);
  void EnableKeyword(std::string_view keyword) { EnableKeyword(PropertyToId(keyword)); }
  void DisableKeyword(int32_t id);
  void DisableKeyword(std::string_view keyword) { DisableKeyword(PropertyToId(keyword)); }
  bool IsKeywordEnabled(std::string_view keyword) const;
  bool IsKeywordEnabled(int32_t id) const;

  // What a shader's uniform of that name reads when no material sets it: the global float if
  // one is set, else 1 for an enabled keyword of that name, else 0.
  float UniformValue(int32_t id) const;

  void Clear() {
    floats_.clear();
    keywords_.clear();
  }

 private:
  struct FloatEntry {
    int32_t id;
    float value;
  };
  std::vector<FloatEntry> floats_;
  std::vector<int32_t> keywords_;  // ids of the enabled keywords
};

}  // namespace platform
