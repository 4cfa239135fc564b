#pragma once
// The JSON value type by name only, for headers that pass it along: the full library is a large
// part of every file that includes it, so only the files that build or read values include
// platform/io/json_util.h.
#include <nlohmann/json_fwd.hpp>

namespace platform {

using Json = nlohmann::ordered_json;

}  // namespace platform
