#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "tests/solver/ColorOctreeTestSupport.h"
#include "tests/solver/DenseGalerkin.h"
#include "tests/solver/MultigridTestSystems.h"

namespace {

using octreetest::Builds;
using octreetest::NodeIndex;
using multigridtest::Dense;

template <class B>
class ColorOctreeCoarseMatrix : public ::testing::Test {};
TYPED_TEST_SUITE(ColorOctreeCoarseMatrix, Builds);

// The cell of every function of depth d.
template <class Real>
std::vector<std::array<int, 3>> functionCells(const NodeIndex<Real>& index, int d, std::int32_t count) {
  std::vector<std::array<int, 3>> cells(static_cast<std::size_t>(count));
  for (const OctNode<Real>* n : index.preorder)
    if (n->depth == d && n->data.functionIndex != -1)
      cells[static_cast<std::size_t>(n->data.functionIndex)] = {n->cellIndex(0), n->cellIndex(1), n->cellIndex(2)};
  return cells;
}

// R A R^T by searching: the products formed in the same order as the
// coarsening (A's entries, then R^T's; then R's entries, then T's), each
// sum kept under its column in a map.
template <class Real>
std::vector<std::map<std::int32_t, Real>> searchedGalerkin(const SparseMatrix<Real>& A, const SparseMatrix<Real>& R,
                                                           std::int32_t fineCount) {
  std::vector<std::vector<std::pair<std::int32_t, Real>>> transpose(static_cast<std::size_t>(fineCount));
  for (std::int32_t c = 0; c < R.lineCount; ++c)
    for (std::int32_t k = 0; k < R.lineSizes[c]; ++k)
      transpose[static_cast<std::size_t>(R.entries[c][k].column)].push_back({c, R.entries[c][k].value});
  std::vector<std::map<std::int32_t, Real>> T(static_cast<std::size_t>(fineCount));
  for (std::int32_t m = 0; m < fineCount; ++m)
    for (std::int32_t k = 0; k < A.lineSizes[m]; ++k)
      for (const auto& [c, r] : transpose[static_cast<std::size_t>(A.entries[m][k].column)])
        T[static_cast<std::size_t>(m)][c] += A.entries[m][k].value * r;
  std::vector<std::map<std::int32_t, Real>> C(static_cast<std::size_t>(R.lineCount));
  for (std::int32_t k = 0; k < R.lineCount; ++k)
    for (std::int32_t j = 0; j < R.lineSizes[k]; ++j)
      for (const auto& [g, t] : T[static_cast<std::size_t>(R.entries[k][j].column)])
        C[static_cast<std::size_t>(k)][g] += R.entries[k][j].value * t;
  return C;
}

// From the finest band matrix down to depth 0, each coarse matrix formed
// from the one above it, as the solve does: every coarse matrix equals
// R A R^T computed densely, holds exactly the functions the products reach
// (sorted by cell offset, x first, all within Degree cells), with the
// values accumulated in the order of the products, and stays symmetric.
TYPED_TEST(ColorOctreeCoarseMatrix, EqualsTheGalerkinProductOfEveryDepth) {
  using Real = typename TypeParam::Real;
  constexpr int degree = TypeParam::degree;
  const int D = multigridtest::testDepth<degree>();
  auto tree = multigridtest::testTree<typename TypeParam::Tree, Real>(D);
  const NodeIndex<Real> index(tree->root);
  const double tolerance = std::is_same<Real, float>::value ? 2e-6 : 1e-14;

  SparseMatrix<Real> A = multigridtest::bandMatrix(*tree, 1.0);
  for (int d = D; d >= 1; --d) {
    const std::int32_t fineCount = tree->functionCount[d], coarseCount = tree->functionCount[d - 1];
    RestrictionOperator<Real> R;
    tree->setRestriction(d, R);
    SparseMatrix<Real> C;
    tree->setCoarseMatrix(A, R, d, C);
    ASSERT_EQ(C.lineCount, coarseCount);
    EXPECT_TRUE(C.rowMajor);

    const multigridtest::DenseGalerkin galerkin = multigridtest::denseGalerkin(A, R);
    const Dense& expected = galerkin.product;
    const double largest = galerkin.largest;
    std::vector<std::vector<bool>> reached(static_cast<std::size_t>(coarseCount),
                                           std::vector<bool>(static_cast<std::size_t>(coarseCount), false));
    // Which pairs the products reach, from the stored patterns alone.
    std::vector<std::vector<std::int32_t>> coarseOf(static_cast<std::size_t>(fineCount));
    for (std::int32_t g = 0; g < coarseCount; ++g)
      for (std::int32_t l = 0; l < R.matrix.lineSizes[g]; ++l) coarseOf[R.matrix.entries[g][l].column].push_back(g);
    for (std::int32_t k = 0; k < coarseCount; ++k)
      for (std::int32_t j = 0; j < R.matrix.lineSizes[k]; ++j) {
        const std::int32_t f = R.matrix.entries[k][j].column;
        for (std::int32_t i = 0; i < A.lineSizes[f]; ++i)
          for (std::int32_t g : coarseOf[A.entries[f][i].column]) reached[k][g] = true;
      }

    const auto cells = functionCells(index, d - 1, coarseCount);
    const auto searched = searchedGalerkin(A, R.matrix, fineCount);
    for (std::int32_t k = 0; k < coarseCount; ++k) {
      std::vector<std::int32_t> columns;
      std::array<int, 3> previous = {-3, -3, -3};
      bool hasDiagonal = false;
      for (std::int32_t j = 0; j < C.lineSizes[k]; ++j) {
        const SparseEntry<Real>& e = C.entries[k][j];
        columns.push_back(e.column);
        hasDiagonal = hasDiagonal || e.column == k;
        EXPECT_NEAR(static_cast<double>(e.value), expected[k][e.column], tolerance * largest)
            << "depth " << d - 1 << " entry " << k << ", " << e.column;
        EXPECT_EQ(e.value, searched[k].at(e.column)) << "summation order at " << k << ", " << e.column;
        std::array<int, 3> offset;
        for (int axis = 0; axis < 3; ++axis) {
          offset[axis] = cells[e.column][axis] - cells[k][axis];
          EXPECT_LE(std::abs(offset[axis]), degree);
        }
        EXPECT_LT(previous, offset) << "row " << k << " not in offset order";
        previous = offset;
      }
      EXPECT_TRUE(hasDiagonal) << "row " << k;
      std::vector<std::int32_t> reachedColumns;
      for (std::int32_t g = 0; g < coarseCount; ++g)
        if (reached[k][g]) reachedColumns.push_back(g);
      std::sort(columns.begin(), columns.end());
      EXPECT_EQ(columns, reachedColumns) << "row " << k;
    }

    const Dense c = multigridtest::toDense(C, coarseCount);
    for (std::int32_t k = 0; k < coarseCount; ++k)
      for (std::int32_t g = 0; g < k; ++g) EXPECT_NEAR(c[k][g], c[g][k], tolerance * largest);
    A = std::move(C);
  }
  EXPECT_EQ(A.lineCount, tree->functionCount[0]);
}

}  // namespace
