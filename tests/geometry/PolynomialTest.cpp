/*
 * Checks polynomials stored as coefficients, lowest power first, through evaluation, shifting,
 * multiplication and integration. Expected values are worked out by hand or compared with the
 * original at shifted points. The last test fixes what integration does at the largest double,
 * where ordinary powers would overflow.
 */
#include "geometry/Polynomial.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

Polynomial<3> cubic() {
  Polynomial<3> p;
  p[0] = 1.0;
  p[1] = 2.0;
  p[2] = -3.0;
  p[3] = 0.5;
  return p;
}

TEST(Polynomial, EvaluatesByHorner) {
  const Polynomial<3> p = cubic();
  EXPECT_DOUBLE_EQ(p(0.0), 1.0);
  EXPECT_DOUBLE_EQ(p(2.0), 1.0 + 4.0 - 12.0 + 4.0);
  EXPECT_DOUBLE_EQ(p(-1.0), 1.0 - 2.0 - 3.0 - 0.5);
}

TEST(Polynomial, TranslatedIsTheShiftedPolynomial) {
  Polynomial<2> square;
  square[2] = 1.0;
  const Polynomial<2> shifted = square.translated(1.0);  // (x - 1)^2
  EXPECT_EQ(shifted[0], 1.0);
  EXPECT_EQ(shifted[1], -2.0);
  EXPECT_EQ(shifted[2], 1.0);

  const Polynomial<3> p = cubic();
  for (double t : {-0.75, 1.5, 3.0}) {
    const Polynomial<3> q = p.translated(t);
    // Translating by t moves the graph to the right, so the new polynomial at x equals the old one
    // at x - t.
    for (double x : {-2.0, 0.0, 0.3, 1.0, 4.0}) EXPECT_NEAR(q(x), p(x - t), 1e-12) << t << " " << x;
  }
}

TEST(Polynomial, ProductAndAntiderivative) {
  Polynomial<1> a;
  a[0] = 1.0;
  a[1] = 2.0;
  Polynomial<2> b;
  b[0] = -1.0;
  b[2] = 3.0;
  const Polynomial<3> ab = a * b;  // (1 + 2x)(-1 + 3x^2)
  EXPECT_EQ(ab[0], -1.0);
  EXPECT_EQ(ab[1], -2.0);
  EXPECT_EQ(ab[2], 3.0);
  EXPECT_EQ(ab[3], 6.0);

  // Coefficient k moves to k + 1 and is divided by k + 1, so 6x^3 becomes 1.5x^4. The constant of
  // integration is 0.
  const Polynomial<4> integral = ab.antiderivative();
  EXPECT_EQ(integral[0], 0.0);
  EXPECT_EQ(integral[1], -1.0);
  EXPECT_EQ(integral[2], -1.0);
  EXPECT_EQ(integral[3], 1.0);
  EXPECT_EQ(integral[4], 1.5);
}

TEST(Polynomial, DefiniteIntegral) {
  Polynomial<4> p;
  p[0] = 1.0;
  p[3] = 4.0;
  p[4] = 5.0;
  // x + x^4 + x^5 from -1 to 2.
  EXPECT_DOUBLE_EQ(p.definiteIntegral(-1.0, 2.0), 3.0 + (16.0 - 1.0) + (32.0 + 1.0));
  EXPECT_EQ(p.definiteIntegral(0.5, 0.5), 0.0);
  // The four terms sum to exactly 0, which works because each is exact in binary. A comparison by
  // relative precision leaves almost no room around zero.
  EXPECT_DOUBLE_EQ(cubic().definiteIntegral(0.0, 2.0), 2.0 + 4.0 - 8.0 + 2.0);
}

TEST(Polynomial, PowersStopAtTheLargestDouble) {
  constexpr double largest = std::numeric_limits<double>::max();
  Polynomial<2> square;
  square[2] = 1.0;
  // Every power of the largest double is that same value, so the integral
  // stays finite instead of overflowing.
  EXPECT_EQ(square.definiteIntegral(0.0, largest), largest / 3);
  // The lower limit keeps its sign when cubed, so subtracting its negative term gives a positive
  // result.
  EXPECT_EQ(square.definiteIntegral(-largest, 0.0), largest / 3);
  Polynomial<3> line;
  line[1] = 0.25;
  line[3] = -0.25;
  // Multiplying before dividing mirrors the expected rounding. Both powers equal the largest
  // double, so the terms do not cancel.
  EXPECT_EQ(line.definiteIntegral(0.0, largest), (largest * 0.25) / 2 + (largest * -0.25) / 4);
  // Powers that only reach the largest double by overflow are not held back.
  Polynomial<1> identity;
  identity[1] = 1.0;
  // 1e200 squared overflows to infinity, and halving leaves it there.
  EXPECT_EQ(identity.definiteIntegral(0.0, 1e200), std::numeric_limits<double>::infinity());
}

}  // namespace
