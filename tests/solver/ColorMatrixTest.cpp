/*
 * Checks the builders of the sparse value, gradient and combined matrices of a ColorOctree. Each
 * test makes a tree from random or hand-placed samples or triangles, and in most of them build()
 * runs the three builders on it. The results are then compared with dense integrals in double,
 * with plain scalar sums bit for bit, or with the matrices of a second tree or setting. A node's
 * functionIndex is the row and column of its function, with -1 for none, and itemStart to itemEnd
 * is the half-open range of its samples or clipped triangles. Bit comparisons between two trees
 * first require equal function counts, since only then do the rows correspond.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/solver/CellSumsReference.h"
#include "tests/solver/ColorSystemTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using octreetest::Builds;
using octreetest::NodeIndex;

// Fixture for one build, a pairing of polynomial degree and real type. Its helpers are static
// apart from tolerance(), so tests reach them through TestFixture:: and need this-> only for the
// tolerance.
template <class B>
class ColorMatrix : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Node = typename B::Node;
  using Matrix = SparseMatrix<Real>;
  static constexpr int degree = B::degree;
  // Functions per axis that reach one cell: 2 for Degree 1, 3 for Degree 2. A cell with its full
  // set therefore sees 8 or 27 functions, and two functions can overlap only when their owners are
  // at most K - 1 cells apart on each axis.
  static constexpr int K = degree + 1;
  static constexpr bool isFloat = std::is_same<Real, float>::value;
  // Finest depths of the random scenes: cells of width 1/8 (Degree 2) or
  // 1/16 of the data cube (Degree 1).
  static constexpr int D = degree == 1 ? 5 : 3;

  using Scene = systemtest::RandomScene<degree, Real>;
  static Scene scene(bool sampleMode, double low, double high, double cutOff, int seed) {
    return Scene(sampleMode, D, low, high, cutOff, seed);
  }

  // The three builders' matrices: value, gradient, and both with weights.
  struct Matrices {
    Matrix value, gradient, both;
  };
  // Runs the three builders on one tree. finest is a node depth, as in n->depth, while the
  // builders take a depth option, so it is converted first. The checks are EXPECT because a gtest
  // ASSERT cannot be used in a function that returns a value. The weights reach only the combined
  // matrix.
  static Matrices build(Tree& tree, int finest, Real vWeight, Real gWeight) {
    Matrices m;
    const int depth = systemtest::depthOption<degree>(finest);
    EXPECT_EQ(tree.setValueMatrix(depth, m.value, false), 1);
    EXPECT_EQ(tree.setGradientMatrix(depth, m.gradient, false), 1);
    EXPECT_EQ(tree.setValueGradientMatrix(depth, m.both, vWeight, gWeight, false), 1);
    return m;
  }

  // Whether some finest node holds items but lost its own function.
  static bool hasCutDataNode(const Tree& tree, int finest) {
    // An empty item range has itemStart equal to itemEnd, so the strict comparison picks nodes
    // that really hold data. Tests assert this before relying on a cut-off, since a scene in which
    // nothing was cut would not exercise the case.
    for (const Node* n = &tree.root; n; n = Node::nextInPreorder(&tree.root, n))
      if (n->depth == finest && n->data.itemStart < n->data.itemEnd && n->data.functionIndex == -1) return true;
    return false;
  }

  // Rows: one per function, each holding exactly the functions whose owners
  // lie at most K - 1 cells away on every axis, in the order of the owner
  // offsets (dx, then dy, then dz), the diagonal among them.
  static void expectOwnerPairStructure(const Tree& tree, int finest, const Matrix& m) {
    // The index gives the preorder list of nodes and the lookup of a neighbour by cell offset.
    const NodeIndex<Real> index(tree.root);
    // A failed ASSERT here leaves only this helper; the calling test goes on with its next check.
    ASSERT_TRUE(m.rowMajor);
    ASSERT_EQ(m.lineCount, tree.functionCount[static_cast<std::size_t>(finest)]);
    std::int64_t pairs = 0;
    for (const Node* n : index.preorder) {
      if (n->depth != finest || n->data.functionIndex == -1) continue;
      std::vector<std::int32_t> expected;
      // Offsets run from 1 - K to K - 1: -1 to 1 for Degree 1, at most 27 columns, and -2 to 2 for
      // Degree 2, at most 125. The vectors are compared in order, so the nesting of these loops is
      // part of what is checked.
      for (int dx = 1 - K; dx < K; ++dx)
        for (int dy = 1 - K; dy < K; ++dy)
          for (int dz = 1 - K; dz < K; ++dz) {
            // The neighbour can be null, and one that exists may have no function; both leave a
            // gap, so rows near the border or near cut cells are shorter.
            const Node* g = index.neighbor(*n, dx, dy, dz);
            if (g && g->data.functionIndex != -1) expected.push_back(g->data.functionIndex);
          }
      const std::int32_t f = n->data.functionIndex;
      std::vector<std::int32_t> columns;
      for (std::int32_t k = 0; k < m.lineSizes[f]; ++k) columns.push_back(m.entries[f][k].column);
      EXPECT_EQ(columns, expected) << "row " << f;
      pairs += static_cast<std::int64_t>(expected.size());
    }
    // Ties the matrix's own total to the sum over the rows just checked.
    EXPECT_EQ(m.entryCount(), pairs);
  }

  // Every entry (r, c) has a mirror (c, r) with the same bits.
  static ::testing::AssertionResult bitSymmetric(const Matrix& m) {
    // Looks up the mirror of each entry by a linear search of the row numbered by its column, so
    // the matrix has to be square. It stops at the first entry with the right column.
    for (std::int32_t r = 0; r < m.lineCount; ++r)
      for (std::int32_t k = 0; k < m.lineSizes[r]; ++k) {
        const SparseEntry<Real>& e = m.entries[r][k];
        bool found = false;
        for (std::int32_t l = 0; l < m.lineSizes[e.column] && !found; ++l) {
          const SparseEntry<Real>& mirror = m.entries[e.column][l];
          if (mirror.column != r) continue;
          found = true;
          // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, and a NaN
          // matches a NaN with the same bits.
          if (std::memcmp(&mirror.value, &e.value, sizeof(Real)) != 0)
            return ::testing::AssertionFailure() << "(" << r << ", " << e.column << ") = " << e.value << " but mirror "
                                                 << mirror.value;
        }
        if (!found) return ::testing::AssertionFailure() << "(" << r << ", " << e.column << ") has no mirror";
      }
    return ::testing::AssertionSuccess();
  }

  // Every stored entry against the reference (stored entries cover every
  // pair that can be non-zero, by the structure test).
  static void expectEntries(const Matrix& m, const std::vector<double>& reference, std::int32_t count,
                            double tolerance, const char* what) {
    // The tolerance is relative to the largest reference entry, not to each entry, so small
    // entries made by cancellation are not held to their own size. With scale 4 and tolerance
    // 1e-13 the allowed error is 4e-13 everywhere.
    const double scale = systemtest::largestMagnitude(reference);
    // A reference of zeros would give a zero tolerance and show nothing about the integrals, so it
    // is refused.
    ASSERT_GT(scale, 0) << what;
    for (std::int32_t r = 0; r < m.lineCount; ++r)
      for (std::int32_t k = 0; k < m.lineSizes[r]; ++k) {
        const SparseEntry<Real>& e = m.entries[r][k];
        // The reference is a dense row-major array of count x count values. The cast of r comes
        // before the product, so the index is computed in std::size_t and not in 32 bits.
        EXPECT_NEAR(static_cast<double>(e.value), reference[static_cast<std::size_t>(r) * count + e.column],
                    tolerance * scale)
            << what << " (" << r << ", " << e.column << ")";
      }
  }

  // Relative error allowed per entry, about 17 times the machine epsilon of float and about 450
  // times that of double. Checks on sums of entries multiply it further.
  double tolerance() const { return isFloat ? 2e-6 : 1e-13; }
};
TYPED_TEST_SUITE(ColorMatrix, Builds);

// The structure has to hold for each of the three matrices alike, with and without a cut-off,
// because other tests compare them slot by slot.
TYPED_TEST(ColorMatrix, RowsHoldTheOwnerPairsAndAreBitSymmetric) {
  for (bool sampleMode : {true, false})
    for (double cutOff : {0.0, -1.0}) {
      SCOPED_TRACE(std::string(sampleMode ? "samples" : "triangles") + " cutOff " + std::to_string(cutOff));
      auto s = TestFixture::scene(sampleMode, 0.0, 1.0, cutOff, 7);
      auto m = TestFixture::build(*s.tree, TestFixture::D, 3, 0.5);
      for (auto* matrix : {&m.value, &m.gradient, &m.both}) {
        TestFixture::expectOwnerPairStructure(*s.tree, TestFixture::D, *matrix);
        EXPECT_TRUE(TestFixture::bitSymmetric(*matrix));
      }
    }
}

// Compares entries with dense reference integrals on a tree where a negative cut-off has removed
// functions. The references are computed once per scene and serve the three matrices.
TYPED_TEST(ColorMatrix, EntriesMatchTheReferenceIntegralsAndCutCellsAddNothing) {
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, 0.0, 1.0, -1.0, 8);
    // Some data nodes lost their own function, and the reference skips them.
    ASSERT_TRUE(TestFixture::hasCutDataNode(*s.tree, TestFixture::D));
    const auto ref = systemtest::referenceSystem(*s.tree, TestFixture::D, s.fields);
    // Both weights are exact in float, so widening them to double below gives the very weights the
    // builder used.
    const typename TestFixture::Real vWeight = 2.5f, gWeight = 0.75f;
    auto m = TestFixture::build(*s.tree, TestFixture::D, vWeight, gWeight);
    TestFixture::expectEntries(m.value, ref.value, ref.count, this->tolerance(), "value");
    TestFixture::expectEntries(m.gradient, ref.gradient, ref.count, this->tolerance(), "gradient");
    std::vector<double> both(ref.value.size());
    // The combined reference is the weighted sum per entry: a value of 0.4 and a gradient of 2
    // give 2.5 * 0.4 + 0.75 * 2 = 2.5.
    for (std::size_t i = 0; i < both.size(); ++i)
      both[i] = static_cast<double>(vWeight) * ref.value[i] + static_cast<double>(gWeight) * ref.gradient[i];
    TestFixture::expectEntries(m.both, both, ref.count, this->tolerance(), "both");
  }
}

// Compares a tree whose light sample fell below the cut-off with a tree that never had that
// sample. Equal bits show that the sample added nothing, even to functions of neighbouring cells
// that reach into its cell.
TYPED_TEST(ColorMatrix, CutOffCellAddsNothingToTheSurvivingFunctions) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int degree = TestFixture::degree;
  const int finest = systemtest::cutOffSceneDepth(degree);
  const double cutOff = systemtest::cutOffSceneCutOff(degree);
  const auto withLight = systemtest::cutOffScene<degree, Real>(true);
  const auto heavyOnly = systemtest::cutOffScene<degree, Real>(false);
  // One tree of a real type at a time: each is used up before the next.
  auto cut = systemtest::sampleTree<Tree>(withLight, std::vector<std::int32_t>(withLight.size(), 0), finest, cutOff);
  ASSERT_TRUE(TestFixture::hasCutDataNode(*cut, finest));
  // The light sample's cell shares functions that survive.
  const auto* light = cut->locateLeaf(withLight[1].position);
  ASSERT_EQ(light->data.functionIndex, -1);
  const NodeIndex<Real> index(cut->root);
  // The cell's own function is gone, but functions owned by other cells still cover it. Without
  // this the comparison below would hold trivially.
  EXPECT_FALSE(systemtest::cellFunctions<Tree>(index, *light).empty());
  // A copy, because the tree is destroyed before the counts are compared.
  const auto cutCounts = cut->functionCount;
  auto a = TestFixture::build(*cut, finest, 2, 3);
  // light and index refer to nodes of this tree and must not be used from here on. The matrices in
  // a are still read below.
  cut.reset();

  auto plain = systemtest::sampleTree<Tree>(heavyOnly, std::vector<std::int32_t>(heavyOnly.size(), 0), finest, cutOff);
  // Equal counts per depth are needed for row r to mean the same function in both trees.
  ASSERT_EQ(plain->functionCount, cutCounts);
  auto b = TestFixture::build(*plain, finest, 2, 3);
  plain.reset();
  EXPECT_TRUE(systemtest::sameBits(a.value, b.value));
  EXPECT_TRUE(systemtest::sameBits(a.gradient, b.gradient));
  EXPECT_TRUE(systemtest::sameBits(a.both, b.both));

  // Kept, the light sample's points would change those functions' entries.
  auto uncut = systemtest::sampleTree<Tree>(withLight, std::vector<std::int32_t>(withLight.size(), 0), finest, 0.0);
  auto c = TestFixture::build(*uncut, finest, 2, 3);
  // The control: with cut-off 0 the same sample does change the value matrix, so the equalities
  // above are not met by a sample that has no effect anyway.
  EXPECT_FALSE(systemtest::sameBits(a.value, c.value));
}

// The builders against the plain scalar sums, bit for bit, in both forms of
// the kernels: long and odd point runs (dense samples), clipped triangles,
// and cut-offs that leave cells with partial sets of functions.
TYPED_TEST(ColorMatrix, BuildersGiveTheBitsOfThePlainScalarSums) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int D = TestFixture::D;
  const int depth = systemtest::depthOption<TestFixture::degree>(D);
  // A factor of 4^depth makes the value term much larger than the gradient term, so the combined
  // sum is tested with weights of very different size.
  const Real vWeight = static_cast<Real>(std::pow(4.0, depth) * 1.5), gWeight = 0.75f;
  // Computes the scalar sums once, then runs the builders under each kernel form against the same
  // sums. Equal bits require the same terms added in the same order, not just results that are
  // close.
  auto check = [&](Tree& tree) {
    using cellreference::Terms;
    const auto value = cellreference::matrix<Terms::value>(tree, D, 1, 0);
    const auto gradient = cellreference::matrix<Terms::gradient>(tree, D, 0, 1);
    const auto both = cellreference::matrix<Terms::both>(tree, D, vWeight, gWeight);
    cellreference::inBothKernelForms([&] {
      auto m = TestFixture::build(tree, D, vWeight, gWeight);
      EXPECT_TRUE(systemtest::sameBits(m.value, value));
      EXPECT_TRUE(systemtest::sameBits(m.gradient, gradient));
      EXPECT_TRUE(systemtest::sameBits(m.both, both));
    });
  };
  {
    SCOPED_TRACE("dense samples");
    // The enclosing block ends the life of this tree before the scenes below build theirs.
    cellreference::DenseSampleScene<TestFixture::degree, Real> dense(D, 31);
    // The longest run of samples in one finest cell that has a function. Requiring more than 40
    // makes sure that long runs really occur in the scene.
    std::size_t longest = 0;
    for (const auto* n = &dense.tree->root; n; n = TestFixture::Node::nextInPreorder(&dense.tree->root, n))
      if (n->depth == D && n->data.functionIndex != -1)
        longest = std::max(longest, static_cast<std::size_t>(n->data.itemEnd - n->data.itemStart));
    ASSERT_GT(longest, 40u);
    check(*dense.tree);
  }
  for (bool sampleMode : {true, false})
    for (double cutOff : {0.0, -1.0}) {
      SCOPED_TRACE(std::string(sampleMode ? "samples" : "triangles") + " cutOff " + std::to_string(cutOff));
      auto s = TestFixture::scene(sampleMode, 0.0, 1.0, cutOff, 32);
      if (cutOff < 0) {
        ASSERT_TRUE(TestFixture::hasCutDataNode(*s.tree, D));
      }
      check(*s.tree);
    }
}

// Where a cell has its full set, the functions sum to 1 and their gradients to 0. So row r of the
// value matrix sums to the integral of function r, and row r of the gradient matrix to 0. In one
// dimension at Degree 1, a quarter into a cell, the values are 0.75 and 0.25 and the slopes -1 and
// 1 per cell: the first row gives 0.75 * 0.75 + 0.75 * 0.25 = 0.75, the function's own value.
TYPED_TEST(ColorMatrix, PartitionOfUnityGivesRowSumsOfWeightsAndConstantsInTheGradientKernel) {
  using Real = typename TestFixture::Real;
  using Node = typename TestFixture::Node;
  constexpr int degree = TestFixture::degree;
  const int D = TestFixture::D;
  // Degree 1: every corner function of a data cell exists (cutOff 0), up to
  // the data cube's faces. Degree 2: only where the whole 3x3x3
  // neighbourhood of every data cell lies inside the cube.
  const double low = degree == 1 ? 0.0 : 0.3, high = degree == 1 ? 1.0 : 0.7;
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, low, high, 0.0, 9);
    const auto& tree = *s.tree;
    auto m = TestFixture::build(*s.tree, D, 1, 1);

    // The weight of every function, its integral over the surface.
    const std::vector<double> weights = systemtest::functionWeights<typename TestFixture::Tree, Real>(tree, D);
    const NodeIndex<Real> index(tree.root);
    for (const Node* n : index.preorder) {
      if (n->depth != D || n->data.itemStart == n->data.itemEnd) continue;
      // The precondition of both sums: a data cell that lacks even one of its K^3 functions would
      // break the partition of unity there, and the rows would fall short of the weights.
      ASSERT_EQ(systemtest::cellFunctions<typename TestFixture::Tree>(index, *n).size(),
                static_cast<std::size_t>(TestFixture::K * TestFixture::K * TestFixture::K));
    }
    const double weightScale = systemtest::largestMagnitude(weights);
    double gradientScale = 0;
    for (std::int32_t r = 0; r < m.gradient.lineCount; ++r)
      for (std::int32_t k = 0; k < m.gradient.lineSizes[r]; ++k)
        gradientScale = std::fmax(gradientScale, std::fabs(static_cast<double>(m.gradient.entries[r][k].value)));
    ASSERT_GT(weightScale, 0);
    ASSERT_GT(gradientScale, 0);
    for (std::int32_t r = 0; r < m.value.lineCount; ++r) {
      double rowSum = 0, gradientSum = 0;
      for (std::int32_t k = 0; k < m.value.lineSizes[r]; ++k) rowSum += m.value.entries[r][k].value;
      for (std::int32_t k = 0; k < m.gradient.lineSizes[r]; ++k) gradientSum += m.gradient.entries[r][k].value;
      // Ten times the entry tolerance, since a row adds up to 27 entries for Degree 1 and up to
      // 125 for Degree 2, each with its own rounding.
      EXPECT_NEAR(rowSum, weights[static_cast<std::size_t>(r)], this->tolerance() * 10 * weightScale) << r;
      EXPECT_NEAR(gradientSum, 0.0, this->tolerance() * 10 * gradientScale) << r;
    }
  }
}

// The 24-point rule against a tensor-product Gauss rule on the clipped
// triangles (exact for these polynomial degrees), with the 1-D functions
// evaluated whole.
TYPED_TEST(ColorMatrix, EntriesMatchAnIndependentIntegrationOverTheClippedTriangles) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int degree = TestFixture::degree;
  if (TestFixture::isFloat) GTEST_SKIP() << "the float builds round every entry";
  // The 24-point rule is exact to degree 10: products of two trilinear
  // functions (degree 6) on any plane; for the quadratic functions the
  // triangle lies in a plane z = const, leaving degree 8 in x and y.
  std::vector<MeshVertex> vertices = {octreetest::vertexAt(0.11, 0.07, 0.2), octreetest::vertexAt(0.83, 0.31, 0.45),
                                      octreetest::vertexAt(0.35, 0.92, 0.71)};
  // Puts the triangle in the plane z = 13/32, strictly between the cell faces at 3/8 and 1/2, so
  // that it does not lie on a face shared by two layers of cells.
  if (degree == 2)
    for (MeshVertex& v : vertices) v[2] = 0.40625f;
  const std::vector<Triangle> triangles = {octreetest::triangleOf(0, 1, 2)};
  const int D = 3;
  auto tree = systemtest::meshTree<Tree>(vertices, triangles, systemtest::depthOption<degree>(D), 0.0);
  // One input triangle must have been clipped into more than ten pieces, or the test would hardly
  // cover sums over several cells.
  ASSERT_GT(tree->triangles.size(), 10u);
  auto m = TestFixture::build(*tree, D, 1, 1);

  // Gauss-Legendre nodes and weights on [0, 1], 8 points.
  double node[8], weight[8];
  for (int i = 0; i < 8; ++i) {
    // Starting guess for root i of the Legendre polynomial P8, close enough for Newton's method to
    // reach that root. For i = 0 it is cos(0.2772) = 0.9618, and the root is 0.9603.
    double x = std::cos(3.14159265358979323846 * (i + 0.75) / 8.5);
    double derivative = 0;
    // A fixed number of Newton steps, far more than the convergence needs, takes the place of a
    // stopping test.
    for (int iteration = 0; iteration < 100; ++iteration) {
      double p0 = 1, p1 = x;
      for (int k = 2; k <= 8; ++k) {
        // The three-term recurrence for Legendre polynomials; k = 2 gives (3 x x - 1) / 2. After
        // the loop p1 holds P8(x) and p0 holds P7(x).
        const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // P8'(x) from P8 and P7. The divisor is not zero, because the roots lie strictly inside (-1,
      // 1).
      derivative = 8 * (x * p1 - p0) / (x * x - 1);
      x -= p1 / derivative;
    }
    // Moves the node from [-1, 1] to [0, 1]. The weight is halved for the same reason: the usual
    // numerator 2 becomes 1, and the eight weights sum to 1.
    node[i] = 0.5 * (x + 1);
    weight[i] = 1.0 / ((1 - x * x) * derivative * derivative);
  }

  const NodeIndex<Real> index(tree->root);
  const std::int32_t count = tree->functionCount[static_cast<std::size_t>(D)];
  std::vector<double> value(static_cast<std::size_t>(count) * count, 0.0), gradient(value.size(), 0.0);
  // One normal serves for each piece, as the pieces come from a single flat triangle. The
  // projection below takes it to have unit length.
  const Point3<double> normal = tree->triangleNormals[0].template as<double>();
  for (const auto* n : index.preorder) {
    if (n->depth != D || n->data.functionIndex == -1) continue;
    // The functions that reach this cell. Looping over ordered pairs of them fills both (f, g) and
    // (g, f) of the dense arrays, and other pairs contribute nothing here.
    const auto functions = systemtest::cellFunctions<Tree>(index, *n);
    for (std::int32_t item = n->data.itemStart; item < n->data.itemEnd; ++item) {
      const Triangle& t = tree->triangles[static_cast<std::size_t>(item)];
      const Point3<double> a = tree->vertexPositions[static_cast<std::size_t>(t[0])].template as<double>();
      const Point3<double> b = tree->vertexPositions[static_cast<std::size_t>(t[1])].template as<double>();
      const Point3<double> c = tree->vertexPositions[static_cast<std::size_t>(t[2])].template as<double>();
      // (u, v) -> a + u (b - a) + u v (c - b); doubled area element |(b - a) x (c - a)| u du dv.
      const double doubledArea = length(cross(b - a, c - a));
      // Weights in doubled-area units, as the tree's rule.
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
          const double u = node[i], v = node[j];
          // The map collapses the edge u = 0 of the unit square onto corner a. The integrand has
          // degree at most 8 in u and the area element adds one more, within the degree 15 that
          // eight Gauss points integrate exactly.
          const Point3<double> p = a + (b - a) * u + (c - b) * (u * v);
          // The weights of one piece sum to doubledArea: the factor u integrates to 1/2, which the
          // leading 2 cancels. A triangle of area 0.5 has doubledArea 1 and total weight 2 * 1 *
          // 0.5 = 1.
          const double w = 2 * doubledArea * u * weight[i] * weight[j];
          for (const auto& f : functions)
            for (const auto& g : functions) {
              const std::size_t at = static_cast<std::size_t>(f.index) * count + g.index;
              value[at] += w * f.value(*tree, D, p) * g.value(*tree, D, p);
              Point3<double> df = f.gradient(*tree, D, p, *n), dg = g.gradient(*tree, D, p, *n);
              // Removes the part of the gradient along the normal, leaving the derivative within
              // the surface. The gradient matrix is compared with products of these tangential
              // parts.
              df = df - normal * dot(df, normal);
              dg = dg - normal * dot(dg, normal);
              gradient[at] += w * dot(df, dg);
            }
        }
    }
  }
  TestFixture::expectEntries(m.value, value, count, 1e-12, "value");
  TestFixture::expectEntries(m.gradient, gradient, count, 1e-12, "gradient");
}

// The single-term builders must give the bits of the combined builder with weights (1, 0) and (0,
// 1). With general weights the combined entries match the weighted sum only up to rounding.
TYPED_TEST(ColorMatrix, ValueAndGradientBuildersApplyNoWeight) {
  using Real = typename TestFixture::Real;
  for (bool sampleMode : {true, false}) {
    SCOPED_TRACE(sampleMode ? "samples" : "triangles");
    auto s = TestFixture::scene(sampleMode, 0.0, 1.0, 0.0, 10);
    const int depth = systemtest::depthOption<TestFixture::degree>(TestFixture::D);
    typename TestFixture::Matrix value, gradient, valueOnly, gradientOnly, both;
    s.tree->setValueMatrix(depth, value, false);
    s.tree->setGradientMatrix(depth, gradient, false);
    s.tree->setValueGradientMatrix(depth, valueOnly, 1, 0, false);
    s.tree->setValueGradientMatrix(depth, gradientOnly, 0, 1, false);
    EXPECT_TRUE(systemtest::sameBits(value, valueOnly));
    EXPECT_TRUE(systemtest::sameBits(gradient, gradientOnly));

    // Large weights, as the run passes them (vWeight times 4^depth).
    const Real vWeight = static_cast<Real>(std::pow(4.0, depth) * 1.5), gWeight = 0.25;
    s.tree->setValueGradientMatrix(depth, both, vWeight, gWeight, false);
    double scale = 0;
    for (std::int32_t r = 0; r < both.lineCount; ++r)
      for (std::int32_t k = 0; k < both.lineSizes[r]; ++k) scale = std::fmax(scale, std::fabs(double(both.entries[r][k].value)));
    // The same slot k is read in three matrices, which relies on their rows listing the same
    // columns in the same order.
    for (std::int32_t r = 0; r < both.lineCount; ++r)
      for (std::int32_t k = 0; k < both.lineSizes[r]; ++k) {
        const double expected = static_cast<double>(vWeight) * value.entries[r][k].value +
                                static_cast<double>(gWeight) * gradient.entries[r][k].value;
        EXPECT_NEAR(both.entries[r][k].value, expected, this->tolerance() * 10 * scale);
      }
  }
}

// Adds copies of existing samples with a zero normal, whose length, and so whose weight, is 0. The
// positions lie in cells that are already occupied, so the set of functions stays the same and the
// matrices must agree bit for bit.
TYPED_TEST(ColorMatrix, SamplesWithoutWeightAreLeftOut) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  platform::srand(12);
  std::vector<SurfaceSample<Real>> samples;
  std::vector<std::int32_t> sources;
  systemtest::boxSamples(60, 0.0, 1.0, samples, sources);
  auto plain = systemtest::sampleTree<Tree>(samples, sources, TestFixture::D, 0.0);
  const auto plainCounts = plain->functionCount;
  auto a = TestFixture::build(*plain, TestFixture::D, 2, 3);
  plain.reset();
  // Samples without a normal in cells that hold others: the tree is the same.
  for (int s = 0; s < 60; s += 7) {
    // A copy and not a reference, because push_back may move the vector's storage.
    SurfaceSample<Real> empty = samples[static_cast<std::size_t>(s)];
    empty.normal = Point3<Real>();
    samples.push_back(empty);
    // sources runs parallel to samples, so each added sample needs an entry too.
    sources.push_back(0);
  }
  auto withEmpty = systemtest::sampleTree<Tree>(samples, sources, TestFixture::D, 0.0);
  ASSERT_EQ(withEmpty->functionCount, plainCounts);
  auto b = TestFixture::build(*withEmpty, TestFixture::D, 2, 3);
  EXPECT_TRUE(systemtest::sameBits(a.value, b.value));
  EXPECT_TRUE(systemtest::sameBits(a.gradient, b.gradient));
  EXPECT_TRUE(systemtest::sameBits(a.both, b.both));
}

// Drives the steps behind the builders by hand on a lone cell: set up the rows, scatter a known
// block twice, then compact. Two equal samples make the cell, and it has its full set of N
// functions.
TYPED_TEST(ColorMatrix, RowSetUpAndScatterOnASingleCell) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  constexpr int N = Tree::cellFunctionCount;
  SurfaceSample<Real> sample;
  sample.position = Point3<Real>(Real(0.3), Real(0.6), Real(0.45));
  sample.normal = Point3<Real>(0, Real(0.5), 0);
  const int D = 3;
  auto tree = systemtest::sampleTree<Tree, Real>({sample, sample}, {0, 0}, D, 0.0);
  typename TestFixture::Matrix m;
  EXPECT_EQ(tree->initMatrixRows(D, m), 2);
  ASSERT_EQ(m.lineCount, N);
  const auto* cell = tree->locateLeaf(sample.position);
  const std::int32_t f = cell->data.functionIndex;
  for (std::int32_t r = 0; r < m.lineCount; ++r) {
    // Before compaction the rows have the same fixed number of slots, and the diagonal column is
    // already in its place.
    ASSERT_EQ(m.lineSizes[r], Tree::rowSlotCount);
    EXPECT_EQ(m.entries[r][Tree::ownRowSlot].column, r);
  }

  // Entry (n, m) of the block is n + N m: each pair lands once in each of
  // its two mirror entries, the diagonal once.
  typename Tree::CellBlock block;
  // Only n <= k carries real values. The -1 below the diagonal is a marker: if the scatter read
  // it, the sums would be wrong. For N = 8 the pair (1, 2) holds 1 + 8 * 2 = 17.
  for (int n = 0; n < N; ++n)
    for (int k = 0; k < N; ++k) block[n][k] = k >= n ? n + N * k : -1;
  // Scattering the same block twice checks that entries accumulate and are not overwritten. The
  // pair (1, 2) must end as 34 in both of its mirror entries.
  Tree::addCellMatrix(m, block, f);
  Tree::addCellMatrix(m, block, f);
  Tree::compactMatrixRows(m);
  // A lone cell: all its functions see each other, and nothing else.
  EXPECT_EQ(m.entryCount(), N * N);
  const NodeIndex<Real> index(tree->root);
  const auto functions = systemtest::cellFunctions<Tree>(index, *cell);
  ASSERT_EQ(functions.size(), static_cast<std::size_t>(N));
  for (int n = 0; n < N; ++n)
    for (int k = 0; k < N; ++k) {
      const std::int32_t row = functions[static_cast<std::size_t>(n)].index;
      const std::int32_t column = functions[static_cast<std::size_t>(k)].index;
      const double expected = 2.0 * (k >= n ? n + N * k : k + N * n);
      bool found = false;
      // The column is searched for, because a row is ordered by owner offset and not by the
      // function's place in the cell.
      for (std::int32_t e = 0; e < m.lineSizes[row]; ++e)
        if (m.entries[row][e].column == column) {
          found = true;
          EXPECT_EQ(static_cast<double>(m.entries[row][e].value), expected) << n << ", " << k;
        }
      EXPECT_TRUE(found) << n << ", " << k;
    }
}

// A tree without samples must still report success, empty the matrix and print the bar. A tree
// with cut cells must finish its bar as a single line.
TYPED_TEST(ColorMatrix, EmptyTreeAndTheProgressBar) {
  using Tree = typename TestFixture::Tree;
  auto empty = systemtest::sampleTree<Tree, typename TestFixture::Real>({}, {}, TestFixture::D, 0.0);
  typename TestFixture::Matrix m;
  // Leaves old rows in the matrix, so a line count of 0 afterwards shows that the builder cleared
  // them.
  m.resize(3);
  m.setRowSize(1, 4);
  testsupport::CaptureStdout capture;
  EXPECT_EQ(empty->setGradientMatrix(systemtest::depthOption<TestFixture::degree>(TestFixture::D), m, true), 1);
  const std::string out = capture.take();
  EXPECT_EQ(m.lineCount, 0);
  EXPECT_NE(out.find("[....................] Setting Matrix: "), std::string::npos) << out;

  // Cells whose functions were all cut still count in the bar's total.
  auto s = TestFixture::scene(true, 0.0, 1.0, -1.0, 13);
  ASSERT_TRUE(TestFixture::hasCutDataNode(*s.tree, TestFixture::D));
  testsupport::CaptureStdout again;
  s.tree->setValueMatrix(systemtest::depthOption<TestFixture::degree>(TestFixture::D), m, true);
  const std::string bar = again.take();
  EXPECT_NE(bar.find("[....................] Setting Matrix: "), std::string::npos) << bar;
  // The first newline must be the last character, so the bar is redrawn on one line and ended
  // once.
  EXPECT_EQ(bar.find('\n'), bar.size() - 1) << bar;
}

}  // namespace

// Points of triangles in no group add nothing to the value term and all
// they add to the gradient term; the value matrices of two complementary
// groupings sum to the value matrix of the whole surface.
TYPED_TEST(ColorMatrix, GrouplessTrianglesAddOnlyToTheGradientTerm) {
  using Tree = typename TestFixture::Tree;
  using Real = typename TestFixture::Real;
  platform::srand(31);
  std::vector<SurfaceSample<Real>> samples;
  std::vector<std::int32_t> sources;
  systemtest::boxSamples(80, 0.0, 1.0, samples, sources);
  auto tree = systemtest::sampleTree<Tree>(samples, sources, TestFixture::D, 0.0);
  // Takes the last source as the largest, so this holds for sources in ascending order.
  const std::int32_t sourceCount = sources.back() + 1;
  // One tree serves throughout. Only its triangleGroups change between builds, so the functions
  // and the row structure stay fixed and the matrices can be compared slot by slot.
  const auto whole = TestFixture::build(*tree, TestFixture::D, 2, 3);
  const auto gradientOnly = TestFixture::build(*tree, TestFixture::D, 0, 3);

  tree->triangleGroups = TriangleGroups(std::vector<std::int32_t>(sourceCount, TriangleGroups::none), 1);
  const auto none = TestFixture::build(*tree, TestFixture::D, 2, 3);
  for (std::int32_t r = 0; r < none.value.lineCount; ++r)
    for (std::int32_t k = 0; k < none.value.lineSizes[r]; ++k) EXPECT_EQ(none.value.entries[r][k].value, 0);
  EXPECT_TRUE(systemtest::sameBits(none.gradient, whole.gradient));
  // With no group at all, weights (2, 3) must give the bits of weights (0, 3): the value term
  // drops out and the gradient term is untouched.
  EXPECT_TRUE(systemtest::sameBits(none.both, gradientOnly.both));

  std::vector<std::int32_t> even(sourceCount), odd(sourceCount);
  for (std::int32_t t = 0; t < sourceCount; ++t) {
    // The two lists split the sources between them: of five sources, even keeps 0, 2 and 4 and odd
    // keeps 1 and 3. Each source is in a group exactly once, so no value term is lost or counted
    // twice.
    even[t] = t % 2 == 0 ? 0 : TriangleGroups::none;
    odd[t] = t % 2 == 1 ? 0 : TriangleGroups::none;
  }
  tree->triangleGroups = TriangleGroups(even, 1);
  const auto a = TestFixture::build(*tree, TestFixture::D, 2, 3);
  tree->triangleGroups = TriangleGroups(odd, 1);
  const auto b = TestFixture::build(*tree, TestFixture::D, 2, 3);
  double scale = 0;
  for (std::int32_t r = 0; r < whole.value.lineCount; ++r)
    for (std::int32_t k = 0; k < whole.value.lineSizes[r]; ++k)
      scale = std::max(scale, std::fabs(static_cast<double>(whole.value.entries[r][k].value)));
  ASSERT_GT(scale, 0);
  // The two halves are rounded separately and add the points in another order than the whole, so
  // their sum is compared with a tolerance and not by bits.
  for (std::int32_t r = 0; r < whole.value.lineCount; ++r)
    for (std::int32_t k = 0; k < whole.value.lineSizes[r]; ++k)
      EXPECT_NEAR(static_cast<double>(a.value.entries[r][k].value) + static_cast<double>(b.value.entries[r][k].value),
                  static_cast<double>(whole.value.entries[r][k].value), this->tolerance() * 4 * scale)
          << "(" << r << ", " << k << ")";
}
