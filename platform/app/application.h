#pragma once
// The application as the game sees it: its target frame rate.
#include <cstdint>

namespace platform {

class Application {
 public:
  // -1: no target (run as fast as the backend lets it).
  int32_t TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int32_t fps) { targetFrameRate_ = fps; }

 private:
  int32_t targetFrameRate_ = -1;
};

}  // namespace platform
