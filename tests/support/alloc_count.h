#pragma once
// Counts heap allocations made through the global operator new, but only while a CountingScope
// is open: the test and benchmark libraries allocate freely outside the measured region.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace testsupport {

struct AllocCounts {
  uint64_t allocations = 0;
  uint64_t bytes = 0;
};

AllocCounts CurrentAllocCounts();
// Counts an allocation made by another allocator (a library's own hook), inside a scope as well.
void NoteAllocation(std::size_t size);
void ResetAllocCounts();

// Records a backtrace for each of the first `limit` allocations counted from now on.
void TraceAllocations(int limit);
// Writes the recorded backtraces (raw frames, symbolised where the executable exports names).
void PrintAllocationTraces(std::FILE* out);

class CountingScope {
 public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;
};

}  // namespace testsupport
