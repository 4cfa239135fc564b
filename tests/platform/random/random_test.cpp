#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/random/random.h"

namespace {

TEST(Random, TheSameSeedGivesTheSameDrawsAndAnotherSeedOthers) {
  platform::Random a(42), b(42), c(43);
  std::vector<float> da, db, dc;
  for (int i = 0; i < 64; ++i) {
    da.push_back(a.Value());
    db.push_back(b.Value());
    dc.push_back(c.Value());
  }
  EXPECT_EQ(da, db);
  EXPECT_NE(da, dc);
  a.Seed(42);
  EXPECT_EQ(a.Value(), da[0]);  // reseeding starts the sequence again
}

TEST(Random, DrawsStayInTheirRanges) {
  platform::Random r(7);
  for (int i = 0; i < 20000; ++i) {
    float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    float f = r.Range(-2.5f, 4.0f);
    ASSERT_GE(f, -2.5f);
    ASSERT_LE(f, 4.0f);
    int32_t n = r.Below(5);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 5);
    int32_t m = r.Range(-3, 3);
    ASSERT_GE(m, -3);
    ASSERT_LT(m, 3);
  }
  EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(r.Below(0), 0);
  EXPECT_EQ(r.Below(-4), 0);
  EXPECT_EQ(r.Range(5, 5), 5);
}

TEST(Random, WholeNumbersAreEvenlySpread) {
  // A chi-square test with 9 degrees of freedom: 27.9 is exceeded by chance one time in a thousand.
  platform::Random r(12345);
  std::array<int, 10> counts{};
  const int n = 100000;
  for (int i = 0; i < n; ++i)
    ++counts[r.Below(10)];
  double chi = 0;
  for (int c : counts)
    chi += (c - n / 10.0) * (c - n / 10.0) / (n / 10.0);
  EXPECT_LT(chi, 27.9);
  // And fractions cover both halves alike.
  int low = 0;
  for (int i = 0; i < n; ++i)
    low += r.Value() < 0.5f;
  EXPECT_NEAR(low, n / 2, 5 * 158);  // five standard deviations
}

}  // namespace
