#include "platform/math/trig.h"

#include <cmath>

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

}  // namespace platform
