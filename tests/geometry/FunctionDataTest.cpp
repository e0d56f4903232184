/*
 * Checks the table of one-dimensional B-spline basis functions that setUp builds for a range of
 * depths, and the inner product and sample tables derived from it. Two helpers give the usual
 * configurations: degree 1 functions on the cell corners of [0, 2] and degree 2 functions on the
 * cell centres of [0, 1]. A table exists after its build call and goes away with its free call or
 * a new setUp. Functions are numbered depth by depth from the coarsest, and the expected indices
 * below rely on that.
 */
#include "geometry/FunctionData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Linear = FunctionData<1, double>;
using Quadratic = FunctionData<2, double>;

// The flag true asks for corner-indexed functions, and the last two arguments are the ends of the
// domain. On a domain of length 2, the hats of depth 1 have width 1 and integer corners, which
// keeps the expected values simple.
Linear linearBasis(int depth, int normalization = 0, int useRatios = 1) {
  Linear basis;
  basis.setUp(depth, PiecewisePolynomial<1>::cardinalBSpline(0.5), normalization, useRatios, true, 0.0, 2.0);
  return basis;
}

// Here the flag is false, so the functions sit at cell centres: one at depth 0, two at depth 1,
// four at depth 2.
Quadratic quadraticBasis(int depth, int normalization = 0, int useRatios = 1) {
  Quadratic basis;
  basis.setUp(depth, PiecewisePolynomial<2>::cardinalBSpline(0.5), normalization, useRatios, false, 0.0, 1.0);
  return basis;
}

// Collects the breakpoints in order, so that one vector comparison checks both the number of
// pieces and the support of a function.
template <int Degree>
std::vector<double> starts(const PiecewisePolynomial<Degree>& f) {
  std::vector<double> out;
  for (std::uint64_t i = 0; i < f.count(); ++i) out.push_back(f[i].start);
  return out;
}

TEST(FunctionData, EmptyUntilSetUp) {
  const Quadratic basis;
  EXPECT_EQ(basis.functionCount, 0);
  EXPECT_EQ(basis.sampleCount, 0);
  EXPECT_TRUE(basis.functions.empty());
  EXPECT_TRUE(basis.valueInnerProducts.empty());
}

// Depth k adds 2^k + 1 corner functions or 2^k centre functions. For d = 2 that is 2 + 3 + 5 = 10
// linear and 1 + 2 + 4 = 7 quadratic ones, while both sample the 2^3 + 1 = 9 corners of a grid
// twice as fine as the finest cells.
TEST(FunctionData, CountsPerDepth) {
  for (int d = 0; d <= 6; ++d) {
    const Linear linear = linearBasis(d);
    const Quadratic quadratic = quadraticBasis(d);
    EXPECT_EQ(linear.functionCount, d + (1 << (d + 1))) << d;
    EXPECT_EQ(quadratic.functionCount, (1 << (d + 1)) - 1) << d;
    EXPECT_EQ(linear.sampleCount, (1 << (d + 1)) + 1);
    EXPECT_EQ(quadratic.sampleCount, (1 << (d + 1)) + 1);
    EXPECT_EQ(linear.functions.size(), static_cast<std::size_t>(linear.functionCount));
    EXPECT_EQ(quadratic.functionDerivatives.size(), static_cast<std::size_t>(quadratic.functionCount));
    // The depths' index ranges tile the numbering.
    EXPECT_EQ(linear.depthStart(d + 1), linear.functionCount);
    EXPECT_EQ(quadratic.depthStart(d + 1), quadratic.functionCount);
    EXPECT_EQ(linear.depthStart(d) + linear.depthFunctionCount(d), linear.depthStart(d + 1));
    EXPECT_EQ(quadratic.depthStart(d) + quadratic.depthFunctionCount(d), quadratic.depthStart(d + 1));
  }
}

// The single cell [0, 2] has two corners, each with a hat that reaches one cell width to both
// sides. Supports therefore run past the domain, from -2 to 4.
TEST(FunctionData, LinearDepthZeroHatsAtTheDomainEnds) {
  const Linear basis = linearBasis(0);
  ASSERT_EQ(basis.functionCount, 2);
  EXPECT_EQ(starts(basis.functions[0]), (std::vector<double>{-2.0, 0.0, 2.0}));
  EXPECT_EQ(starts(basis.functions[1]), (std::vector<double>{0.0, 2.0, 4.0}));
  EXPECT_EQ(basis.functions[0](0.0), 1.0);
  EXPECT_EQ(basis.functions[0](1.0), 0.5);
  EXPECT_EQ(basis.functions[1](2.0), 1.0);
  EXPECT_EQ(basis.functions[1](1.0), 0.5);
}

