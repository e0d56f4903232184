/*
 * Checks the weight tables filled in by buildRefinementStencils in two ways: entry by entry
 * against literal tables, and by using the interior row to rebuild a coarse basis function from
 * finer ones. The first check covers degrees 1 and 2 in double and float. The second runs in
 * double and compares function values at sample points.
 */
#include "geometry/RefinementStencils.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/FunctionData.h"

namespace {

// The expected entries are cast to Real and compared exactly, which works because weights such as
// 0.75 and 0.25 have no rounding error even in float.
template <int Degree, class Real>
void expectTable(const std::vector<std::vector<double>>& expected, std::int32_t expectedCount) {
  RefinementStencilTable<Degree, Real> table;
  // Starts at a value that no caller expects, so a build that leaves the count untouched fails.
  std::int32_t count = -1;
  EXPECT_TRUE(buildRefinementStencils(table, count));
  EXPECT_EQ(count, expectedCount);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(table.rowCount));
  for (int row = 0; row < table.rowCount; ++row) {
    double sum = 0;
    for (int k = 0; k < table.rowLength; ++k) {
      EXPECT_EQ(table.rows[row][k], static_cast<Real>(expected[row][k])) << row << " " << k;
      sum += table.rows[row][k];
    }
    // With degree 1 the end rows have a zero weight, giving 0 + 1 + 0.5 = 1.5; with degree 2 they
    // still reach 0 + 1 + 0.75 + 0.25 = 2.
    const bool boundary = row == 0 || row == table.rowCount - 1;
    EXPECT_EQ(sum, boundary && Degree == 1 ? 1.5 : 2.0) << row;
  }
}

const std::vector<std::vector<double>> degreeOne = {{0, 1, 0.5}, {0.5, 1, 0.5}, {0.5, 1, 0}};
const std::vector<std::vector<double>> degreeTwo = {{0, 1, 0.75, 0.25},
                                                    {0.25, 0.75, 0.75, 0.25},
                                                    {0.25, 0.75, 0.75, 0.25},
                                                    {0.25, 0.75, 0.75, 0.25},
                                                    {0.25, 0.75, 1, 0}};

TEST(RefinementStencils, TablesAndCountsInEveryBuild) {
  expectTable<1, double>(degreeOne, 9);
  expectTable<1, float>(degreeOne, 9);
  expectTable<2, double>(degreeTwo, 8);
  expectTable<2, float>(degreeTwo, 8);
  EXPECT_EQ((RefinementStencilTable<1, float>::interiorRow), 1);
  EXPECT_EQ((RefinementStencilTable<2, float>::interiorRow), 2);
}

// The interior row is the two-scale relation of the basis: coarse function c
// equals the weighted sum of fine functions 2c - 1 .. 2c + Degree.
template <int Degree>
void expectInteriorRowRefines(const FunctionData<Degree, double>& basis, int coarseDepth, int c) {
  RefinementStencilTable<Degree, double> table;
  std::int32_t count = 0;
  buildRefinementStencils(table, count);
  const double* weights = table.rows[table.interiorRow];
  const auto& coarse = basis.functions[static_cast<std::size_t>(basis.depthStart(coarseDepth) + c)];
  for (double x = -0.5; x <= 2.5; x += 1.0 / 64) {
    double sum = 0;
    for (int k = 0; k < table.rowLength; ++k) {
      // For degree 1 and c = 2 this picks fine functions 3, 4 and 5; for degree 2 and c = 1 it
      // picks 1 to 4.
      const int fine = 2 * c - 1 + k;
      sum += weights[k] * basis.functions[static_cast<std::size_t>(basis.depthStart(coarseDepth + 1) + fine)](x);
    }
    EXPECT_NEAR(sum, coarse(x), 1e-14) << x;
  }
}

TEST(RefinementStencils, InteriorRowIsTheTwoScaleRelation) {
  FunctionData<1, double> linear;
  linear.setUp(3, PiecewisePolynomial<1>::cardinalBSpline(0.5), 0, 1, true, 0.0, 2.0);
  expectInteriorRowRefines(linear, 2, 2);
  FunctionData<2, double> quadratic;
  quadratic.setUp(3, PiecewisePolynomial<2>::cardinalBSpline(0.5), 0, 1, false, 0.0, 1.0);
  expectInteriorRowRefines(quadratic, 2, 1);
}

}  // namespace
