#pragma once

// Sine, cosine, tangent, their arcs, the exponential and the cube root of the game's own, for
// whatever the simulation computes: the C libraries of the native and the WebAssembly builds round
// sinf, cosf, tanf, atan2 and expf differently in the last place, and a value through one of them
// then parts the two builds' states. These use
// only IEEE-exact operations (+, -, *, /, sqrt) in double, so every build gets the same bits;
// rounded to float they are almost always the correctly rounded result.

namespace platform {

// Radians. Exact agreement holds everywhere; full accuracy for |x| up to about 800,000.
float Sin(float x);
float Cos(float x);
// Infinite near odd multiples of pi/2 only as far as float allows: tan(pi/2 as a float) is large.
float Tan(float x);
float Atan(float x);
double Atan2(double y, double x);
float Atan2(float y, float x);
// Clamped to [-1, 1] first, so rounding just past the ends gives 0 or pi rather than NaN.
float Acos(float x);
// Overflows to +inf past about 88.7 and underflows to 0 below about -103, as expf does.
float Exp(float x);
float Cbrt(float x);

}  // namespace platform
