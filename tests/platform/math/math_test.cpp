#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "platform/math/math.h"

namespace platform {

// Readable failure messages instead of byte dumps.
void PrintTo(const Vec3& v, std::ostream* os) {
  *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
void PrintTo(const Quat& q, std::ostream* os) {
  *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

namespace {

testing::AssertionResult VecNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
      std::fabs(actual.z - expected.z) <= tol)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got " << testing::PrintToString(actual) << ", expected "
                                     << testing::PrintToString(expected);
}

// Same rotation, ignoring the q / -q ambiguity.
testing::AssertionResult SameRotation(Quat actual, Quat expected, float tolDegrees = 1e-2f) {
  float angle = Angle(actual, expected);
  if (angle <= tolDegrees) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(actual) << " is " << angle
                                     << " degrees from " << testing::PrintToString(expected);
}

testing::AssertionResult IsUnit(Quat q) {
  if (std::fabs(Dot(q, q) - 1.0f) <= 1e-5f) return testing::AssertionSuccess();
  return testing::AssertionFailure() << testing::PrintToString(q) << " has |q|^2 = " << Dot(q, q);
}

testing::AssertionResult MatNear(const Mat4& a, const Mat4& b, float tol = 1e-4f) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (std::fabs(a(r, c) - b(r, c)) > tol)
        return testing::AssertionFailure()
               << "element (" << r << ", " << c << "): " << a(r, c) << " vs " << b(r, c);
    }
  }
  return testing::AssertionSuccess();
}

// --- Scalars ---

TEST(MathfTest, DeltaAngleIsShortestSignedTurn) {
  struct Case {
    float a, b, expected;
  };
  const Case cases[] = {
      {0, 90, 90},    {90, 0, -90},  {350, 10, 20}, {10, 350, -20}, {0, 180, 180},  {180, 0, 180},
      {0, -180, 180}, {720, 30, 30}, {-30, 330, 0}, {0, 181, -179}, {45, -45, -90},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
  }
}

TEST(MathfTest, RepeatWrapsIntoHalfOpenRange) {
  EXPECT_NEAR(Repeat(370, 360), 10, 1e-4f);
  EXPECT_NEAR(Repeat(-10, 360), 350, 1e-4f);
  EXPECT_EQ(Repeat(360, 360), 0);
  // Would round up to the length itself; must stay inside [0, length).
  float tiny = Repeat(-1e-6f, 360);
  EXPECT_GE(tiny, 0.0f);
  EXPECT_LT(tiny, 360.0f);
}

TEST(MathfTest, ClampLerpAndApproximately) {
  EXPECT_EQ(Clamp(int32_t{7}, 0, 5), 5);
  EXPECT_EQ(Clamp(int32_t{-7}, 0, 5), 0);
  EXPECT_EQ(Clamp01(1.5f), 1.0f);
  EXPECT_EQ(Lerp(2.0f, 4.0f, 2.0f), 4.0f);
  EXPECT_EQ(Lerp(2.0f, 4.0f, 0.5f), 3.0f);
  EXPECT_EQ(LerpUnclamped(2.0f, 4.0f, 2.0f), 6.0f);
  EXPECT_EQ(InverseLerp(2.0f, 4.0f, 3.0f), 0.5f);
  EXPECT_EQ(InverseLerp(2.0f, 2.0f, 3.0f), 0.0f);

  EXPECT_TRUE(Approximately(0.1f + 0.2f, 0.3f));
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));  // relative at large magnitudes
  EXPECT_TRUE(Approximately(0.0f, 1e-7f));        // absolute near zero
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_FALSE(Approximately(0.0f, 1e-3f));
}

TEST(MathfTest, MoveTowardsStepsThenArrivesExactly) {
  EXPECT_EQ(MoveTowards(0.0f, 1.0f, 0.25f), 0.25f);
  EXPECT_EQ(MoveTowards(0.0f, -1.0f, 0.25f), -0.25f);
  EXPECT_EQ(MoveTowards(0.9f, 1.0f, 0.25f), 1.0f);
  EXPECT_EQ(MoveTowards(0.3f, 0.3f, 0.0f), 0.3f);
}

