#include "platform/math/trig.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

constexpr double kPiD = 3.14159265358979311600e+00;
constexpr double kHalfPiD = 1.57079632679489655800e+00;
// pi/2 in two parts: the first has 33 significant bits, so k * kHalfPiHi is exact for |k| < 2^20.
constexpr double kHalfPiHi = 1.57079632673412561417e+00;
constexpr double kHalfPiLo = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Taylor series on |r| <= pi/4, Horner form; the first term left out is below 1e-19.
double SinKernel(double r) {
  const double r2 = r * r;
  double s = 1.0 / 355687428096000.0;   // 1/17!
  s = -1.0 / 1307674368000.0 + r2 * s;  // 1/15!
  s = 1.0 / 6227020800.0 + r2 * s;      // 1/13!
  s = -1.0 / 39916800.0 + r2 * s;       // 1/11!
  s = 1.0 / 362880.0 + r2 * s;          // 1/9!
  s = -1.0 / 5040.0 + r2 * s;           // 1/7!
  s = 1.0 / 120.0 + r2 * s;             // 1/5!
  s = -1.0 / 6.0 + r2 * s;              // 1/3!
  return r + r * r2 * s;
}

double CosKernel(double r) {
  const double r2 = r * r;
  double c = -1.0 / 6402373705728000.0;  // 1/18!
  c = 1.0 / 20922789888000.0 + r2 * c;   // 1/16!
  c = -1.0 / 87178291200.0 + r2 * c;     // 1/14!
  c = 1.0 / 479001600.0 + r2 * c;        // 1/12!
  c = -1.0 / 3628800.0 + r2 * c;         // 1/10!
  c = 1.0 / 40320.0 + r2 * c;            // 1/8!
  c = -1.0 / 720.0 + r2 * c;             // 1/6!
  c = 1.0 / 24.0 + r2 * c;               // 1/4!
  c = -0.5 + r2 * c;                     // 1/2!
  return 1.0 + r2 * c;
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more far out); returns k mod 4.
int Reduce(double x, double& r) {
  const double k = std::floor(x * kTwoOverPi + 0.5);
  r = (x - k * kHalfPiHi) - k * kHalfPiLo;
  const double quarter = k - 4.0 * std::floor(k * 0.25);
  return static_cast<int>(quarter);
}

// atan(t) for 0 <= t <= 1: two halvings of the angle (tan(a/2) = t / (1 + sqrt(1 + t^2))) bring
// t under tan(pi/16), where the series' first term left out is below 1e-19.
double AtanUnit(double t) {
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double t2 = t * t;
  double s = 1.0 / 23.0;
  for (int n = 21; n >= 3; n -= 2)
    s = 1.0 / n - t2 * s;
  return 4.0 * (t - t * t2 * s);
}

constexpr double kLn2Hi = 6.93147180369123816490e-01;  // low bits zero: k * kLn2Hi is exact
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

}  // namespace

float Sin(float x) {
  if (!std::isfinite(x)) return std::nanf("");
  if (x == 0.0f) return x;  // keeps the sign of a zero
  double r = 0.0;
  switch (Reduce(x, r)) {
    case 0:
      return static_cast<float>(SinKernel(r));
    case 1:
      return static_cast<float>(CosKernel(r));
    case 2:
      return static_cast<float>(-SinKernel(r));
    default:
      return static_cast<float>(-CosKernel(r));
  }
}

float Cos(float x) {
  if (!std::isfinite(x)) return std::nanf("");
  double r = 0.0;
  switch (Reduce(x, r)) {
    case 0:
      return static_cast<float>(CosKernel(r));
    case 1:
      return static_cast<float>(-SinKernel(r));
    case 2:
      return static_cast<float>(-CosKernel(r));
    default:
      return static_cast<float>(SinKernel(r));
  }
}

float Tan(float x) {
  if (!std::isfinite(x)) return std::nanf("");
  if (x == 0.0f) return x;
  double r = 0.0;
  const int quarter = Reduce(x, r);
  const double s = SinKernel(r), c = CosKernel(r);
  return static_cast<float>(quarter % 2 == 0 ? s / c : -c / s);
}

float Atan(float x) {
  return Atan2(x, 1.0f);
}

double Atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return std::nan("");
  const double ay = std::fabs(y), ax = std::fabs(x);
  double a;  // the angle of (|x|, |y|), in [0, pi/2]
  if (ay == 0.0 && ax == 0.0) {
    a = 0.0;
  } else if (std::isinf(ay) && std::isinf(ax)) {
    a = kHalfPiD * 0.5;
  } else if (ay <= ax) {
    a = AtanUnit(ay / ax);
  } else {
    a = kHalfPiD - AtanUnit(ax / ay);
  }
  if (std::signbit(x)) a = kPiD - a;
  return std::signbit(y) ? -a : a;
}

float Atan2(float y, float x) {
  return static_cast<float>(Atan2(static_cast<double>(y), static_cast<double>(x)));
}

float Acos(float x) {
  const double c = x > 1.0f ? 1.0 : (x < -1.0f ? -1.0 : static_cast<double>(x));
  return static_cast<float>(Atan2(std::sqrt((1.0 - c) * (1.0 + c)), c));
}

float Exp(float x) {
  if (std::isnan(x)) return x;
  if (x > 89.0f) return std::numeric_limits<float>::infinity();
  if (x < -104.0f) return 0.0f;
  // x = k ln2 + r with |r| <= ln2 / 2; the Taylor series' first term left out is below 1e-18.
  const double k = std::floor(double(x) * kInvLn2 + 0.5);
  const double r = (double(x) - k * kLn2Hi) - k * kLn2Lo;
  double e = 1.0 / 6227020800.0;  // 1/13!
  for (int n = 12; n >= 1; --n)
    e = 1.0 + r * e / n;
  return static_cast<float>(std::ldexp(e, static_cast<int>(k)));
}

float Cbrt(float x) {
  if (!std::isfinite(x) || x == 0.0f) return x;
  int e = 0;
  double m = std::frexp(std::fabs(double(x)), &e);  // |x| = m * 2^e, m in [0.5, 1)
  // Make the exponent a multiple of three (rounding down), so m lands in [1/16, 1).
  const int rem = ((e % 3) + 3) % 3;
  m = std::ldexp(m, rem - 3);
  e += 3 - rem;
  double y = 0.5 + 0.5 * m;  // within a factor of two of the root on [1/16, 1)
  for (int i = 0; i < 8; ++i)
    y -= (y * y * y - m) / (3.0 * y * y);
  const double root = std::ldexp(y, e / 3);
  return static_cast<float>(std::signbit(x) ? -root : root);
}

}  // namespace platform
