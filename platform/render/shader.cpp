/*
 * Maps names to ids through one process-wide list in which a name's index is its id, so entries
 * must not be removed or reordered. ShaderGlobals keeps its floats and enabled keywords in short
 * lists searched by those ids.
 */
#include "platform/render/shader.h"

#include <algorithm>

namespace platform {

namespace {

std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

int32_t PropertyToId(std::string_view name) {
  auto& names = Names();
  // Few names exist and they are looked up once per behaviour type, not per frame.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int32_t>(i);
  // An unknown name is added even when the caller only asks, as IsKeywordEnabled does with a
  // string.
  names.emplace_back(name);
  return static_cast<int32_t>(names.size() - 1);
}

// The reference points into the growing list, so it must not be kept across a PropertyToId call
// that adds a name.
const std::string& PropertyName(int32_t id) {
  static const std::string none;
  const auto& names = Names();
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : none;
}

void ShaderGlobals::SetFloat(int32_t id, float value) {
  for (FloatEntry& e : floats_)
    if (e.id == id) {
      e.value = value;
      return;
    }
  floats_.push_back({id, value});
}

float ShaderGlobals::GetFloat(int32_t id) const {
  for (const FloatEntry& e : floats_)
    if (e.id == id) return e.value;
  return 0;
}

bool ShaderGlobals::HasFloat(int32_t id) const {
  return std::any_of(floats_.begin(), floats_.end(),
                     [id](const FloatEntry& e) { return e.id == id; });
}

void ShaderGlobals::EnableKeyword(int32_t id) {
  if (std::find(keywords_.begin(), keywords_.end(), id) == keywords_.end()) keywords_.push_back(id);
}

void ShaderGlobals::DisableKeyword(int32_t id) {
  keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), id), keywords_.end());
}

bool ShaderGlobals::IsKeywordEnabled(std::string_view keyword) const {
  return IsKeywordEnabled(PropertyToId(keyword));
}

bool ShaderGlobals::IsKeywordEnabled(int32_t id) const {
  return std::find(keywords_.begin(), keywords_.end(), id) != keywords_.end();
}

// A float that was set wins even at 0: with the keyword of the same id enabled, the result is
// still 0, not 1.
float ShaderGlobals::UniformValue(int32_t id) const {
  for (const FloatEntry& e : floats_)
    if (e.id == id) return e.value;
  return IsKeywordEnabled(id) ? 1.0f : 0.0f;
}

}  // namespace platform
