#include "platform/io/json_util.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// A float is written with the fewest digits that read back as it, and an exact tie between two
// such strings goes to the even digit: every build must write the same text into the trace.
TEST(JsonFloat, FewestDigitsThatReadBackTiesToEven) {
  const struct {
    float value;
    double written;
  } cases[] = {
      {0.1f, 0.1},
      {1.0f / 3.0f, 0.33333334},
      {184.140625f, 184.14062},  // halfway between 184.14062 and 184.14063
      {3.0517578125e-05f, 3.0517578e-05},
      {-2.5f, -2.5},
      {16777216.0f, 16777216.0},
      {1e-40f, 1e-40},  // subnormal
      {3.4028235e38f, 3.4028235e38},
      {0.0f, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JsonFloat(c.value), c.written) << c.value;
}

}  // namespace
}  // namespace platform
