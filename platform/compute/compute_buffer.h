#pragma once
// A buffer kernels write and the game reads back: Count() elements of Stride() bytes, held as
// floats on the CPU side (a stride is a whole number of floats). A GPU backend mirrors it; after
// a kernel wrote the device's copy, reading it back goes through the device (ComputeDevice).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/compute/render_texture.h"

namespace platform {

class ComputeBuffer {
 public:
  // Counts or strides below 1, strides that are not a multiple of 4 bytes and more than 2^28
  // floats are refused.
  static bool Check(int32_t count, int32_t stride, std::string& error);
  // All 0. Check first: a bad size makes an empty buffer.
  ComputeBuffer(int32_t count, int32_t stride);
  ~ComputeBuffer() { mirror_.Release(); }
  ComputeBuffer(const ComputeBuffer&) = delete;
  ComputeBuffer& operator=(const ComputeBuffer&) = delete;

  int32_t Count() const { return count_; }
  int32_t Stride() const { return stride_; }
  size_t FloatCount() const { return data_.size(); }

  // The host's copy. After a GPU kernel wrote the buffer this is stale until the device reads
  // it back (ComputeDevice::GetData).
  std::span<float> Data() { return data_; }
  std::span<const float> Data() const { return data_; }
  // Copies values in (as many as fit) and marks the host copy as the newer one.
  void SetData(std::span<const float> values);
  void MarkChanged() {
    ++version_;
    mirror_.deviceNewer = false;
  }
  uint64_t Version() const { return version_; }

  GpuMirror& Mirror() const { return mirror_; }

 private:
  int32_t count_ = 0, stride_ = 0;
  std::vector<float> data_;
  uint64_t version_ = 1;
  mutable GpuMirror mirror_;
};

}  // namespace platform
