#pragma once

// Sine, cosine and arc tangent of the game's own, for whatever the simulation computes: the C
// libraries of the native and the WebAssembly builds round sinf, cosf and atan2 differently in the
// last place, and a seeded angle through one of them then parts the two builds' states. These use
// only IEEE-exact operations (+, -, *, /, sqrt) in double, so every build gets the same bits;
// rounded to float they are almost always the correctly rounded result.

namespace platform {

// Radians. Exact agreement holds everywhere; full accuracy for |x| up to about 800,000.
float Sin(float x);
float Cos(float x);
double Atan2(double y, double x);
float Atan2(float y, float x);
// Clamped to [-1, 1] first, so rounding just past the ends gives 0 or pi rather than NaN.
float Acos(float x);

}  // namespace platform