// --- Vectors ---

TEST(Vec3Test, CrossFollowsLeftHandedAxes) {
  // With x right, y up, z forward, each pair of axes crosses into the third.
  EXPECT_EQ(Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
  EXPECT_EQ(Cross(Vec3::Forward(), Vec3::Right()), Vec3::Up());
  EXPECT_EQ(Cross(Vec3::Right(), Vec3::Up()), Vec3::Forward());
  EXPECT_EQ(Cross(Vec3::Forward(), Vec3::Up()), Vec3::Left());
  EXPECT_EQ((Vec3{1, 2, 3} + Vec3{4, 5, 6}) * 2.0f - -Vec3::One(), (Vec3{11, 15, 19}));
}

TEST(Vec3Test, NormalizedAndLerp) {
  EXPECT_NEAR((Vec3{3, 4, 12}).Normalized().Length(), 1.0f, 1e-6f);
  EXPECT_EQ((Vec3{3, 4, 0}).Normalized(), (Vec3{0.6f, 0.8f, 0}));
  EXPECT_EQ((Vec3{1e-6f, 0, 0}).Normalized(), Vec3::Zero());

  Vec3 a{1, 2, 3}, b{3, 6, -1};
  EXPECT_EQ(Lerp(a, b, -1.0f), a);
  EXPECT_EQ(Lerp(a, b, 5.0f), b);
  EXPECT_EQ(Lerp(a, b, 0.5f), (Vec3{2, 4, 1}));
  EXPECT_EQ(LerpUnclamped(a, b, 2.0f), (Vec3{5, 10, -5}));
  EXPECT_EQ(Scale(a, b), (Vec3{3, 12, -3}));
}

TEST(Vec3Test, MoveTowardsNeverOvershootsAndArrivesExactly) {
  struct Case {
    Vec3 from, to;
    float step;
  };
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, 3},                       // arrives on a partial step
      {{1, 2, 3}, {-4, 7, 0.5f}, 0.7f},                 // diagonal, awkward values
      {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, 0.05f},  // many small steps
      {{5, 5, 5}, {5, 5, 5}, 1},                        // already there
      {{0, 0, 0}, {1, 1, 1}, 100},                      // one big step
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.from) + " -> " + testing::PrintToString(c.to));
    const float total = Distance(c.from, c.to);
    Vec3 p = c.from;
    int steps = 0;
    while (p != c.to && steps < 1000) {
      Vec3 next = MoveTowards(p, c.to, c.step);
      EXPECT_LE(Distance(p, next), c.step * (1 + 1e-5f));
      // Stays on the segment: the distance covered plus the distance left is the whole way.
      EXPECT_NEAR(Distance(c.from, next) + Distance(next, c.to), total, 1e-4f);
      EXPECT_LT(Distance(next, c.to), Distance(p, c.to));
      p = next;
      ++steps;
    }
    EXPECT_EQ(p, c.to);  // exact, not merely close
    EXPECT_EQ(steps, total == 0 ? 0 : static_cast<int>(std::ceil(total / c.step - 1e-4f)));
  }
}

// --- Rotations ---

