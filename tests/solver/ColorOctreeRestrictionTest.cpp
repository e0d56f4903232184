#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/solver/ColorOctreeTestSupport.h"
#include "tests/solver/MultigridTestSystems.h"

namespace {

using octreetest::Builds;
using octreetest::NodeIndex;

template <class B>
class ColorOctreeRestriction : public ::testing::Test {};
TYPED_TEST_SUITE(ColorOctreeRestriction, Builds);

// Row c of depth d's restriction lists, for fine positions px, py, pz (x
// outermost) along the cell indices 2c - 1 + p, every fine node that owns
// a function, with the product of the 1-D weights. Found by looking the
// fine cells up in an index of the whole tree.
TYPED_TEST(ColorOctreeRestriction, RowsHoldTheTwoScaleWeightsInXYZOrder) {
  using Real = typename TypeParam::Real;
  using Node = typename TypeParam::Node;
  constexpr int degree = TypeParam::degree;
  const double weights1[] = {0.5, 1, 0.5};
  const double weights2[] = {0.25, 0.75, 0.75, 0.25};
  const double* w = degree == 1 ? weights1 : weights2;
  const int P = degree + 2;

  const int D = multigridtest::testDepth<degree>();
  auto tree = multigridtest::testTree<typename TypeParam::Tree, Real>(D);
  const NodeIndex<Real> index(tree->root);

  int fullRows = 0;
  for (int d = 1; d <= D; ++d) {
    RestrictionOperator<Real> R;
    tree->setRestriction(d, R);
    EXPECT_EQ(R.fineCount, tree->functionCount[d]);
    EXPECT_EQ(R.coarseCount, tree->functionCount[d - 1]);
    ASSERT_EQ(R.matrix.lineCount, tree->functionCount[d - 1]);
    EXPECT_TRUE(R.matrix.rowMajor);
    for (const Node* n : index.preorder) {
      if (n->depth != d - 1 || n->data.functionIndex == -1) continue;
      std::vector<SparseEntry<Real>> expected;
      for (int px = 0; px < P; ++px)
        for (int py = 0; py < P; ++py)
          for (int pz = 0; pz < P; ++pz) {
            const Node* fine = index.find(d, 2 * n->cellIndex(0) - 1 + px, 2 * n->cellIndex(1) - 1 + py,
                                          2 * n->cellIndex(2) - 1 + pz);
            if (fine && fine->data.functionIndex != -1)
              expected.push_back({fine->data.functionIndex, static_cast<Real>(w[px] * w[py] * w[pz])});
          }
      const std::int32_t c = n->data.functionIndex;
      ASSERT_FALSE(expected.empty()) << "a coarse function without finer parts";
      const std::vector<SparseEntry<Real>> row(R.matrix.entries[c], R.matrix.entries[c] + R.matrix.lineSizes[c]);
      EXPECT_EQ(row, expected) << "depth " << d << " row " << c;

      if (row.size() == static_cast<std::size_t>(P * P * P)) {
        ++fullRows;
        auto [low, high] = std::minmax_element(row.begin(), row.end(), [](const auto& a, const auto& b) {
          return a.value < b.value;
        });
        EXPECT_EQ(low->value, static_cast<Real>(degree == 1 ? 1.0 / 8 : 1.0 / 64));
        EXPECT_EQ(high->value, static_cast<Real>(degree == 1 ? 1.0 : 27.0 / 64));
        EXPECT_EQ(row.front().value, low->value);  // the corner position (0, 0, 0)
      }
    }
  }
  EXPECT_GT(fullRows, 0) << "the tree has no coarse function with every fine position filled";
}

// A tree without surface has no functions at any depth: the restriction
// and the coarse matrix have no rows.
TYPED_TEST(ColorOctreeRestriction, DepthsWithoutFunctionsGiveEmptyOperators) {
  using Real = typename TypeParam::Real;
  auto tree = octreetest::finishedSampleTree<typename TypeParam::Tree>(std::vector<SurfaceSample<Real>>{}, 3, 0.0);
  ASSERT_EQ(tree->functionCount, std::vector<std::int32_t>(4, 0));
  RestrictionOperator<Real> R;
  R.coarseCount = 5;
  tree->setRestriction(2, R);
  EXPECT_EQ(R.fineCount, 0);
  EXPECT_EQ(R.coarseCount, 0);
  EXPECT_EQ(R.matrix.lineCount, 0);

  SparseMatrix<Real> A, C;
  C.resize(3);
  tree->setCoarseMatrix(A, R, 2, C);
  EXPECT_EQ(C.lineCount, 0);
}

}  // namespace
