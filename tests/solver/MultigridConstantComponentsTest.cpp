// The coarse matrices that float sums left indefinite along the constant
// vector: which ones get their diagonal raised, by how much, and that
// Gauss-Seidel then stops blowing the constant up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "solver/MultigridLevels.h"
#include "tests/solver/SparseTestMatrices.h"

namespace {

template <class Real>
double entrySum(const SparseMatrix<Real>& m) {
  double sum = 0;
  for (std::int32_t i = 0; i < m.lineCount; ++i)
    for (std::int32_t k = 0; k < m.lineSizes[i]; ++k) sum += static_cast<double>(m.entries[i][k].value);
  return sum;
}

template <class Real>
class MultigridConstantComponents : public ::testing::Test {
 protected:
  using Levels = MultigridLevels<Real>;
  using Matrix = SparseMatrix<Real>;
  using Vector = DenseVector<Point3<Real>>;

  // Two depths: `coarse` becomes the owned matrix of depth 0, steadied for
  // ceil(iters * iMultiplier) sweeps.
  Matrix steadied(const sparsetest::Lines& coarse, std::uint64_t iters, float iMultiplier = 1) {
    Levels levels(1, fine, rhs, solution);
    levels.coarseMatrices[0] = sparsetest::makeMatrix<Real>(coarse);
    levels.steadyConstantComponents(iters, iMultiplier);
    return levels.coarseMatrices[0];
  }

  // The largest |x_i| after `sweeps` Gauss-Seidel sweeps of m x = 0 from
  // the constant vector.
  static double relaxedConstant(const Matrix& m, std::uint64_t sweeps) {
    typename Matrix::DiagonalList diagonal;
    m.getDiagonal(diagonal);
    const Vector zero(static_cast<std::uint64_t>(m.lineCount));
    Vector x(static_cast<std::uint64_t>(m.lineCount));
    for (Point3<Real>& p : x) p = Point3<Real>(1, 1, 1);
    m.solveGaussSeidel(diagonal, zero, sweeps, x, 1.0);
    double largest = 0;
    for (const Point3<Real>& p : x) largest = std::max(largest, static_cast<double>(p.x < 0 ? -p.x : p.x));
    return largest;
  }

  const Matrix fine = sparsetest::makeMatrix<Real>({{{0, 1.0}}});
  const Vector rhs = Vector(1);
  Vector solution = Vector(1);
};

using Reals = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MultigridConstantComponents, Reals);

// Its entries sum to 2 - 2.002 < 0; GS grows the constant by 1.001^2 per sweep.
const sparsetest::Lines kIndefinite = {{{0, 1.0}, {1, -1.001}}, {{0, -1.001}, {1, 1.0}}};

TYPED_TEST(MultigridConstantComponents, RaisesTheDiagonalWhereTheSweepsWouldGrowTheConstant) {
  using Real = TypeParam;
  // -sum / trace is about 0.001: 1100 sweeps are enough to matter.
  const SparseMatrix<Real> m = this->steadied(kIndefinite, 1100);
  const double shift = -2 * entrySum(sparsetest::makeMatrix<Real>(kIndefinite)) / 2;
  ASSERT_EQ(m.lineCount, 2);
  for (std::int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.entries[i][i].value, static_cast<Real>(1) + static_cast<Real>(shift)) << i;
    EXPECT_EQ(m.entries[i][1 - i].value, static_cast<Real>(-1.001)) << i;
  }
  EXPECT_GT(entrySum(m), 0);

  EXPECT_GT(this->relaxedConstant(sparsetest::makeMatrix<Real>(kIndefinite), 5000), 1000);
  EXPECT_LT(this->relaxedConstant(m, 5000), 1);
}

TYPED_TEST(MultigridConstantComponents, TheSweepCountComesFromItersAndIMultiplier) {
  using Real = TypeParam;
  const SparseMatrix<Real> original = sparsetest::makeMatrix<Real>(kIndefinite);
  // 900 sweeps and 100 * 9: too few; 100 * 11: enough.
  EXPECT_EQ(this->steadied(kIndefinite, 900).entries[0][0].value, original.entries[0][0].value);
  EXPECT_EQ(this->steadied(kIndefinite, 100, 9).entries[0][0].value, original.entries[0][0].value);
  EXPECT_GT(this->steadied(kIndefinite, 100, 11).entries[0][0].value, original.entries[0][0].value);
  EXPECT_EQ(this->steadied(kIndefinite, 0).entries[0][0].value, original.entries[0][0].value);
}