TEST(QuatTest, EulerTurnsNamedDirectionsTheLeftHandedWay) {
  struct Case {
    Vec3 euler, in, expected;
  };
  const Case cases[] = {
      {{0, 90, 0}, Vec3::Forward(), Vec3::Right()},  // yaw right
      {{0, 90, 0}, Vec3::Right(), Vec3::Backward()},
      {{0, -90, 0}, Vec3::Forward(), Vec3::Left()},
      {{0, 180, 0}, Vec3::Forward(), Vec3::Backward()},
      {{90, 0, 0}, Vec3::Forward(), Vec3::Down()},  // pitch down
      {{90, 0, 0}, Vec3::Up(), Vec3::Forward()},
      {{-90, 0, 0}, Vec3::Forward(), Vec3::Up()},
      {{0, 0, 90}, Vec3::Right(), Vec3::Up()},  // roll
      {{0, 0, 90}, Vec3::Up(), Vec3::Left()},
      {{0, 0, 90}, Vec3::Forward(), Vec3::Forward()},
      // Order: roll, then pitch, then yaw. The wrong order sends these elsewhere.
      {{90, 90, 0}, Vec3::Forward(), Vec3::Down()},   // yaw first would give Right
      {{0, 90, 90}, Vec3::Right(), Vec3::Up()},       // yaw first would give Backward
      {{90, 0, 90}, Vec3::Right(), Vec3::Forward()},  // pitch first would give Up
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(Quat::Euler(c.euler) * c.in, c.expected))
        << "Euler" << testing::PrintToString(c.euler) << " * " << testing::PrintToString(c.in);
  }
  EXPECT_TRUE(SameRotation(Quat::Euler(30, 40, 50), Quat::AngleAxis(40, Vec3::Up()) *
                                                        Quat::AngleAxis(30, Vec3::Right()) *
                                                        Quat::AngleAxis(50, Vec3::Forward())));
}

TEST(QuatTest, CompositionAppliesRightOperandFirst) {
  Quat yaw = Quat::AngleAxis(90, Vec3::Up());
  Quat pitch = Quat::AngleAxis(90, Vec3::Right());
  EXPECT_TRUE(VecNear((yaw * pitch) * Vec3::Forward(), Vec3::Down()));
  EXPECT_TRUE(VecNear((pitch * yaw) * Vec3::Forward(), Vec3::Right()));

  Quat a = Quat::Euler(12, -70, 33), b = Quat::AngleAxis(140, Vec3{1, -2, 0.5f});
  Vec3 v{0.3f, -1.2f, 2.0f};
  EXPECT_TRUE(VecNear((a * b) * v, a * (b * v), 1e-4f));
  EXPECT_TRUE(SameRotation(a * a.Inverse(), Quat::Identity()));
  EXPECT_TRUE(VecNear(a.Inverse() * (a * v), v, 1e-4f));
  // A degenerate axis is no turn at all rather than NaN.
  EXPECT_EQ(Quat::AngleAxis(45, Vec3::Zero()), Quat::Identity());
}

TEST(QuatTest, EulerAnglesRoundTripIntoZeroTo360) {
  struct Case {
    Vec3 in, expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -90, 0}, {350, 270, 0}},
      {{45, 370, -30}, {45, 10, 330}},
      {{0, 0, 180}, {0, 0, 180}},
      {{0, 0, -180}, {0, 0, 180}},
      {{89, 0, 0}, {89, 0, 0}},
      // Pitch past straight down is facing backwards, upside down.
      {{120, 0, 0}, {60, 180, 180}},
      // Straight down or up: roll and yaw share an axis, so roll is folded into yaw.
      {{90, 30, 0}, {90, 30, 0}},
      {{-90, 30, 0}, {270, 30, 0}},
      {{90, 30, 20}, {90, 10, 0}},    // looking down, a roll turns the view against yaw
      {{-90, 30, 20}, {270, 50, 0}},  // looking up, it turns with yaw
      {{270, 0, 0}, {270, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("Euler" + testing::PrintToString(c.in));
    Vec3 out = Quat::Euler(c.in).EulerAngles();
    for (float angle : {out.x, out.y, out.z}) {
      EXPECT_GE(angle, 0.0f);
      EXPECT_LT(angle, 360.0f);
    }
    // Compared as angles so 359.9999 and 0 both pass; the range check above is exact.
    EXPECT_NEAR(DeltaAngle(out.x, c.expected.x), 0, 1e-2f) << testing::PrintToString(out);
    EXPECT_NEAR(DeltaAngle(out.y, c.expected.y), 0, 1e-2f) << testing::PrintToString(out);
    EXPECT_NEAR(DeltaAngle(out.z, c.expected.z), 0, 1e-2f) << testing::PrintToString(out);
    EXPECT_TRUE(SameRotation(Quat::Euler(out), Quat::Euler(c.in)));
  }
}

