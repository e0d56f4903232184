/*
 * Runs the storage operations of the sparse matrix for float and double, and those of the dense
 * vector in plain tests. Expected contents are mostly written as lists of lines, built by
 * makeMatrix and compared entry by entry through expectSameLines. The tests then look at raw
 * pointers as well, because a shared block or a leftover empty one cannot be seen from the values
 * alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "solver/DenseVector.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/SparseTestMatrices.h"

namespace {

using sparsetest::makeMatrix;

template <class Real>
class SparseMatrixStorage : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SparseMatrixStorage, RealTypes);

// Flags and line sizes are asserted before entries are read, so the inner loop stays inside both
// matrices. A failed ASSERT leaves only this helper, and the calling test goes on.
template <class Real>
void expectSameLines(const SparseMatrix<Real>& a, const SparseMatrix<Real>& b) {
  ASSERT_EQ(a.rowMajor, b.rowMajor);
  ASSERT_EQ(a.lineCount, b.lineCount);
  for (std::int32_t i = 0; i < a.lineCount; ++i) {
    ASSERT_EQ(a.lineSizes[i], b.lineSizes[i]) << "line " << i;
    for (std::int32_t k = 0; k < a.lineSizes[i]; ++k) EXPECT_EQ(a.entries[i][k], b.entries[i][k]);
  }
}

TYPED_TEST(SparseMatrixStorage, ResizeAndSetRowSizeGiveZeroedLines) {
  SparseMatrix<TypeParam> m;
  EXPECT_TRUE(m.rowMajor);
  EXPECT_EQ(m.lineCount, 0);
  EXPECT_EQ(m.lineSizes, nullptr);
  EXPECT_EQ(m.entries, nullptr);

  // Starting from filled lines shows that resize drops old contents: sizes 2 and 1 must become
  // three zeros.
  m = makeMatrix<TypeParam>({{{0, 1}, {2, 3}}, {{1, 4}}});
  m.resize(3, false);
  EXPECT_FALSE(m.rowMajor);
  ASSERT_EQ(m.lineCount, 3);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(m.lineSizes[i], 0);

  m.setRowSize(1, 4);
  ASSERT_EQ(m.lineSizes[1], 4);
  // Non-zero filler makes stale data visible if the next call failed to clear its block.
  for (std::int32_t k = 0; k < 4; ++k) m.entries[1][k] = {7, TypeParam(5)};
  m.setRowSize(1, 2);  // a new block, cleared again
  ASSERT_EQ(m.lineSizes[1], 2);
  for (std::int32_t k = 0; k < 2; ++k) EXPECT_EQ(m.entries[1][k], (SparseEntry<TypeParam>{0, 0}));

  // Indices outside the lines change nothing; sizes of 0 or less leave an
  // empty line that owns no block.
  m.setRowSize(-1, 5);
  // With three lines, 3 is the first index past the end.
  m.setRowSize(3, 5);
  m.setRowSize(0, -4);
  EXPECT_EQ(m.lineSizes[0], 0);
  m.setRowSize(1, 0);
  EXPECT_EQ(m.lineSizes[1], 0);
  EXPECT_EQ(m.entries[1], nullptr);
  EXPECT_EQ(m.entryCount(), 0);

  // A negative count empties the matrix, and leaving out the second argument turns rowMajor from
  // false back to true.
  m.resize(-2);
  EXPECT_TRUE(m.rowMajor);
  EXPECT_EQ(m.lineCount, 0);
  EXPECT_EQ(m.lineSizes, nullptr);
}

TYPED_TEST(SparseMatrixStorage, CopiesAreDeepAndKeepEmptyLinesEmpty) {
  const SparseMatrix<TypeParam> source = makeMatrix<TypeParam>({{{0, 1.5}, {-1, 0}}, {}, {{2, -2}}}, false);
  SparseMatrix<TypeParam> copy(source);
  expectSameLines(copy, source);
  EXPECT_EQ(copy.entries[1], nullptr);
  EXPECT_NE(copy.entries[0], source.entries[0]);

  // The target differs in line count (4 against 3) and in orientation, so assignment has to
  // replace both.
  SparseMatrix<TypeParam> assigned = makeMatrix<TypeParam>({{{0, 9}}, {{0, 9}}, {{0, 9}}, {{0, 9}}});
  assigned = source;
  expectSameLines(assigned, source);
  assigned.entries[2][0].value = 4;
  EXPECT_EQ(source.entries[2][0].value, TypeParam(-2));

  // Going through a reference gives a self-assignment, which must keep the 4 written above.
  SparseMatrix<TypeParam>& alias = assigned;
  assigned = alias;
  ASSERT_EQ(assigned.lineCount, 3);
  EXPECT_EQ(assigned.entries[2][0].value, TypeParam(4));

  SparseMatrix<TypeParam> moved(std::move(assigned));
  // Sizes 2, 0 and 1 add up to 3, so the slot with column -1 is counted too.
  EXPECT_EQ(moved.entryCount(), 3);
  EXPECT_EQ(assigned.lineCount, 0);
  EXPECT_TRUE(assigned.rowMajor);
  EXPECT_EQ(assigned.entries, nullptr);
}

TYPED_TEST(SparseMatrixStorage, CompactionDropsEmptySlotsInOrder) {
  // Column -1 marks an empty slot, whatever the value: {3, 0} stays. Line sizes 4, 2, 2, 0 become
  // 2, 0, 2, 0.
  SparseMatrix<TypeParam> m =
      makeMatrix<TypeParam>({{{-1, 0}, {3, 0}, {-1, 0}, {1, 5}}, {{-1, 0}, {-1, 0}}, {{2, 1}, {0, 2}}, {}});
  m.compactLines();
  const SparseMatrix<TypeParam> expected = makeMatrix<TypeParam>({{{3, 0}, {1, 5}}, {}, {{2, 1}, {0, 2}}, {}});
  expectSameLines(m, expected);
  EXPECT_EQ(m.entries[1], nullptr);
  EXPECT_EQ(m.entryCount(), 4);
}

TEST(DenseVector, ResizeClearsEveryElementAndKeepsStorageForTheSameCount) {
  DenseVector<Point3<float>> v(3);
  for (const Point3<float>& p : v) EXPECT_EQ(p, Point3<float>(0, 0, 0));
  v[1] = Point3<float>(1, 2, 3);
  const Point3<float>* storage = v.data();
  v.resize(3);
  EXPECT_EQ(v.data(), storage);
  EXPECT_EQ(v[1], Point3<float>(0, 0, 0));
  v.resize(0);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.data(), nullptr);

  // Cleared entries have column 0, not the -1 of an empty slot.
  DenseVector<SparseEntry<double>> list(2);
  list[0] = {-1, 3.5};
  list.resize(2);
  EXPECT_EQ(list[0], (SparseEntry<double>{0, 0}));
}

TEST(DenseVector, SubtractIsElementwiseAndCopiesAreDeep) {
  // The right operand is longer, so the result takes the left one's size and b[2] plays no part.
  DenseVector<Point3<double>> a(2), b(3);
  a[0] = {1, 2, 3};
  a[1] = {-1, 0.5, 8};
  b[0] = {1, 1, 1};
  b[1] = {2, 0.25, -8};
  b[2] = {100, 100, 100};
  const DenseVector<Point3<double>> d = a.subtract(b);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], Point3<double>(0, 1, 2));
  EXPECT_EQ(d[1], Point3<double>(-3, 0.25, 16));

  DenseVector<Point3<double>> copy(a);
  copy[0].x = 42;
  EXPECT_EQ(a[0].x, 1);
  copy = b;
  EXPECT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[2], b[2]);
}

}  // namespace
