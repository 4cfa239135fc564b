#pragma once
// Game time: the clock a frame runs on, which the scene, the log and the trace read.
#include <cstdint>

namespace platform {

// Seconds within which a summed elapsed time counts as having reached its end: well above the
// rounding of float durations and of summed frame times (30 frames of 1/60 s sum to just under
// 0.5 s), far below a frame.
inline constexpr double kTimeTolerance = 1e-5;

struct FrameClock {
  double now = 0;       // seconds since the host started
  float frameTime = 0;  // the running frame's time step
  float fixedStep = 0.02f;
  uint64_t frame = 0;  // frames begun since the host started
};

}  // namespace platform
