/*
 * Replaces the global operator new and delete so that tests can count heap allocations. Each form
 * of new goes through Allocate or AllocateAligned, which report the size to Note before taking
 * memory from malloc or posix_memalign. Note adds to the totals only while a CountingScope has the
 * shared flag set, and stores a backtrace while slots remain. A test that wants traces calls
 * TraceAllocations before opening the scope and PrintAllocationTraces after it.
 */
#include "support/alloc_count.h"

#ifdef __EMSCRIPTEN__
// No unwinder in wasm: the counts hold, the backtraces that explain a failure are left empty.
namespace {
// A depth of 0 means a trace still takes a slot and prints its size, with no frames below it.
int backtrace(void**, int) {
  return 0;
}
void backtrace_symbols_fd(void* const*, int, int) {}
}  // namespace
#else
#include <execinfo.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {

namespace {

// Constant-initialised, so an operator new that runs during another file's static initialisation
// already finds valid values here.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};
std::atomic<uint64_t> allocatedBytes{0};

constexpr int kMaxTraces = 32;
constexpr int kTraceDepth = 32;
// Static arrays, so that storing a trace needs no allocation of its own.
void* traceFrames[kMaxTraces][kTraceDepth];
int traceDepths[kMaxTraces];
uint64_t traceSizes[kMaxTraces];
std::atomic<int> traceLimit{0};
std::atomic<int> traceCount{0};
// Set while this thread is inside backtrace: an allocation made there is counted but not traced,
// which would otherwise recurse.
thread_local bool inTrace = false;

void Note(std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (inTrace) return;
  int slot = traceCount.load(std::memory_order_relaxed);
  if (slot >= traceLimit.load(std::memory_order_relaxed)) return;
  // The slot is taken before backtrace runs.
  traceCount.store(slot + 1, std::memory_order_relaxed);
  inTrace = true;
  traceDepths[slot] = backtrace(traceFrames[slot], kTraceDepth);
  traceSizes[slot] = size;
  inTrace = false;
}

void* Allocate(std::size_t size) {
  Note(size);
  // malloc(0) may return null, which the loop below would take for exhaustion. Note has already
  // been given the requested 0 bytes.
  if (size == 0) size = 1;
  for (;;) {
    if (void* p = std::malloc(size)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler is expected to free some memory, throw or end the program; if it returns, the
    // allocation is tried again.
    handler();
  }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  Note(size);
  // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, a request
  // for 4 is raised to 8.
  const std::size_t a = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    if (posix_memalign(&p, a, size) == 0) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

AllocCounts CurrentAllocCounts() {
  return {allocations.load(std::memory_order_relaxed),
          allocatedBytes.load(std::memory_order_relaxed)};
}

void NoteAllocation(std::size_t size) {
  Note(size);
}

// Clears the totals only; recorded traces and the counting flag stay as they are.
void ResetAllocCounts() {
  allocations.store(0, std::memory_order_relaxed);
  allocatedBytes.store(0, std::memory_order_relaxed);
}

void TraceAllocations(int limit) {
  // The first backtrace loads the unwinder; doing it here keeps that out of the measurement.
  void* warm[4];
  backtrace(warm, 4);
  traceCount.store(0, std::memory_order_relaxed);
  // A limit of 100 becomes 32, the number of slots, and a negative one becomes 0, which turns
  // tracing off.
  traceLimit.store(std::clamp(limit, 0, kMaxTraces), std::memory_order_relaxed);
}

void PrintAllocationTraces(std::FILE* out) {
  const int n = traceCount.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    std::fprintf(out, "allocation %d (%llu bytes):\n", i + 1,
                 static_cast<unsigned long long>(traceSizes[i]));
    // backtrace_symbols_fd writes straight to the descriptor, so the buffered heading must go out
    // first to stay above its frames.
    std::fflush(out);
    backtrace_symbols_fd(traceFrames[i], traceDepths[i], fileno(out));
  }
}

// The flag is not a depth count: when a nested scope ends, counting stops for the outer one too.
CountingScope::CountingScope() {
  counting.store(true, std::memory_order_relaxed);
}
CountingScope::~CountingScope() {
  counting.store(false, std::memory_order_relaxed);
}

}  // namespace testsupport

// The replaced global allocation functions: every form forwards to malloc and free.

void* operator new(std::size_t size) {
  return testsupport::Allocate(size);
}
void* operator new[](std::size_t size) {
  return testsupport::Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return testsupport::AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return testsupport::AllocateAligned(size, a);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return testsupport::Allocate(size);
  } catch (...) {
    // Turns bad_alloc, or whatever a new handler throws, into the null that the nothrow form
    // promises; the attempt has still been counted.
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return testsupport::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return testsupport::AllocateAligned(size, a);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  try {
    return testsupport::AllocateAligned(size, a);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
// Blocks from posix_memalign are released with free as well, so the aligned and sized forms can
// ignore their extra arguments.
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
