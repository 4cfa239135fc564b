#pragma once
// Small JSON helpers shared by the scene files, the state dump and the trace.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace platform {

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back as the same float, as a JSON number: 0.1f is written
// 0.1, not 0.10000000149011612.
double JsonFloat(float v);
Json JsonVec3(Vec3 v);
Json JsonQuat(Quat q);
Json JsonColor(ColorRGBA c);

// A JSON number as a 32-bit float; false when it is not a number or lies beyond the float range
// (a plain conversion of such a value is undefined).
bool JsonToFloat(const Json& j, float& out);

// Arrays and objects nested deeper than this are refused before parsing: no file of the game
// needs a tenth of it, and printing or walking a deeper value would recurse past the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses JSON text; false with the parser's message (bad syntax, a number too large even for a
// double, or nesting deeper than kMaxJsonDepth, with its line and column) instead of an
// exception.
bool ParseJson(const std::string& text, Json& out, std::string& error);

// Where `text` first nests deeper than `maxDepth`, as "line L, column C"; empty when it never
// does. Strings are skipped, so brackets inside them do not count.
std::string FindNestingBeyond(std::string_view text, int maxDepth);

// One JSON value as text for an error message, cut to about `limit` characters. It walks the
// value without recursion and stops at the limit, so a huge or deep value costs no more than a
// small one.
std::string JsonPreview(const Json& j, size_t limit = 40);

}  // namespace platform