TYPED_TEST(MultigridConstantComponents, LeavesOtherMatricesBitForBit) {
  using Real = TypeParam;
  const std::vector<sparsetest::Lines> cases = {
      // Semi-definite: the entries sum to exactly zero.
      {{{0, 1.0}, {1, -1.0}}, {{0, -1.0}, {1, 1.0}}},
      // Definite.
      {{{0, 1.0}, {1, -0.999}}, {{0, -0.999}, {1, 1.0}}},
      // A negative sum but no positive trace to measure it against.
      {{{1, -1.0}}, {{0, -1.0}}},
      // Nothing at all.
      {},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const SparseMatrix<Real> m = this->steadied(cases[c], 1000000000);
    const SparseMatrix<Real> original = sparsetest::makeMatrix<Real>(cases[c]);
    ASSERT_EQ(m.lineCount, original.lineCount) << c;
    for (std::int32_t i = 0; i < m.lineCount; ++i) {
      ASSERT_EQ(m.lineSizes[i], original.lineSizes[i]) << c;
      for (std::int32_t k = 0; k < m.lineSizes[i]; ++k) EXPECT_EQ(m.entries[i][k], original.entries[i][k]) << c;
    }
  }
}

TYPED_TEST(MultigridConstantComponents, ShiftsOnlyTheLastNonZeroDiagonalOfARow) {
  using Real = TypeParam;
  // Row 0 holds its diagonal twice, row 1 only a zero one, row 2 none.
  const sparsetest::Lines lines = {{{0, 0.5}, {1, -1.0}, {0, 0.5}}, {{1, 0.0}, {0, -1.0}}, {{0, -0.5}}};
  const SparseMatrix<Real> m = this->steadied(lines, 1000000000);
  const Real shift = static_cast<Real>(-2 * entrySum(sparsetest::makeMatrix<Real>(lines)) / 3);
  EXPECT_EQ(m.entries[0][0].value, static_cast<Real>(0.5));
  EXPECT_EQ(m.entries[0][2].value, static_cast<Real>(0.5) + shift);
  EXPECT_EQ(m.entries[1][0].value, static_cast<Real>(0));
  EXPECT_EQ(m.entries[2][0].value, static_cast<Real>(-0.5));
}

}  // namespace

namespace {

// Corner-function trees: every coarse matrix's constant quotient (the sum
// of its entries) from depth 1 on is kept at least half of the next finer
// depth's.
template <class Real>
class CarriedConstantComponents : public ::testing::Test {
 protected:
  using Levels = MultigridLevels<Real>;
  using Matrix = SparseMatrix<Real>;
  using Vector = DenseVector<Point3<Real>>;

  // The coarse matrices (depth 0 first) after steadying below the finest
  // matrix `fine`.
  static std::vector<Matrix> steadied(const sparsetest::Lines& fine, const std::vector<sparsetest::Lines>& coarse) {
    const Matrix finest = sparsetest::makeMatrix<Real>(fine);
    const Vector rhs(static_cast<std::uint64_t>(finest.lineCount));
    Vector solution(static_cast<std::uint64_t>(finest.lineCount));
    Levels levels(static_cast<std::int32_t>(coarse.size()), finest, rhs, solution);
    for (std::size_t d = 0; d < coarse.size(); ++d) levels.coarseMatrices[d] = sparsetest::makeMatrix<Real>(coarse[d]);
    levels.steadyConstantComponents(10, 3, true);
    return levels.coarseMatrices;
  }