TEST(QuatTest, EulerAnglesReproducesTheRotationEverywhere) {
  // A sweep including the approach to the poles, where precision is hardest.
  const float pitches[] = {-90, -89.99f, -89.9f, -60, -1, 0, 0.5f, 45, 89.9f, 89.99f, 89.9999f, 90};
  for (float x : pitches) {
    for (float y = -180; y <= 180; y += 45) {
      for (float z = -170; z <= 190; z += 60) {
        Quat q = Quat::Euler(x, y, z);
        Vec3 e = q.EulerAngles();
        ASSERT_TRUE(e.x >= 0 && e.x < 360 && e.y >= 0 && e.y < 360 && e.z >= 0 && e.z < 360)
            << testing::PrintToString(e);
        EXPECT_TRUE(SameRotation(Quat::Euler(e), q, 1e-3f)) << x << ", " << y << ", " << z;
      }
    }
  }
}

TEST(QuatTest, LookRotationFacesForwardWithUpAsCloseAsPossible) {
  struct Case {
    Vec3 forward, up;
  };
  const Case cases[] = {
      {Vec3::Forward(), Vec3::Up()},  {Vec3::Right(), Vec3::Up()},
      {Vec3::Backward(), Vec3::Up()}, {{2, 2, 0}, Vec3::Up()},  // not unit, partly along up
      {{0, -1, 3}, Vec3::Up()},                                 // looking down a slope
      {Vec3::Forward(), {1, 1, 0}},                             // tilted up: the view rolls
      {{1, 0, 1}, {0, 5, 0}},                                   // up need not be unit
      {{-3, 1, -2}, Vec3::Right()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.forward) + " up " + testing::PrintToString(c.up));
    Quat q = Quat::LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsUnit(q));
    Vec3 f = c.forward.Normalized();
    EXPECT_TRUE(VecNear(q * Vec3::Forward(), f));
    // The closest up perpendicular to forward is up with its forward part removed.
    Vec3 bestUp = (c.up - f * Dot(c.up, f)).Normalized();
    EXPECT_TRUE(VecNear(q * Vec3::Up(), bestUp));
    EXPECT_TRUE(VecNear(q * Vec3::Right(), Cross(bestUp, f)));
  }
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3::Right()), Quat::Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(Quat::LookRotation(Vec3{0, -1, 1}), Quat::Euler(45, 0, 0)));
}

TEST(QuatTest, LookRotationDegenerateInputs) {
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
  EXPECT_EQ(Quat::LookRotation(Vec3::Zero(), Vec3::Right()), Quat::Identity());

  // Forward along up (either way, any length) or a zero up: no up can be honoured, but the
  // result must still be a real rotation that faces forward.
  struct Case {
    Vec3 forward, up;
  };
  const Case cases[] = {
      {Vec3::Up(), Vec3::Up()},
      {{0, 5, 0}, Vec3::Up()},
      {Vec3::Down(), Vec3::Up()},
      {Vec3::Forward(), Vec3::Forward()},
      {Vec3::Backward(), Vec3::Forward()},
      {{1, 2, 3}, {2, 4, 6}},
      {{1, 2, 3}, Vec3::Zero()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.forward) + " up " + testing::PrintToString(c.up));
    Quat q = Quat::LookRotation(c.forward, c.up);
    EXPECT_TRUE(IsUnit(q));
    EXPECT_TRUE(VecNear(q * Vec3::Forward(), c.forward.Normalized()));
  }
}

