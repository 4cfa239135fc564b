#pragma once
// Checks shared by the files that read JSON values: the codecs and the scene reader.
#include <string>

#include "platform/io/json_util.h"
#include "platform/math/color.h"
#include "platform/scene/load_error.h"

namespace platform {

inline void Expect(bool ok, const std::string& at, const char* what, const Json& j) {
  if (!ok) throw LoadError(at, std::string("expected ") + what + ", found " + JsonPreview(j));
}

void ReadFloats(float* out, int n, const Json& j, const std::string& at, const char* what);

// Colours as [r, g, b, a] fractions or "#rrggbb" / "#rrggbbaa".
ColorRGBA ReadColor(const Json& j, const std::string& at);

}  // namespace platform
