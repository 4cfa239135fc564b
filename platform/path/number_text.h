#pragma once
// Numbers as a scene file's author wrote them ("0.8", "-1"), for load errors.
#include <sstream>
#include <string>

namespace platform {

inline std::string NumberText(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace platform
