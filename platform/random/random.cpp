#include "platform/random/random.h"

namespace platform {

// PCG32 (XSH RR): small, fast and fully specified.
void Random::Seed(uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  Next();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  Next();
  draws_ = 0;
}

uint32_t Random::Next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  ++draws_;
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float Random::Value() {
  // 24 bits over 2^24 - 1 so that both ends of [0, 1] can come out.
  return static_cast<float>(Next() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) {
  float v = min + (max - min) * Value();
  // Rounding must not step outside the closed range.
  if (min <= max) return v < min ? min : (v > max ? max : v);
  return v;
}

int32_t Random::Below(int32_t bound) {
  if (bound <= 0) return 0;
  // Rejection keeps every value equally likely.
  uint32_t b = static_cast<uint32_t>(bound);
  uint32_t threshold = (0u - b) % b;
  uint32_t r;
  do {
    r = Next();
  } while (r < threshold);
  return static_cast<int32_t>(r % b);
}

int32_t Random::Range(int32_t min, int32_t maxExclusive) {
  if (maxExclusive <= min) return min;
  int64_t span = int64_t(maxExclusive) - int64_t(min);
  if (span > INT32_MAX) return static_cast<int32_t>(min + int64_t(Next() % uint64_t(span)));
  return min + Below(static_cast<int32_t>(span));
}

}  // namespace platform
