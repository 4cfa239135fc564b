#include "platform/math/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

// Both builds must give the same bits; giving the correctly rounded float (from long double
// references) is what makes that hold without a table of one build's outputs.
TEST(Trig, SineAndCosineAreCorrectlyRoundedOverTheGamesAngles) {
  int wrongSin = 0, wrongCos = 0;
  float firstWrong = 0;
  // Steps that are not a fraction of pi, over the turns the game uses and well past them.
  for (float x = -2000.0f; x <= 2000.0f; x += 0.0137f) {
    const float s = static_cast<float>(std::sin(static_cast<long double>(x)));
    const float c = static_cast<float>(std::cos(static_cast<long double>(x)));
    if (Sin(x) != s && wrongSin++ == 0) firstWrong = x;
    if (Cos(x) != c && wrongCos++ == 0) firstWrong = x;
  }
  EXPECT_EQ(wrongSin, 0) << "first at " << firstWrong;
  EXPECT_EQ(wrongCos, 0) << "first at " << firstWrong;
  // Tiny angles, where the series must not lose the leading term.
  for (float x : {1e-30f, 1e-8f, 3e-4f, -5e-6f}) {
    EXPECT_EQ(Sin(x), static_cast<float>(std::sin(static_cast<long double>(x)))) << x;
    EXPECT_EQ(Cos(x), static_cast<float>(std::cos(static_cast<long double>(x)))) << x;
  }
}

TEST(Trig, SpecialValues) {
  EXPECT_EQ(Sin(0.0f), 0.0f);
  EXPECT_TRUE(std::signbit(Sin(-0.0f)));
  EXPECT_EQ(Cos(0.0f), 1.0f);
  EXPECT_TRUE(std::isnan(Sin(std::numeric_limits<float>::infinity())));
  EXPECT_TRUE(std::isnan(Cos(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_TRUE(std::isnan(Atan2(std::nan(""), 1.0)));
  EXPECT_EQ(Acos(1.0000001f), 0.0f);
  EXPECT_EQ(Acos(-1.5f), static_cast<float>(M_PI));
  EXPECT_EQ(Acos(0.0f), static_cast<float>(M_PI / 2));
}

// Each quadrant, the axes, signed zeros and infinities, as the C library defines them.
TEST(Trig, ArcTangentFollowsTheCLibraryInEveryQuadrant) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double y, x;
  } cases[] = {{1, 2},       {2, 1},          {1, -2},   {-2, 1},    {-1, -2},    {-2, -1},
               {0.0, 1},     {-0.0, 1},       {0.0, -1}, {-0.0, -1}, {1, 0.0},    {-1, 0.0},
               {0.0, 0.0},   {-0.0, -0.0},    {inf, 1},  {1, -inf},  {-1, inf},   {inf, inf},
               {-inf, -inf}, {1e-300, 1e300}, {3, 3},    {1e-9, -1}, {7.5, 1e-12}};
  for (const auto& c : cases) {
    const double want = std::atan2(c.y, c.x), got = Atan2(c.y, c.x);
    EXPECT_NEAR(got, want, 4e-16 * std::fabs(want)) << "atan2(" << c.y << ", " << c.x << ")";
    EXPECT_EQ(std::signbit(got), std::signbit(want)) << "atan2(" << c.y << ", " << c.x << ")";
  }
}

TEST(Trig, ArcTangentAsFloatIsCorrectlyRounded) {
  int wrong = 0;
  for (float y = -3.0f; y <= 3.0f; y += 0.0731f) {
    for (float x = -3.0f; x <= 3.0f; x += 0.0917f) {
      const float want =
          static_cast<float>(std::atan2(static_cast<long double>(y), static_cast<long double>(x)));
      if (Atan2(y, x) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Tangent, arc tangent, exponential and cube root over the ranges the game feeds them (fields of
// view, settling times, random radii) and well past them, against long double references.
TEST(Trig, TheOtherFunctionsAreCorrectlyRounded) {
  const struct {
    const char* name;
    float (*ours)(float);
    long double (*reference)(long double);
    float from, to, step;
  } cases[] = {
      {"tan", Tan, [](long double x) { return std::tan(x); }, -40.0f, 40.0f, 0.00731f},
      {"atan", Atan, [](long double x) { return std::atan(x); }, -50.0f, 50.0f, 0.00917f},
      {"exp", Exp, [](long double x) { return std::exp(x); }, -100.0f, 88.0f, 0.00613f},
      {"cbrt", Cbrt, [](long double x) { return std::cbrt(x); }, -3.0f, 1000.0f, 0.0371f},
  };
  for (const auto& c : cases) {
    int wrong = 0;
    float firstWrong = 0;
    for (float x = c.from; x <= c.to; x += c.step) {
      if (c.ours(x) != static_cast<float>(c.reference(x)) && wrong++ == 0) firstWrong = x;
    }
    EXPECT_EQ(wrong, 0) << c.name << ", first at " << firstWrong;
  }
  for (float x : {1e-30f, 3e-6f, 1e-20f, 7e-38f}) {
    EXPECT_EQ(Tan(x), static_cast<float>(std::tan(static_cast<long double>(x)))) << x;
    EXPECT_EQ(Atan(-x), static_cast<float>(std::atan(static_cast<long double>(-x)))) << x;
    EXPECT_EQ(Exp(x), static_cast<float>(std::exp(static_cast<long double>(x)))) << x;
    EXPECT_EQ(Cbrt(x), static_cast<float>(std::cbrt(static_cast<long double>(x)))) << x;
  }
}

TEST(Trig, TheOtherFunctionsAtTheirEnds) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_TRUE(std::signbit(Tan(-0.0f)));
  EXPECT_TRUE(std::isnan(Tan(inf)));
  EXPECT_EQ(Atan(inf), static_cast<float>(M_PI / 2));
  EXPECT_EQ(Atan(-inf), static_cast<float>(-M_PI / 2));
  EXPECT_EQ(Exp(89.5f), inf);
  EXPECT_EQ(Exp(88.0f), std::exp(88.0f));
  EXPECT_EQ(Exp(-inf), 0.0f);
  EXPECT_EQ(Exp(-110.0f), 0.0f);
  EXPECT_TRUE(std::isnan(Exp(std::nanf(""))));
  EXPECT_EQ(Cbrt(-27.0f), -3.0f);
  EXPECT_EQ(Cbrt(8e-36f * 1e-3f), static_cast<float>(std::cbrt(8e-39L)));  // a subnormal
  EXPECT_EQ(Cbrt(-inf), -inf);
  EXPECT_TRUE(std::signbit(Cbrt(-0.0f)));
}

}  // namespace
}  // namespace platform