TEST(FunctionData, LinearDepthOneFunctionThree) {
  const Linear basis = linearBasis(1);
  ASSERT_EQ(basis.functionCount, 5);
  // Indices 0 and 1 belong to depth 0 and 2 to 4 to depth 1, so 3 is the hat at the middle corner,
  // 1.
  const PiecewisePolynomial<1>& f = basis.functions[3];
  ASSERT_EQ(f.count(), 3u);
  EXPECT_EQ(f[0].start, 0.0);
  // A piece's polynomial is added from its start onwards and does not replace the earlier ones.
  // Between 1 and 2 the sum is x + (2 - 2x) = 2 - x, and from 2 on the third piece, x - 2, brings
  // it to 0. The slopes below add up the same way: 1, then 1 - 2 = -1, then 0.
  EXPECT_EQ(f[0].polynomial[0], 0.0);
  EXPECT_EQ(f[0].polynomial[1], 1.0);
  EXPECT_EQ(f[1].start, 1.0);
  EXPECT_EQ(f[1].polynomial[0], 2.0);
  EXPECT_EQ(f[1].polynomial[1], -2.0);
  EXPECT_EQ(f[2].start, 2.0);
  EXPECT_EQ(f[2].polynomial[0], -2.0);
  EXPECT_EQ(f[2].polynomial[1], 1.0);
  const PiecewisePolynomial<0>& slope = basis.functionDerivatives[3];
  ASSERT_EQ(slope.count(), 3u);
  EXPECT_EQ(slope[0].polynomial[0], 1.0);
  EXPECT_EQ(slope[1].polynomial[0], -2.0);
  EXPECT_EQ(slope[2].polynomial[0], 1.0);
}

TEST(FunctionData, QuadraticDepthOneCentres) {
  const Quadratic basis = quadraticBasis(1);
  ASSERT_EQ(basis.functionCount, 3);
  EXPECT_EQ(basis.sampleCount, 5);
  // A quadratic B-spline spans three cell widths around its centre: width 1 around 0.5 gives -1 to
  // 2, and width 0.5 around 0.25 gives -0.5 to 1.
  EXPECT_EQ(starts(basis.functions[0]), (std::vector<double>{-1.0, 0.0, 1.0, 2.0}));
  EXPECT_EQ(starts(basis.functions[1]), (std::vector<double>{-0.5, 0.0, 0.5, 1.0}));
  EXPECT_EQ(starts(basis.functions[2]), (std::vector<double>{0.0, 0.5, 1.0, 1.5}));
  EXPECT_NEAR(basis.functions[0](0.5), 0.75, 1e-15);
  EXPECT_NEAR(basis.functions[1](0.25), 0.75, 1e-15);
  EXPECT_NEAR(basis.functions[2](0.75), 0.75, 1e-15);
  // The spline is 0.75 at its centre and 0.5 half a cell away; 1.0 lies half of the 0.5 wide cell
  // from the centre 0.75.
  EXPECT_NEAR(basis.functions[2](1.0), 0.5, 1e-15);
}

TEST(FunctionData, NormalizationZeroKeepsTheBaseSplineAndDegreeOneIsAlwaysCornerIndexed) {
  const PiecewisePolynomial<1> hat = PiecewisePolynomial<1>::cardinalBSpline(0.5);
  Linear basis;
  // Corner indexing is refused here with false, yet degree 1 uses it anyway, so the count is the
  // corner count 2 + 8 and not 7.
  basis.setUp(2, hat, 0, 1, false, 0.0, 2.0);
  EXPECT_TRUE(basis.cornerIndexed);
  EXPECT_EQ(basis.functionCount, 2 + 8);
  ASSERT_EQ(basis.baseSpline.count(), hat.count());
  for (std::uint64_t i = 0; i < hat.count(); ++i) {
    EXPECT_EQ(basis.baseSpline[i].start, hat[i].start);
    for (int k = 0; k <= 1; ++k) EXPECT_EQ(basis.baseSpline[i].polynomial[k], hat[i].polynomial[k]);
  }
  EXPECT_EQ(basis.baseSplineDerivative.count(), 3u);
  // The pieces of a hat are linear, so their second derivative is zero as a polynomial; the kinks
  // leave no trace in it.
  EXPECT_EQ(basis.baseSplineSecondDerivative[1].polynomial[0], 0.0);

  Quadratic corners;
  corners.setUp(1, PiecewisePolynomial<2>::cardinalBSpline(0.5), 0, 1, true, 0.0, 1.0);
  EXPECT_TRUE(corners.cornerIndexed);
  // Degree 2 does follow the flag: with corners, depth 1 has 2 + 3 = 5 functions instead of 3.
  EXPECT_EQ(corners.functionCount, 1 + 4);
}

