#pragma once

namespace host {

// Seconds within which a summed elapsed time counts as having reached its end: well above the
// rounding of float durations and of summed frame times (30 frames of 1/60 s sum to just under
// 0.5 s), far below a frame.
inline constexpr double kTimeTolerance = 1e-5;

}  // namespace host
