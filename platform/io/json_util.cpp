#include "platform/io/json_util.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace platform {

double JsonFloat(float v) {
  char buf[32];
#ifdef __EMSCRIPTEN__
  // This emscripten's libc++ has no float to_chars. The fewest digits that read back as v, each
  // length correctly rounded (ties to even), are what to_chars gives: the JSON library's own
  // shortest form breaks exact ties the other way (184.14063 for 184.140625, not 184.14062).
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof(buf), "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
#else
  auto r = std::to_chars(buf, buf + sizeof(buf), v);
  *r.ptr = '\0';
#endif
  return std::strtod(buf, nullptr);
}

Json JsonVec3(Vec3 v) {
  return Json::array({JsonFloat(v.x), JsonFloat(v.y), JsonFloat(v.z)});
}

Json JsonQuat(Quat q) {
  return Json::array({JsonFloat(q.x), JsonFloat(q.y), JsonFloat(q.z), JsonFloat(q.w)});
}

Json JsonColor(ColorRGBA c) {
  return Json::array({JsonFloat(c.r), JsonFloat(c.g), JsonFloat(c.b), JsonFloat(c.a)});
}

bool JsonToFloat(const Json& j, float& out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(d);
  return true;
}

std::string FindNestingBeyond(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inString = false;
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      line++;
      lineStart = i + 1;
    }
    if (inString) {
      if (c == '\\') {
        ++i;  // an escape; "\n" inside a string never holds a raw newline
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth)
        return "line " + std::to_string(line) + ", column " + std::to_string(i - lineStart + 1);
    } else if (c == ']' || c == '}') {
      depth--;  // unbalanced text is the parser's to report
    }
  }
  return {};
}

bool ParseJson(const std::string& text, Json& out, std::string& error) {
  const std::string deep = FindNestingBeyond(text, kMaxJsonDepth);
  if (!deep.empty()) {
    error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels at " + deep;
    return false;
  }
  try {
    out = Json::parse(text);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
}

namespace {

// Short scalars whole; a long string is cut before it is escaped, so its cost is bounded too.
void AppendScalar(const Json& j, std::string& out, size_t limit) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s.size() > limit) {
      out += Json(s.substr(0, limit)).dump(-1, ' ', false, Json::error_handler_t::replace);
      return;
    }
  }
  out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string JsonPreview(const Json& j, size_t limit) {
  std::string out;
  struct Open {
    const Json* value;
    Json::const_iterator next;
  };
  std::vector<Open> stack;
  const Json* current = &j;
  // One value at a time: a container is opened and pushed, a scalar is written; then the
  // innermost open container gives the next value or is closed.
  while (out.size() <= limit) {
    if (current) {
      if (current->is_array() || current->is_object()) {
        out += current->is_array() ? '[' : '{';
        stack.push_back({current, current->cbegin()});
      } else {
        AppendScalar(*current, out, limit);
      }
      current = nullptr;
    }
    if (stack.empty()) break;
    Open& top = stack.back();
    if (top.next == top.value->cend()) {
      out += top.value->is_array() ? ']' : '}';
      stack.pop_back();
      continue;
    }
    if (top.next != top.value->cbegin()) out += ',';
    if (top.value->is_object()) {
      out += Json(top.next.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ':';
    }
    current = &*top.next;
    ++top.next;
  }
  if (out.size() > limit) out = out.substr(0, limit > 3 ? limit - 3 : 0) + "...";
  return out;
}

}  // namespace platform