// Mode 1 makes the value at the centre 1, mode 2 the integral, and mode 3 the integral of the
// square.
TEST(FunctionData, NormalizationModesScaleTheFunctions) {
  for (int mode = 1; mode <= 3; ++mode) {
    const Quadratic basis = quadraticBasis(2, mode);
    // One function from each depth, since the scale factor of modes 2 and 3 depends on the
    // function's width: 0 is of depth 0, 2 of depth 1 and 5 of depth 2.
    for (int i : {0, 2, 5}) {
      const PiecewisePolynomial<2>& f = basis.functions[static_cast<std::size_t>(i)];
      const double centre = f[0].start + (f.lastStart() - f[0].start) / 2;
      const double measured = mode == 1   ? f(centre)
                              : mode == 2 ? f.definiteIntegral(f.firstStart(), f.lastStart())
                                          : (f * f).definiteIntegral(f.firstStart(), f.lastStart());
      EXPECT_NEAR(measured, 1.0, 1e-11) << i;
    }
  }
}

TEST(FunctionData, LinearInnerProducts) {
  Linear basis = linearBasis(1, 0, 0);
  basis.buildInnerProductTables(Linear::valueTable | Linear::mixedTable | Linear::derivativeTable);
  // Tables store the lower triangle row by row, so j must not exceed i. Entry (4, 3) is at 10 + 3
  // = 13, and at(5, 0) = 15 is the size for five functions.
  auto at = [](int i, int j) { return static_cast<std::size_t>(i * (i + 1) / 2 + j); };
  ASSERT_EQ(basis.valueInnerProducts.size(), at(5, 0));
  // Functions 2, 3, 4: hats of width 1 at 0, 1, 2.
  EXPECT_NEAR(basis.valueInnerProducts[at(3, 3)], 2.0 / 3.0, 1e-15);
  EXPECT_NEAR(basis.valueInnerProducts[at(4, 3)], 1.0 / 6.0, 1e-15);
  EXPECT_EQ(basis.valueInnerProducts[at(4, 2)], 0.0);  // supports only touch
  // Both hats are centred at 0, with widths 1 and 2: twice the integral of (1 - x)(1 - x/2) over
  // [0, 1] is 5/6. The half left of the domain counts too.
  EXPECT_NEAR(basis.valueInnerProducts[at(2, 0)], 5.0 / 6.0, 1e-15);  // across depths
  EXPECT_NEAR(basis.mixedInnerProducts[at(3, 3)], 0.0, 1e-15);
  // The derivative is taken of the first index. On [1, 2] function 4 rises with slope 1 while
  // function 3 falls from 1 to 0, which gives 0.5.
  EXPECT_NEAR(basis.mixedInnerProducts[at(4, 3)], 0.5, 1e-15);
  EXPECT_NEAR(basis.derivativeInnerProducts[at(3, 3)], 2.0, 1e-15);
  EXPECT_NEAR(basis.derivativeInnerProducts[at(4, 3)], -1.0, 1e-15);

  basis.useRatios = 1;
  basis.buildInnerProductTables(Linear::mixedTable | Linear::derivativeTable);
  // With useRatios set, entries are divided by the value integral of the same pair: -1 / (1/6) =
  // -6 and 2 / (2/3) = 3. The mixed entry also changes sign, from 0.5 to -3. The tables have to be
  // built again after the flag changes for these numbers to appear.
  EXPECT_NEAR(basis.mixedInnerProducts[at(4, 3)], -3.0, 1e-13);
  EXPECT_NEAR(basis.derivativeInnerProducts[at(4, 3)], -6.0, 1e-13);
  EXPECT_NEAR(basis.derivativeInnerProducts[at(3, 3)], 3.0, 1e-13);

  basis.freeInnerProductTables(Linear::valueTable | Linear::mixedTable);
  EXPECT_TRUE(basis.valueInnerProducts.empty());
  EXPECT_TRUE(basis.mixedInnerProducts.empty());
  EXPECT_FALSE(basis.derivativeInnerProducts.empty());
}

// The integral of a product over its own support. Its pieces hold the
// polynomials in global coordinates, so it keeps fewer digits than the
// tables, which integrate in the first function's own coordinate.
template <int Degree>
double integral(const PiecewisePolynomial<Degree>& f) {
  return f.definiteIntegral(f.firstStart(), f.lastStart());
}

