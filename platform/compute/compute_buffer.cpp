/*
 * Refuses bad sizes and copies host data in. The constructor runs Check again but drops its
 * message, so a caller that wants the reason calls Check first; a refused size leaves count,
 * stride and data empty.
 */
#include "platform/compute/compute_buffer.h"

#include <algorithm>

namespace platform {

namespace {
constexpr int64_t kMaxFloats = int64_t{1} << 28;
}

bool ComputeBuffer::Check(int32_t count, int32_t stride, std::string& error) {
  // Widening count first keeps the product from overflowing: 2^30 elements of 16 bytes make 2^32
  // floats, which 32 bits would wrap to 0 and let through.
  if (count < 1 || stride < 4 || stride % 4 != 0 || int64_t{count} * (stride / 4) > kMaxFloats) {
    error =
        "a compute buffer needs at least 1 element, a stride that is a multiple of 4 bytes and "
        "at most 2^28 floats in all, found " +
        std::to_string(count) + " elements of " + std::to_string(stride) + " bytes";
    return false;
  }
  return true;
}

ComputeBuffer::ComputeBuffer(int32_t count, int32_t stride) {
  std::string error;
  if (!Check(count, stride, error)) return;
  count_ = count;
  stride_ = stride;
  data_.assign(static_cast<size_t>(count) * (stride / 4), 0.0f);
}

void ComputeBuffer::SetData(std::span<const float> values) {
  std::copy_n(values.begin(), std::min(values.size(), data_.size()), data_.begin());
  MarkChanged();
}

}  // namespace platform
