/*
 * Checks the sparse matrix kernels (products, transposed products, diagonal extraction and
 * Gauss-Seidel) in both storage layouts, for float and double. Generated matrices and vectors go
 * through a kernel and through a plain scalar loop, and the two results are compared exactly, so
 * those loops must add in the kernels' order and precision. Smaller cases use hand-worked numbers
 * instead. Relaxation takes two calls: getDiagonal fills a list with one entry per line, and
 * solveGaussSeidel reads that list while updating the solution in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "platform/Platform.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/SparseTestMatrices.h"

namespace {

using sparsetest::Lines;
using sparsetest::makeMatrix;
using sparsetest::makeVector;
using sparsetest::transposedLines;

template <class Real>
class SparseKernels : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SparseKernels, RealTypes);

// Exact comparison with no tolerance: a not-a-number fails even against itself, while 0 and -0
// count as equal. A size mismatch returns from this helper before any element is read, but the
// calling test carries on.
template <class Real>
void expectSameVectors(const DenseVector<Point3<Real>>& a, const DenseVector<Point3<Real>>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::uint64_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << "element " << i;
    EXPECT_EQ(a[i].y, b[i].y) << "element " << i;
    EXPECT_EQ(a[i].z, b[i].z) << "element " << i;
  }
}

// A matrix on an n^3 grid whose rows hold the 27 grid neighbours (fewer at
// the border) in neighbour order, with distinct values and a dominant
// diagonal, and a vector whose three channels differ.
template <class Real>
SparseMatrix<Real> gridMatrix(int n) {
  Lines lines(static_cast<std::size_t>(n * n * n));
  platform::srand(7);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      for (int z = 0; z < n; ++z) {
        // z runs fastest: for n = 4 the point (1, 2, 3) is row (1 * 4 + 2) * 4 + 3 = 27.
        const int row = (x * n + y) * n + z;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
              const int cx = x + dx, cy = y + dy, cz = z + dz;
              // Without this test an outside neighbour would alias a real column: for n = 4, (0,
              // 1, -1) would become column 3, which is the point (0, 0, 3). A corner row keeps 8
              // entries, an inner one 27.
              if (cx < 0 || cy < 0 || cz < 0 || cx >= n || cy >= n || cz >= n) continue;
              const int column = (cx * n + cy) * n + cz;
              // As long as rand stays below 32768, the 26 other entries are at most 0.5 in
              // magnitude and sum to at most 13, well under the 40 on the diagonal.
              const double value = column == row ? 40.0 : platform::rand() / 32768.0 - 0.5;
              lines[static_cast<std::size_t>(row)].push_back({column, value});
            }
      }
  return makeMatrix<Real>(lines);
}

// Reseeds on each call, so the contents depend on count and seed alone and not on what was drawn
// before.
template <class Real>
DenseVector<Point3<Real>> channelVector(std::uint64_t count, int seed) {
  DenseVector<Point3<Real>> v(count);
  platform::srand(static_cast<std::uint32_t>(seed));
  // The compiler may evaluate the three arguments in any order, so which draw lands in which
  // channel is not fixed. Expected results therefore have to be computed from the vector itself,
  // not written down as numbers.
  for (Point3<Real>& p : v)
    p = Point3<Real>(static_cast<Real>(platform::rand() / 3276.8), static_cast<Real>(-platform::rand() / 65536.0),
                     static_cast<Real>(platform::rand() % 7 - 3));
  return v;
}

// One channel of the product, the way a single-channel kernel would do it.
template <class Real>
Real channelOfProductRow(const SparseMatrix<Real>& m, std::int32_t row, const DenseVector<Point3<Real>>& x, int axis) {
  // Summed in Real and in stored order, since another order or a wider type would round
  // differently. Columns are not range-checked here, so each one must be a valid index into x.
  Real sum = 0;
  for (std::int32_t k = 0; k < m.lineSizes[row]; ++k) sum += m.entries[row][k].value * x[m.entries[row][k].column][axis];
  return sum;
}

// Rows of 0 to 12 entries in no particular column order, with repeated
// columns, rows without a diagonal entry and the last column often present
// (the last element of a vector is read and written), values with full
// mantissas so that every product and sum rounds.
template <class Real>
SparseMatrix<Real> irregularMatrix(int n, bool rowMajor = true) {
  Lines lines(static_cast<std::size_t>(n));
  // The fixed seed makes two calls with the same n produce the same lists, so the row-major and
  // column-major matrices differ only in how those lists are read.
  platform::srand(23);
  for (int row = 0; row < n; ++row) {
    const int size = platform::rand() % 13;
    for (int k = 0; k < size; ++k) {
      const int pick = platform::rand() % 5;
      // One pick in five asks for the diagonal and one for the last column; the rest take any
      // column and may hit either of those again. Nothing removes duplicates, which is how
      // repeated columns arise.
      const int column = pick == 0 ? row : (pick == 1 ? n - 1 : platform::rand() % n);
      const double value = column == row ? 3 + platform::rand() / 9000.0 : platform::rand() / 32768.0 - 0.45;
      lines[static_cast<std::size_t>(row)].push_back({column, value});
    }
  }
  return makeMatrix<Real>(lines, rowMajor);
}

// The kernels' results written out one channel and one value at a time,
// the plain form that the packed kernels must reproduce bit for bit.
template <class Real>
struct ScalarForms {
  using Vector = DenseVector<Point3<Real>>;
  // Held by reference, so the matrix must outlive this object.
  const SparseMatrix<Real>& m;

  // Takes the dot product of each stored line with x: M x for a row-major matrix, M^T x for a
  // column-major one, the opposite pairing to scatter.
  Vector multiply(const Vector& x) const {
    Vector y(static_cast<std::uint64_t>(m.lineCount));
    for (std::int32_t i = 0; i < m.lineCount; ++i)
      for (int axis = 0; axis < 3; ++axis) y[i][axis] = channelOfProductRow(m, i, x, axis);
    return y;
  }
  // y += M^T x for a row-major matrix, y += M x for a column-major one.
  void scatter(const Vector& x, Vector& y) const {
    // Each product is added straight onto y, so an element's starting value takes part in every
    // rounding. y must already have its full size, and must be zero if only the product is wanted.
    for (std::int32_t i = 0; i < m.lineCount; ++i)
      for (std::int32_t k = 0; k < m.lineSizes[i]; ++k)
        for (int axis = 0; axis < 3; ++axis)
          y[m.entries[i][k].column][axis] += m.entries[i][k].value * x[i][axis];
  }
  // The list holds the line's own index in column, or a negative one for a line to skip. r divides
  // the step: a diagonal of 4 with r = 2 gives q = 1/8.
  void relax(const DenseVector<SparseEntry<Real>>& list, const Vector& b, int sweeps, Vector& x, double r) const {
    for (int sweep = 0; sweep < sweeps; ++sweep)
      for (std::uint64_t j = 0; j < list.size(); ++j) {
        const std::int32_t i = list[j].column;
        if (i < 0) continue;
        // For r other than 1 the divisor is multiplied out in double and rounded to Real once,
        // before the reciprocal is taken in Real.
        const Real q = r == 1.0 ? Real(1) / list[j].value
                                : Real(1) / static_cast<Real>(static_cast<double>(list[j].value) * r);
        Real s[3];
        for (int axis = 0; axis < 3; ++axis) s[axis] = channelOfProductRow(m, i, x, axis);
        // The sum s includes the diagonal term, so b - s is the whole residual and the step is
        // added to x rather than replacing it. Later rows of the same sweep read the new value.
        for (int axis = 0; axis < 3; ++axis) x[i][axis] += (b[i][axis] - s[axis]) * q;
      }
  }
};

TYPED_TEST(SparseKernels, KernelsMatchTheirScalarFormsOnIrregularRows) {
  using Real = TypeParam;
  const int n = 41;
  const SparseMatrix<Real> rows = irregularMatrix<Real>(n);
  const SparseMatrix<Real> columns = irregularMatrix<Real>(n, false);
  const ScalarForms<Real> rowForms{rows}, columnForms{columns};
  const auto x = channelVector<Real>(n, 5);
  const auto start = channelVector<Real>(n, 6);

  const auto product = rows.multiply(x);
  expectSameVectors(product, rowForms.multiply(x));
  DenseVector<Point3<Real>> into(n);
  rows.multiplyInto(x, into);
  expectSameVectors(into, product);

  // Both copies begin from the same non-zero vector, so a kernel that overwrote its output instead
  // of adding to it would fail.
  DenseVector<Point3<Real>> scattered(start), reference(start);
  rows.addTransposedProduct(x, scattered);
  rowForms.scatter(x, reference);
  expectSameVectors(scattered, reference);

  DenseVector<Point3<Real>> columnProduct(n), columnReference(n);
  columns.multiplyInto(x, columnProduct);
  columnForms.scatter(x, columnReference);
  expectSameVectors(columnProduct, columnReference);
  DenseVector<Point3<Real>> gathered(start), gatheredReference(start);
  columns.addTransposedProduct(x, gathered);
  // Each line's sum is completed first and added to the start value once. Adding the products one
  // by one onto the start, as scatter does, would round differently and break the exact match.
  const auto columnSums = columnForms.multiply(x);
  for (int i = 0; i < n; ++i)
    for (int axis = 0; axis < 3; ++axis) gatheredReference[i][axis] += columnSums[i][axis];
  expectSameVectors(gathered, gatheredReference);

  DenseVector<SparseEntry<Real>> list;
  rows.getDiagonal(list);
  const auto b = channelVector<Real>(n, 8);
  // 1.0 and 1.3 take the two different ways of forming the reciprocal.
  for (double relax : {1.0, 1.3}) {
    DenseVector<Point3<Real>> relaxed(start), relaxedReference(start);
    EXPECT_EQ(rows.solveGaussSeidel(list, b, 3, relaxed, relax), 3u);
    rowForms.relax(list, b, 3, relaxedReference, relax);
    expectSameVectors(relaxed, relaxedReference);
  }
}

TYPED_TEST(SparseKernels, EmptyMatrixGivesEmptyResultsAndStillCountsSweeps) {
  SparseMatrix<TypeParam> m;
  DenseVector<Point3<TypeParam>> x;
  EXPECT_EQ(m.multiply(makeVector<TypeParam>({{1, 2, 3}})).size(), 0u);
  // Given four elements beforehand to show that getDiagonal shrinks the list to the matrix's line
  // count.
  DenseVector<SparseEntry<TypeParam>> list(4);
  m.getDiagonal(list);
  EXPECT_EQ(list.size(), 0u);
  EXPECT_EQ(m.solveGaussSeidel(list, x, 5, x, 1.0), 5u);
}

TYPED_TEST(SparseKernels, MultiplySkipsColumnsOutsideTheVector) {
  // Row 0 skips column -1 and gives 2 * 1 + 3 * 10 = 32 in x. Row 1 skips column 2, the first one
  // past the end, as well as 99, leaving 10. The empty row gives zero.
  const SparseMatrix<TypeParam> m = makeMatrix<TypeParam>({{{0, 2}, {-1, 100}, {1, 3}}, {{2, 7}, {1, 1}, {99, 5}}, {}});
  const auto x = makeVector<TypeParam>({{1, 2, 3}, {10, 20, 30}});
  const auto y = m.multiply(x);
  expectSameVectors(y, makeVector<TypeParam>({{32, 64, 96}, {10, 20, 30}, {0, 0, 0}}));
}

TYPED_TEST(SparseKernels, ProductsMatchOneChannelAtATime) {
  const SparseMatrix<TypeParam> m = gridMatrix<TypeParam>(4);
  const auto x = channelVector<TypeParam>(64, 3);
  const auto y = m.multiply(x);
  DenseVector<Point3<TypeParam>> into(64);
  into[5] = Point3<TypeParam>(9, 9, 9);  // overwritten, not added to
  m.multiplyInto(x, into);
  expectSameVectors(into, y);
  for (std::int32_t row = 0; row < 64; ++row)
    for (int axis = 0; axis < 3; ++axis) ASSERT_EQ(y[row][axis], channelOfProductRow(m, row, x, axis));
}

// Integer entries keep every sum exact, so both layouts and both product
// directions must agree to the bit.
TYPED_TEST(SparseKernels, LayoutsAndTransposedProductsAgree) {
  const Lines lines = {{{0, 2}, {3, -1}}, {{1, 3}, {0, 4}, {2, 1}}, {{2, -5}}};  // 3 x 4
  const SparseMatrix<TypeParam> rows = makeMatrix<TypeParam>(lines);
  // The same transposed lists serve twice: read as columns they are the original 3 x 4 matrix,
  // read as rows they are its 4 x 3 transpose.
  const SparseMatrix<TypeParam> columns = makeMatrix<TypeParam>(transposedLines(rows, 4), false);
  const SparseMatrix<TypeParam> transposeRows = makeMatrix<TypeParam>(transposedLines(rows, 4));
  const auto x4 = makeVector<TypeParam>({{1, 2, 3}, {-1, 0, 2}, {4, 4, -4}, {0.5, 1, 8}});
  const auto x3 = makeVector<TypeParam>({{1, -2, 3}, {2, 1, 0}, {-1, 0.5, 1}});

  const auto expected = rows.multiply(x4);
  // The caller supplies the 3 rows of the result, because a column-major matrix counts its 4
  // columns as lines.
  DenseVector<Point3<TypeParam>> y(3);
  columns.multiplyInto(x4, y);
  expectSameVectors(y, expected);

  // y += M^T x from either layout equals the row-major transpose's product
  // added to the same start.
  const auto start = makeVector<TypeParam>({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
  // Column 0 gives 2 * (1, -2, 3) + 4 * (2, 1, 0) = (10, 0, 6), and with the start of 1 the first
  // element becomes (11, 1, 7).
  DenseVector<Point3<TypeParam>> fromRows(start), fromColumns(start), reference(start);
  rows.addTransposedProduct(x3, fromRows);
  columns.addTransposedProduct(x3, fromColumns);
  const auto product = transposeRows.multiply(x3);
  for (std::uint64_t i = 0; i < 4; ++i) reference[i] += product[i];
  expectSameVectors(fromRows, reference);
  expectSameVectors(fromColumns, reference);
}

TYPED_TEST(SparseKernels, DiagonalListMarksRowsThatCannotBeRelaxed) {
  const TypeParam nan = std::numeric_limits<TypeParam>::quiet_NaN();
  const SparseMatrix<TypeParam> m = makeMatrix<TypeParam>({
      {{0, 4}, {1, -1}},          // plain diagonal
      {},                         // no entries
      {{0, 1}, {1, 2}},           // only off the diagonal
      {{3, 0}, {0, 1}},           // zero diagonal
      {{4, -0.0}},                // negative zero diagonal
      {{5, 2}, {1, 1}, {5, -5}},  // repeated diagonal: the last one counts
      {{6, 1}},                   // value replaced below by not-a-number
  });
  m.entries[6][0].value = nan;
  DenseVector<SparseEntry<TypeParam>> list;
  m.getDiagonal(list);
  ASSERT_EQ(list.size(), 7u);
  // -1 marks a row with no non-zero diagonal entry. Negative zero compares equal to zero and is
  // marked too, whereas not-a-number does not, so row 6 keeps its index.
  const std::int32_t columns[] = {0, -1, -1, -1, -1, 5, 6};
  for (std::int32_t i = 0; i < 7; ++i) EXPECT_EQ(list[i].column, columns[i]) << "row " << i;
  EXPECT_EQ(list[0].value, TypeParam(4));
  EXPECT_EQ(list[5].value, TypeParam(-5));
  EXPECT_TRUE(std::isnan(list[6].value));
}

// With relax 1, row 0 gives 8 / 4 = 2 and row 1 then (6 - 2) / 2 = 2, where the old x would give
// 3. With relax 2 the divisors double: 8 / 8 = 1, then (6 - 1) / 4 = 1.25.
TYPED_TEST(SparseKernels, GaussSeidelUsesTheNewValuesOfEarlierRows) {
  const SparseMatrix<TypeParam> m = makeMatrix<TypeParam>({{{0, 4}, {1, 1}}, {{0, 1}, {1, 2}}});
  DenseVector<SparseEntry<TypeParam>> list;
  m.getDiagonal(list);
  const auto b = makeVector<TypeParam>({{8, 4, 0}, {6, 5, -2}});

  struct Case { double relax; std::vector<Point3<double>> after; };
  // Row 0 from x = 0, then row 1 with row 0's new value (Jacobi would not).
  const Case cases[] = {
      {1.0, {{2, 1, 0}, {2, 2, -1}}},
      {2.0, {{1, 0.5, 0}, {1.25, 1.125, -0.5}}},
  };
  for (const Case& c : cases) {
    DenseVector<Point3<TypeParam>> x(2);
    EXPECT_EQ(m.solveGaussSeidel(list, b, 1, x, c.relax), 1u);
    expectSameVectors(x, makeVector<TypeParam>(c.after));
  }

  DenseVector<Point3<TypeParam>> x(2);
  EXPECT_EQ(m.solveGaussSeidel(list, b, 0, x, 1.0), 0u);
  expectSameVectors(x, DenseVector<Point3<TypeParam>>(2));
  // Each sweep shrinks the error by (1 * 1) / (4 * 2) = 1/8, so 60 sweeps leave only rounding,
  // which the tolerance covers for float.
  m.solveGaussSeidel(list, b, 60, x, 1.0);
  // 4a + b = 8, a + 2b = 6 -> (10/7, 16/7); the other channels likewise.
  const double solution[2][3] = {{10.0 / 7, 3.0 / 7, 2.0 / 7}, {16.0 / 7, 16.0 / 7, -8.0 / 7}};
  for (int i = 0; i < 2; ++i)
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(x[i][axis], solution[i][axis], 1e-5);
}

TYPED_TEST(SparseKernels, GaussSeidelLeavesRowsWithoutDiagonalAlone) {
  const SparseMatrix<TypeParam> m = makeMatrix<TypeParam>({{{0, 2}, {1, 1}}, {{0, 1}}, {{2, 0}, {0, 3}}});
  DenseVector<SparseEntry<TypeParam>> list;
  m.getDiagonal(list);
  auto x = makeVector<TypeParam>({{0, 0, 0}, {7, 8, 9}, {-1, -2, -3}});
  // The large right-hand sides of rows 1 and 2 would visibly move x if either row were relaxed.
  // Row 0 reaches (1 - 7) / 2 = -3 in the first sweep and then has no residual left.
  const auto b = makeVector<TypeParam>({{1, 1, 1}, {100, 100, 100}, {100, 100, 100}});
  m.solveGaussSeidel(list, b, 4, x, 1.0);
  EXPECT_EQ(x[1], Point3<TypeParam>(7, 8, 9));
  EXPECT_EQ(x[2], Point3<TypeParam>(-1, -2, -3));
  // Row 0 alone: 2 x0 + x1 = 1 with x1 fixed.
  EXPECT_EQ(x[0], Point3<TypeParam>(-3, -3.5, -4));
}

TYPED_TEST(SparseKernels, GaussSeidelMatchesOneChannelAtATime) {
  const SparseMatrix<TypeParam> m = gridMatrix<TypeParam>(4);
  DenseVector<SparseEntry<TypeParam>> list;
  m.getDiagonal(list);
  const auto b = channelVector<TypeParam>(64, 11);
  auto x = channelVector<TypeParam>(64, 12);
  // Copied before the solve, which overwrites x.
  auto reference = x;
  m.solveGaussSeidel(list, b, 2, x, 1.0);
  for (int sweep = 0; sweep < 2; ++sweep)
    for (std::int32_t row = 0; row < 64; ++row) {
      // No check for skipped rows is needed, since gridMatrix puts 40 on the diagonal of every
      // row.
      const TypeParam q = TypeParam(1) / list[row].value;
      for (int axis = 0; axis < 3; ++axis)
        reference[row][axis] += (b[row][axis] - channelOfProductRow(m, row, reference, axis)) * q;
    }
  expectSameVectors(x, reference);
}

// The step multiplies by a reciprocal; a divisor other than 1 is formed in
// double and rounded to the real type first. The values are chosen so that
// dividing, or forming the float divisor in float, would give other bits.
TYPED_TEST(SparseKernels, GaussSeidelScalesByTheRoundedReciprocal) {
  using Real = TypeParam;
  const SparseMatrix<Real> m = makeMatrix<Real>({{{0, 3}}});
  DenseVector<SparseEntry<Real>> list;
  m.getDiagonal(list);
  const auto b = makeVector<Real>({{5, 5, 5}});

  DenseVector<Point3<Real>> x(1);
  m.solveGaussSeidel(list, b, 1, x, 1.0);
  EXPECT_EQ(x[0].x, Real(5) * (Real(1) / Real(3)));
  // Guards the test itself: if both formulas gave the same bits, the check above could not tell
  // them apart.
  EXPECT_NE(x[0].x, Real(5) / Real(3));

  // The expected value below is a single step from zero, so it relies on x being zero again here.
  x.resize(1);
  m.solveGaussSeidel(list, b, 1, x, 1.1);
  EXPECT_EQ(x[0].x, Real(5) * (Real(1) / static_cast<Real>(3.0 * 1.1)));
  // Only float can show the difference, because for double the divisor is formed in double either
  // way.
  if (std::is_same<Real, float>::value) {
    EXPECT_NE(x[0].x, 5.0f * (1.0f / (3.0f * static_cast<float>(1.1))));
  }
}

// Asking for three sweeps returns 0, unlike the empty matrix, which still reports its count. A
// single step would have moved the first channel to 1 + (8 - 2) / 2 = 4.
TYPED_TEST(SparseKernels, ColumnMajorRelaxationDoesNothing) {
  const SparseMatrix<TypeParam> m = makeMatrix<TypeParam>({{{0, 2}}}, false);
  DenseVector<SparseEntry<TypeParam>> list;
  m.getDiagonal(list);
  auto x = makeVector<TypeParam>({{1, 2, 3}});
  EXPECT_EQ(m.solveGaussSeidel(list, makeVector<TypeParam>({{8, 8, 8}}), 3, x, 1.0), 0u);
  EXPECT_EQ(x[0], Point3<TypeParam>(1, 2, 3));
}

// multiply has to size its own result, and a column-major matrix does not tell it how many rows
// there are. EXPECT_EXIT runs the call in a child process and matches both the exit code and the
// text on stderr.
TEST(SparseKernelsDeathTest, ColumnMajorProductEndsTheProcess) {
  const SparseMatrix<double> m = makeMatrix<double>({{{0, 1}}}, false);
  EXPECT_EXIT(m.multiply(makeVector<double>({{1, 1, 1}})), ::testing::ExitedWithCode(1),
              "^Unknown output matrix size for column-major matrix\n$");
}

}  // namespace
