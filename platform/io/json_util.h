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

// One JSON value as text for an error message, shortened.
std::string JsonPreview(const Json& j);

}  // namespace host
