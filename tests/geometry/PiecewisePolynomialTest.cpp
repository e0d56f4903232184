/*
 * Checks functions stored as a sorted list of pieces, each a polynomial that is added in once x
 * has passed its start. A value is therefore a running sum, and later pieces hold corrections, not
 * the local formula. Most cases begin with a B-spline of half-width 0.5, apply one operation and
 * compare either the exact pieces or sampled values. Exact comparison is used where the numbers
 * are small binary fractions, and a tolerance where rounding enters.
 */
#include "geometry/PiecewisePolynomial.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// Expects the pieces to be exactly the given (start, coefficients...) rows.
template <int Degree>
void expectPieces(const PiecewisePolynomial<Degree>& f, std::vector<std::vector<double>> rows) {
  // The sizes are asserted first because the loops index both sides. A failed assertion leaves
  // only this helper, and the calling test goes on.
  ASSERT_EQ(f.count(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A row holds the start followed by Degree + 1 coefficients, lowest power first.
    ASSERT_EQ(rows[i].size(), static_cast<std::size_t>(Degree + 2));
    EXPECT_EQ(f[i].start, rows[i][0]) << "piece " << i;
    for (int k = 0; k <= Degree; ++k) EXPECT_EQ(f[i].polynomial[k], rows[i][k + 1]) << "piece " << i << " c" << k;
  }
}

TEST(PiecewisePolynomial, BoxFunctionExcludesItsStarts) {
  const PiecewisePolynomial<0> box = PiecewisePolynomial<0>::boxFunction(0.5);
  // The second piece cancels the first: the sum is 1 after -0.5 and 1 - 1 = 0 after 0.5. A piece
  // counts only when its start is strictly below x, so the box is 0 at -0.5 and still 1 at 0.5.
  expectPieces(box, {{-0.5, 1.0}, {0.5, -1.0}});
  EXPECT_EQ(box(-0.5), 0.0);
  EXPECT_EQ(box(0.0), 1.0);
  EXPECT_EQ(box(0.5), 1.0);
  EXPECT_EQ(box(0.51), 0.0);
}

TEST(PiecewisePolynomial, LinearBSplineIsTheHat) {
  const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
  // Summed from the left, the pieces give 1 + x, then 1 - x, then 0. At 0.5 the first two add up
  // to 1.5 - 1 = 0.5.
  expectPieces(hat, {{-1.0, 1.0, 1.0}, {0.0, 0.0, -2.0}, {1.0, -1.0, 1.0}});
  EXPECT_EQ(hat(0.0), 1.0);
  EXPECT_EQ(hat(0.5), 0.5);
  EXPECT_EQ(hat(-0.5), 0.5);
  EXPECT_EQ(hat(1.0), 0.0);
  EXPECT_EQ(hat(-1.0), 0.0);
  EXPECT_EQ(hat.definiteIntegral(hat.firstStart(), hat.lastStart()), 1.0);
}

TEST(PiecewisePolynomial, QuadraticBSpline) {
  const PiecewisePolynomial<2> spline = PiecewisePolynomial<2>::cardinalBSpline(0.5);
  ASSERT_EQ(spline.count(), 4u);
  EXPECT_EQ(spline.firstStart(), -1.5);
  EXPECT_EQ(spline[1].start, -0.5);
  EXPECT_EQ(spline[2].start, 0.5);
  EXPECT_EQ(spline.lastStart(), 1.5);
  struct Case { double x, value; };
  // Samples include the peak, the knots at both ends and a point past the support, where all four
  // pieces are active and must cancel.
  for (const Case& c : {Case{0.0, 0.75}, Case{0.5, 0.5}, Case{-0.5, 0.5}, Case{1.0, 0.125}, Case{-1.0, 0.125},
                        Case{1.5, 0.0}, Case{-1.5, 0.0}, Case{3.0, 0.0}})
    EXPECT_NEAR(spline(c.x), c.value, 1e-15) << c.x;
  EXPECT_NEAR(spline.definiteIntegral(-1.5, 1.5), 1.0, 1e-15);
}

TEST(PiecewisePolynomial, BoxAverageIsTheWindowMean) {
  const PiecewisePolynomial<2> spline = PiecewisePolynomial<2>::cardinalBSpline(0.5);
  const double r = 0.3;
  // Averaging over a window integrates once, so the degree rises from 2 to 3 and the support
  // widens by r at each end, to -1.8 and 1.8. The samples -1.6 and 1.75 lie in those added
  // margins.
  const PiecewisePolynomial<3> averaged = spline.boxAverage(r);
  for (double x : {-2.0, -1.6, -0.9, 0.0, 0.2, 1.1, 1.75, 2.5})
    EXPECT_NEAR(averaged(x), spline.definiteIntegral(x - r, x + r) / (2 * r), 1e-14) << x;
}

TEST(PiecewisePolynomial, SetPiecesSortsAndMergesEqualStarts) {
  PolynomialPiece<1> given[3];
  given[0].start = 2.0;
  given[0].polynomial[0] = 1.0;
  given[0].polynomial[1] = 2.0;
  given[1].start = 1.0;
  given[1].polynomial[0] = 5.0;
  // The same start as given[0], so the two become one piece with summed coefficients: 1 + 0.5 =
  // 1.5 and 2 - 1 = 1. Evaluation is unchanged, because both would begin to count at the same x.
  given[2].start = 2.0;
  given[2].polynomial[0] = 0.5;
  given[2].polynomial[1] = -1.0;
  PiecewisePolynomial<1> f;
  f.setPieces(given, 3);
  expectPieces(f, {{1.0, 5.0, 0.0}, {2.0, 1.5, 1.0}});

  // Zero pieces must also drop the earlier ones, leaving a null array and a function that is 0
  // everywhere.
  f.setPieces(given, 0);
  EXPECT_EQ(f.count(), 0u);
  EXPECT_EQ(f.pieces(), nullptr);
  EXPECT_EQ(f(3.0), 0.0);
}

TEST(PiecewisePolynomial, IntegralIsSignedByDirection) {
  const PiecewisePolynomial<2> spline = PiecewisePolynomial<2>::cardinalBSpline(0.5);
  for (double a : {-2.0, -0.7, 0.1}) {
    // The pairs include both a < b and a > b. Equality is exact, so swapping the limits may change
    // only the sign and not the rounding.
    for (double b : {-1.0, 0.4, 1.2, 5.0}) EXPECT_EQ(spline.definiteIntegral(b, a), -spline.definiteIntegral(a, b));
    EXPECT_EQ(spline.definiteIntegral(a, a), 0.0);
  }
  // Beyond the support the pieces cancel.
  EXPECT_NEAR(spline.definiteIntegral(-10.0, 10.0), 1.0, 1e-12);
  // The middle part of the spline is 0.75 - x^2, whose integral over this range is 0.75 - 1/12.
  EXPECT_NEAR(spline.definiteIntegral(-0.5, 0.5), 0.75 - 1.0 / 12.0, 1e-15);
}

TEST(PiecewisePolynomial, Derivatives) {
  const PiecewisePolynomial<0> zero = PiecewisePolynomial<0>::boxFunction(0.5).differentiated();
  // Each piece is differentiated on its own, so a jump contributes nothing, and pieces that become
  // zero keep their starts.
  expectPieces(zero, {{-0.5, 0.0}, {0.5, 0.0}});

  const PiecewisePolynomial<0> slope = PiecewisePolynomial<1>::cardinalBSpline(0.5).differentiated();
  expectPieces(slope, {{-1.0, 1.0}, {0.0, -2.0}, {1.0, 1.0}});

  const PiecewisePolynomial<2> spline = PiecewisePolynomial<2>::cardinalBSpline(0.5);
  const PiecewisePolynomial<1> d = spline.differentiated();
  // The sample points stay clear of the knots. There a central difference is exact for a quadratic
  // apart from rounding, which the small h magnifies to well below 1e-8.
  for (double x : {-1.2, -0.25, 0.0, 0.6, 1.4}) {
    const double h = 1e-6;
    EXPECT_NEAR(d(x), (spline(x + h) - spline(x - h)) / (2 * h), 1e-8) << x;
  }
}

TEST(PiecewisePolynomial, DilatedAndTranslated) {
  const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
  // Stretching by 2 replaces x with x / 2: starts double, linear coefficients halve and constants
  // stay.
  expectPieces(hat.dilated(2.0), {{-2.0, 1.0, 0.5}, {0.0, 0.0, -1.0}, {2.0, -1.0, 0.5}});
  const PiecewisePolynomial<1> moved = hat.translated(3.0);
  // Starts move by 3 and each polynomial is rewritten in x - 3, so -2x becomes 6 - 2x.
  expectPieces(moved, {{2.0, -2.0, 1.0}, {3.0, 6.0, -2.0}, {4.0, -4.0, 1.0}});
  EXPECT_EQ(moved(3.0), 1.0);
  EXPECT_EQ(moved(3.5), 0.5);
  EXPECT_EQ(moved(4.5), 0.0);
}

TEST(PiecewisePolynomial, ScalarProductsQuotientsAndRaising) {
  const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
  expectPieces(hat * 3.0, {{-1.0, 3.0, 3.0}, {0.0, 0.0, -6.0}, {1.0, -3.0, 3.0}});
  expectPieces(hat / 4.0, {{-1.0, 0.25, 0.25}, {0.0, 0.0, -0.5}, {1.0, -0.25, 0.25}});
  PiecewisePolynomial<2> raised;
  raised.assignRaised(hat);
  expectPieces(raised, {{-1.0, 1.0, 1.0, 0.0}, {0.0, 0.0, -2.0, 0.0}, {1.0, -1.0, 1.0, 0.0}});
}

TEST(PiecewisePolynomial, ProductOfFunctions) {
  const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
  const PiecewisePolynomial<1> shifted = hat.translated(0.5);
  const PiecewisePolynomial<2> product = hat * shifted;
  // Three pieces times three give nine pairs. A product counts only where both factors do, so it
  // starts at the later start, and pairs with equal starts merge into five.
  EXPECT_EQ(product.count(), 5u);  // the larger starts of the pairs: -0.5, 0, 0.5, 1, 1.5
  for (double x : {-1.2, -0.6, -0.1, 0.3, 0.8, 1.3, 1.7})
    EXPECT_NEAR(product(x), hat(x) * shifted(x), 1e-15) << x;
  // The integral of the hat squared is 2/3.
  EXPECT_NEAR((hat * hat).definiteIntegral(-1.0, 1.0), 2.0 / 3.0, 1e-15);

  PolynomialPiece<1> a;
  a.start = -1.0;
  a.polynomial[1] = 2.0;
  PolynomialPiece<2> b;
  b.start = 0.5;
  b.polynomial[0] = 1.0;
  b.polynomial[2] = 1.0;
  // 2x times 1 + x^2 is 2x + 2x^3, and the later start, 0.5, wins.
  const PolynomialPiece<3> ab = a * b;
  EXPECT_EQ(ab.start, 0.5);
  EXPECT_EQ(ab.polynomial[1], 2.0);
  EXPECT_EQ(ab.polynomial[3], 2.0);
}

TEST(PiecewisePolynomial, CopiesOwnTheirPieces) {
  PiecewisePolynomial<1> copy;
  {
    const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
    copy = hat;
    EXPECT_NE(copy.pieces(), hat.pieces());
    PiecewisePolynomial<1> second(hat);
    // Self-assignment must not release the array before reading from it.
    second = second;
    EXPECT_EQ(second(0.5), 0.5);
  }
  // The source is destroyed by now, so a copy that shared its array would read freed memory here.
  EXPECT_EQ(copy(0.5), 0.5);
  EXPECT_EQ(copy.count(), 3u);
}

}  // namespace
