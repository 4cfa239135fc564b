#pragma once
// One seedable source of random numbers behind the game's three draws. Our own generator and
// conversions (not <random>'s distributions, whose results differ between standard libraries),
// so a seed gives the same draws everywhere.
#include <cstdint>

namespace platform {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);

  // A uniform fraction in [0, 1].
  float Value();
  // A uniform float in the closed range [min, max].
  float Range(float min, float max);
  // A uniform whole number in [0, bound); 0 when bound <= 0.
  int32_t Below(int32_t bound);
  // A uniform whole number in [min, maxExclusive); min when the range is empty.
  int32_t Range(int32_t min, int32_t maxExclusive);

  uint64_t Draws() const { return draws_; }

 private:
  uint32_t Next();
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
  uint64_t draws_ = 0;
};

}  // namespace platform