TEST(QuatTest, SlerpEndpointsHalfwayAndShortestPath) {
  const Quat a = Quat::Euler(10, 20, 30);
  const Quat b = Quat::Euler(-40, 100, 5);
  EXPECT_TRUE(SameRotation(Slerp(a, b, 0), a, 1e-3f));
  EXPECT_TRUE(SameRotation(Slerp(a, b, 1), b, 1e-3f));
  EXPECT_TRUE(SameRotation(Slerp(a, b, -2), a, 1e-3f));  // clamped
  EXPECT_TRUE(SameRotation(Slerp(a, b, 3), b, 1e-3f));
  // Halfway is equally far from both ends, and half the whole turn.
  Quat mid = Slerp(a, b, 0.5f);
  EXPECT_TRUE(IsUnit(mid));
  EXPECT_NEAR(Angle(a, mid), Angle(a, b) / 2, 1e-2f);
  EXPECT_NEAR(Angle(mid, b), Angle(a, b) / 2, 1e-2f);

  const Quat id = Quat::Identity();
  auto yaw = [](float deg) { return Quat::AngleAxis(deg, Vec3::Up()); };
  EXPECT_TRUE(SameRotation(Slerp(id, yaw(90), 0.5f), yaw(45)));
  EXPECT_TRUE(SameRotation(Slerp(id, yaw(90), 0.25f), yaw(22.5f)));
  // 200 degrees one way is 160 the other; the short way passes -80 at halfway.
  EXPECT_TRUE(SameRotation(Slerp(id, yaw(200), 0.5f), yaw(-80)));
  Quat negB{-b.x, -b.y, -b.z, -b.w};
  EXPECT_TRUE(SameRotation(Slerp(a, negB, 0.5f), mid));
  // Nearly equal rotations take the blended path and must still land in between.
  EXPECT_TRUE(SameRotation(Slerp(id, yaw(0.02f), 0.5f), yaw(0.01f), 1e-3f));
  EXPECT_TRUE(SameRotation(SlerpUnclamped(id, yaw(40), 2), yaw(80)));
  EXPECT_TRUE(SameRotation(SlerpUnclamped(id, yaw(40), -1), yaw(-40)));
}

TEST(QuatTest, AngleAndRotateTowards) {
  EXPECT_NEAR(Angle(Quat::Identity(), Quat::AngleAxis(90, Vec3{1, 1, 0})), 90, 1e-3f);
  EXPECT_NEAR(Angle(Quat::Euler(0, 350, 0), Quat::Euler(0, 10, 0)), 20, 1e-3f);
  Quat q = Quat::Euler(10, 20, 30);
  EXPECT_NEAR(Angle(q, Quat{-q.x, -q.y, -q.z, -q.w}), 0, 1e-3f);

  const Quat from = Quat::Euler(0, 0, 0), to = Quat::Euler(0, 100, 0);
  Quat cur = from;
  for (int i = 1; i <= 3; ++i) {
    cur = RotateTowards(cur, to, 30);
    EXPECT_NEAR(Angle(from, cur), 30.0f * i, 1e-2f);
    EXPECT_NEAR(Angle(cur, to), 100 - 30.0f * i, 1e-2f);
  }
  cur = RotateTowards(cur, to, 30);  // only 10 left
  EXPECT_EQ(cur, to);
}

// --- Colour ---

TEST(ColorTest, BlendClampsAndMixesEachChannel) {
  // Binary fractions so every blend below is exact in float.
  const ColorRGBA polluted{0.5f, 0.25f, 0, 1};
  const ColorRGBA healthy{1, 0.75f, 1, 0.5f};
  struct Case {
    float f;
    ColorRGBA expected;
  };
  const Case cases[] = {
      {-1, polluted},
      {0, polluted},
      {0.25f, {0.625f, 0.375f, 0.25f, 0.875f}},
      {0.5f, {0.75f, 0.5f, 0.5f, 0.75f}},
      {1, healthy},
      {7, healthy},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lerp(polluted, healthy, c.f), c.expected) << "f = " << c.f;
  }
  EXPECT_NE(ColorRGBA::Black(), ColorRGBA::Clear());  // differ only in alpha
}

// --- Matrices ---

TEST(Mat4Test, ColumnMajorLayout) {
  Mat4 t = Mat4::Translation({7, 8, 9});
  EXPECT_EQ(t.m[12], 7);
  EXPECT_EQ(t.m[13], 8);
  EXPECT_EQ(t.m[14], 9);
  EXPECT_EQ(t(0, 3), 7);
  EXPECT_EQ(t(3, 0), 0);
  EXPECT_TRUE(MatNear(t.Transpose().Transpose(), t, 0));
  EXPECT_EQ(t.Transpose()(3, 1), 8);
}

