#pragma once
// Small JSON helpers shared by the scene files, the state dump and the trace.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/math/color.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"

namespace host {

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

// Parses JSON text; false with the parser's message (bad syntax, or a number too large even for
// a double) instead of an exception.
bool ParseJson(const std::string& text, Json& out, std::string& error);

// One JSON value as text for an error message, shortened.
std::string JsonPreview(const Json& j);

}  // namespace host