// In every normalization mode the tables hold the integrals of the products
// of the functions as set up (and of their derivatives).
template <class Basis>
void expectTablesMatchTheFunctions(Basis& basis) {
  basis.buildInnerProductTables(Basis::valueTable | Basis::mixedTable | Basis::derivativeTable);
  for (int i = 0; i < basis.functionCount; ++i) {
    for (int j = 0; j <= i; ++j) {
      const auto& fi = basis.functions[static_cast<std::size_t>(i)];
      const auto& fj = basis.functions[static_cast<std::size_t>(j)];
      const auto& di = basis.functionDerivatives[static_cast<std::size_t>(i)];
      const auto& dj = basis.functionDerivatives[static_cast<std::size_t>(j)];
      const double value = integral(fi * fj);
      const std::size_t at = static_cast<std::size_t>(i * (i + 1) / 2 + j);
      // The products are integrated in global coordinates and leave rounding residue where the
      // supports do not overlap, whereas the table is expected to hold an exact zero there. The
      // other two tables are not compared for such a pair.
      if (std::fabs(value) < 1e-12) {
        EXPECT_EQ(basis.valueInnerProducts[at], 0.0);
        continue;
      }
      EXPECT_NEAR(basis.valueInnerProducts[at], value, 1e-10) << i << " " << j;
      EXPECT_NEAR(basis.mixedInnerProducts[at], integral(di * fj), 1e-10) << i << " " << j;
      const double derivative = integral(di * dj);
      // Derivative integrals grow as the cells shrink, so above 1 the tolerance becomes relative.
      EXPECT_NEAR(basis.derivativeInnerProducts[at], derivative, 1e-10 * std::fmax(1.0, std::fabs(derivative)))
          << i << " " << j;
    }
  }
}

TEST(FunctionData, InnerProductTablesFollowTheNormalizationMode) {
  for (int mode = 0; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    // Ratios are switched off because the comparison needs plain integrals, not quotients.
    Linear linear = linearBasis(2, mode, 0);
    expectTablesMatchTheFunctions(linear);
    Quadratic quadratic = quadraticBasis(2, mode, 0);
    expectTablesMatchTheFunctions(quadratic);
  }
}

TEST(FunctionData, SampleTables) {
  Linear basis = linearBasis(1);
  basis.buildSampleTables(Linear::valueSampleTable | Linear::derivativeSampleTable, 0.0);
  // Five positions times five functions. Position j is the row, so function i is at j * 5 + i.
  ASSERT_EQ(basis.valueSamples.size(), 25u);
  // Function 3, the hat at 1, at the positions 0, 0.5, 1, 1.5, 2; the
  // derivative takes the left value at a piece's start.
  const double values[5] = {0.0, 0.5, 1.0, 0.5, 0.0};
  const double slopes[5] = {0.0, 1.0, 1.0, -1.0, -1.0};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(basis.valueSamples[static_cast<std::size_t>(j * 5 + 3)], values[j]) << j;
    EXPECT_EQ(basis.derivativeSamples[static_cast<std::size_t>(j * 5 + 3)], slopes[j]) << j;
  }

  // A rebuild drops a table that is not asked for again, here the derivatives. The width 0.25
  // averages the hat around position 1 (row 2): it falls from 1 to 0.75 on both sides, so the mean
  // is 0.875.
  basis.buildSampleTables(Linear::valueSampleTable, 0.25, 0.0);
  EXPECT_TRUE(basis.derivativeSamples.empty());
  EXPECT_NEAR(basis.valueSamples[2 * 5 + 3], 0.875, 1e-15);  // mean of the hat over [0.75, 1.25]
  basis.freeSampleTables();
  EXPECT_TRUE(basis.valueSamples.empty());
}

TEST(FunctionData, ASecondSetUpReplacesFunctionsAndDropsTables) {
  Quadratic basis = quadraticBasis(1);
  basis.buildInnerProductTables(Quadratic::valueTable);
  basis.buildSampleTables(Quadratic::valueSampleTable, 0.0);
  basis.setUp(3, PiecewisePolynomial<2>::cardinalBSpline(0.5), 0, 1, false, 0.0, 1.0);
  // Depth 3 gives 2^4 - 1 = 15 functions. Tables from depth 1 would have the wrong size and
  // indices for them, so setUp has to clear both.
  EXPECT_EQ(basis.functionCount, 15);
  EXPECT_EQ(basis.functions.size(), 15u);
  EXPECT_TRUE(basis.valueInnerProducts.empty());
  EXPECT_TRUE(basis.valueSamples.empty());
}

}  // namespace
