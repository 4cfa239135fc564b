#include "platform/scene/field_codec.h"

namespace platform {

void ReadFloats(float* out, int n, const Json& j, const std::string& at, const char* what) {
  bool ok = j.is_array() && j.size() == static_cast<size_t>(n);
  for (int i = 0; ok && i < n; ++i)
    ok = JsonToFloat(j[i], out[i]);
  if (!ok)
    throw LoadError(at, std::string("expected ") + what + " of numbers, found " + JsonPreview(j));
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ColorRGBA ReadColor(const Json& j, const std::string& at) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); ++i)
      ok = HexDigit(s[i]) >= 0;
    if (!ok)
      throw LoadError(at,
                      "expected a colour \"#rrggbb\" or \"#rrggbbaa\", found " + JsonPreview(j));
    auto byte = [&](size_t i) { return (HexDigit(s[i]) * 16 + HexDigit(s[i + 1])) / 255.0f; };
    return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
  }
  float f[4] = {0, 0, 0, 1};
  bool ok = j.is_array() && (j.size() == 3 || j.size() == 4);
  for (size_t i = 0; ok && i < j.size(); ++i)
    ok = JsonToFloat(j[i], f[i]) && f[i] >= 0 && f[i] <= 1;
  if (!ok)
    throw LoadError(at,
                    "expected a colour [r, g, b, a] of fractions 0..1, found " + JsonPreview(j));
  return {f[0], f[1], f[2], f[3]};
}

}  // namespace platform
