/*
 * Turns a failed service look-up into an exception naming the type.
 */
#include "platform/core/services.h"

#include <stdexcept>
#include <string>

namespace platform {

void MissingService(const char* typeName) {
  throw std::logic_error(std::string("host service not provided: ") + typeName);
}

}  // namespace platform