TEST(Mat4Test, TrsMatchesScaleThenRotateThenTranslate) {
  const Vec3 t{1, -2, 3};
  const Quat r = Quat::Euler(30, -45, 60);
  const Vec3 s{2, 0.5f, -3};
  const Mat4 trs = Mat4::TRS(t, r, s);
  EXPECT_TRUE(MatNear(trs, Mat4::Translation(t) * Mat4::Rotation(r) * Mat4::Scaling(s)));
  for (Vec3 p : {Vec3::Zero(), Vec3{1, 2, 3}, Vec3{-0.5f, 4, 0.25f}}) {
    Vec3 expected = t + r * Scale(s, p);
    EXPECT_TRUE(VecNear(trs.MultiplyPoint3x4(p), expected, 1e-4f));
    EXPECT_TRUE(VecNear(trs.MultiplyPoint(p), expected, 1e-4f));
    // Directions scale and rotate but never move.
    EXPECT_TRUE(VecNear(trs.MultiplyVector(p), r * Scale(s, p), 1e-4f));
  }
  // Matrix and quaternion composition agree.
  const Quat r2 = Quat::AngleAxis(70, Vec3{0, 1, 1});
  EXPECT_TRUE(MatNear(Mat4::Rotation(r * r2), Mat4::Rotation(r) * Mat4::Rotation(r2)));
  EXPECT_TRUE(MatNear(Mat4::Rotation(r).Transpose(), Mat4::Rotation(r.Inverse())));
}

TEST(Mat4Test, PointVersusVectorAndPerspectiveDivide) {
  const Mat4 move = Mat4::Translation({1, 2, 3});
  EXPECT_EQ(move.MultiplyPoint3x4({1, 1, 1}), (Vec3{2, 3, 4}));
  EXPECT_EQ(move.MultiplyVector({1, 1, 1}), (Vec3{1, 1, 1}));

  // w takes z, so points are divided by their depth.
  Mat4 project;
  project(3, 2) = 1;
  project(3, 3) = 0;
  EXPECT_TRUE(VecNear(project.MultiplyPoint({2, 4, 2}), {1, 2, 1}));
  EXPECT_TRUE(VecNear(project.MultiplyPoint({3, -6, 3}), {1, -2, 1}));
  EXPECT_EQ(project.MultiplyPoint3x4({2, 4, 2}), (Vec3{2, 4, 2}));
}

TEST(Mat4Test, InverseUndoesAndSingularGivesZero) {
  Mat4 general;  // projective row and shear, nothing special about it
  const float values[16] = {2, 0.5f, -1, 0.1f, 1, 3, 0.2f, 0, -0.5f, 1, 4, 0.3f, 5, -2, 1, 1};
  for (int i = 0; i < 16; ++i)
    general.m[i] = values[i];
  const Mat4 mats[] = {
      Mat4::Identity(),
      Mat4::TRS({10, -20, 5}, Quat::Euler(15, 200, -35), {0.5f, 2, 3}),
      Mat4::TRS({0, 0, 2}, Quat::Euler(-80, 0, 10), {1e-2f, 1e-2f, 1e-2f}),  // tiny but fine
      general,
  };
  for (const Mat4& m : mats) {
    EXPECT_TRUE(MatNear(m.Inverse() * m, Mat4::Identity()));
    EXPECT_TRUE(MatNear(m * m.Inverse(), Mat4::Identity()));
  }
  // The second column is three times the first, but only up to float rounding of the literals.
  Mat4 nearlySingular;
  const float dependent[16] = {0.1f, 0.7f, 0.3f, 0, 0.3f, 2.1f, 0.9f, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i)
    nearlySingular.m[i] = dependent[i];
  const Mat4 singular[] = {Mat4::Scaling({1, 0, 1}), nearlySingular, Mat4::Zero()};
  for (const Mat4& m : singular)
    EXPECT_TRUE(MatNear(m.Inverse(), Mat4::Zero(), 0));
}

}  // namespace
}  // namespace platform
