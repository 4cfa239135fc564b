#pragma once

#include "platform/math/color.h"
#include "platform/math/mat4.h"
#include "platform/math/mathf.h"
#include "platform/math/quat.h"
#include "platform/math/vec3.h"
