#include "platform/core/inline_function.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>

namespace {

// Counts how many of its copies are alive, to see every one destroyed exactly once.
struct Tracked {
  explicit Tracked(int* live) : live(live) { ++*live; }
  Tracked(const Tracked& o) noexcept : live(o.live) { ++*live; }
  Tracked(Tracked&& o) noexcept : live(o.live) { ++*live; }
  ~Tracked() { --*live; }
  int* live;
};

TEST(InlineFunction, CallsMovesAndDestroysItsCaptureOnce) {
  int live = 0;
  int calls = 0;
  {
    platform::InlineFunction<int(int)> f = [t = Tracked(&live), &calls](int x) {
      ++calls;
      return x * 2;
    };
    EXPECT_EQ(live, 1);
    EXPECT_EQ(f(21), 42);
    platform::InlineFunction<int(int)> g = std::move(f);
    EXPECT_FALSE(f);
    EXPECT_TRUE(g);
    EXPECT_EQ(live, 1);  // moved, not duplicated
    EXPECT_EQ(g(1), 2);
    platform::InlineFunction<int(int)> h = [t = Tracked(&live)](int x) { return x; };
    EXPECT_EQ(live, 2);
    g = std::move(h);  // the old capture ends, the moved one takes its place
    EXPECT_EQ(live, 1);
    EXPECT_EQ(g(5), 5);
    g = nullptr;
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(g);
    platform::InlineFunction<int(int)> k = [t = Tracked(&live)](int x) { return x; };
    EXPECT_EQ(live, 1);
  }
  EXPECT_EQ(live, 0);  // and the last one with its owner
  EXPECT_EQ(calls, 2);
}

TEST(InlineFunction, HoldsCapturesUpToItsCapacityInPlace) {
  std::array<float, 12> values{};  // 48 bytes: the tweens' capacity
  values[11] = 2.5f;
  platform::InlineFunction<float()> f = [values] { return values[11]; };
  EXPECT_EQ(f(), 2.5f);
  // A move-only capture works too.
  platform::InlineFunction<int()> g = [p = std::make_unique<int>(7)] { return *p; };
  platform::InlineFunction<int()> h = std::move(g);
  EXPECT_EQ(h(), 7);
}

}  // namespace
