#pragma once
// The C++ twin of the kernel CSMain of content/shaders/coverage.comp, for the CPU compute
// device: the same values into the same entries.
#include <string>

#include "platform/compute/compute_device.h"

namespace Wexo::Lawn {

inline constexpr const char* kCoverageShader = "shaders/coverage.comp";

bool CoverageKernel(const platform::KernelInvocation& call, std::string& error);
// Registers it under the shader's content path and "CSMain".
void RegisterCoverageKernel();

}  // namespace Wexo::Lawn