  static void expectSameBits(const Matrix& m, const sparsetest::Lines& lines) {
    const Matrix original = sparsetest::makeMatrix<Real>(lines);
    ASSERT_EQ(m.lineCount, original.lineCount);
    for (std::int32_t i = 0; i < m.lineCount; ++i) {
      ASSERT_EQ(m.lineSizes[i], original.lineSizes[i]);
      for (std::int32_t k = 0; k < m.lineSizes[i]; ++k) EXPECT_EQ(m.entries[i][k], original.entries[i][k]);
    }
  }
};

TYPED_TEST_SUITE(CarriedConstantComponents, Reals);

// Two functions coupled by -c: the entries sum to 2 - 2c.
sparsetest::Lines pairWithSum(double sum) {
  const double c = 1 - sum / 2;
  return {{{0, 1.0}, {1, -c}}, {{0, -c}, {1, 1.0}}};
}

TYPED_TEST(CarriedConstantComponents, ACoarseSumBelowHalfTheFinerOneIsRaisedToTwiceIt) {
  // finest sum, coarse sum, the coarse sum after steadying (0: unchanged).
  struct Case {
    double finest, coarse, steadied;
  };
  const Case cases[] = {
      {0.002, 0.0008, 0.004},   // positive but too small
      {0.002, -0.003, 0.004},   // indefinite: twice the finer sum ...
      {0.002, -0.006, 0.006},   // ... or its own size, the larger
      {-0.002, 0.0005, 0.004},  // the finest sum counts by its size
      {0.002, 0.0012, 0},       // at least half: kept
      {-0.002, 0.003, 0},
  };
  // Depth 0 (whose sum is large enough anyway) below depth 1, the one measured.
  for (const Case& c : cases) {
    const std::vector<SparseMatrix<TypeParam>> m =
        this->steadied(pairWithSum(c.finest), {pairWithSum(1), pairWithSum(c.coarse)});
    this->expectSameBits(m[0], pairWithSum(1));
    if (c.steadied == 0) {
      this->expectSameBits(m[1], pairWithSum(c.coarse));
      continue;
    }
    EXPECT_NEAR(entrySum(m[1]), c.steadied, 1e-6) << c.finest << " " << c.coarse;
    // Only the diagonal moves, by the same amount in both rows.
    const SparseMatrix<TypeParam> original = sparsetest::makeMatrix<TypeParam>(pairWithSum(c.coarse));
    EXPECT_EQ(m[1].entries[0][1].value, original.entries[0][1].value);
    EXPECT_EQ(m[1].entries[1][0].value, original.entries[1][0].value);
    EXPECT_EQ(m[1].entries[0][0].value, m[1].entries[1][1].value);
    EXPECT_GT(m[1].entries[0][0].value, original.entries[0][0].value);
  }
}

TYPED_TEST(CarriedConstantComponents, EachDepthIsMeasuredAgainstTheSteadiedOneAboveIt) {
  // Depth 2 is raised from 0.0008 to 0.004; depth 1 then needs 0.002.
  const std::vector<SparseMatrix<TypeParam>> kept =
      this->steadied(pairWithSum(0.002), {pairWithSum(1), pairWithSum(0.0025), pairWithSum(0.0008)});
  EXPECT_NEAR(entrySum(kept[2]), 0.004, 1e-6);
  this->expectSameBits(kept[1], pairWithSum(0.0025));
  const std::vector<SparseMatrix<TypeParam>> raised =
      this->steadied(pairWithSum(0.002), {pairWithSum(1), pairWithSum(0.0015), pairWithSum(0.0008)});
  EXPECT_NEAR(entrySum(raised[2]), 0.004, 1e-6);
  EXPECT_NEAR(entrySum(raised[1]), 0.008, 1e-6);
}

TYPED_TEST(CarriedConstantComponents, DepthZeroIsOnlySteadiedWhenItsSweepsWouldGrowTheConstant) {
  // The root's one function does not carry the constant: a small positive
  // sum stays, and so does a negative one too few sweeps would grow.
  const sparsetest::Lines root = {{{0, 0.0001}}};
  this->expectSameBits(this->steadied(pairWithSum(0.002), {root})[0], root);
  // (-S / trace = 0.0002: 30 sweeps are far too few.)
  this->expectSameBits(this->steadied(pairWithSum(0.002), {pairWithSum(-0.0004)})[0], pairWithSum(-0.0004));
}

}  // namespace
