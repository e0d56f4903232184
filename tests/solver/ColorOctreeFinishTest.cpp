#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "console/MemoryUsage.h"
#include "geometry/TriangleQuadrature.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using octreetest::Builds;
using octreetest::NodeIndex;

template <class B>
class ColorOctreeFinish : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Point = typename B::Point;
  using Node = typename B::Node;
  using Sample = SurfaceSample<Real>;
  static constexpr int low = B::degree == 1 ? 0 : -1;

  void buildFromSamples(const std::vector<Sample>& samples, int D, double cutOff) {
    tree = octreetest::finishedSampleTree<Tree>(samples, D, cutOff);
  }

  static Sample sampleAt(double x, double y, double z, double weight) {
    Sample s;
    s.position = Point(static_cast<Real>(x), static_cast<Real>(y), static_cast<Real>(z));
    s.normal = Point(0, static_cast<Real>(weight), 0);
    return s;
  }

  // Every depth's functions are numbered 0, 1, ... in pre-order and counted
  // by functionCount.
  void expectConsecutiveInPreorder() const {
    const int D = static_cast<int>(tree->functionCount.size()) - 1;
    std::vector<std::int32_t> next(static_cast<std::size_t>(D) + 1, 0);
    for (const Node* n = &tree->root; n; n = Node::nextInPreorder(&tree->root, n)) {
      if (n->data.functionIndex == -1) continue;
      ASSERT_LE(n->depth, D);
      EXPECT_EQ(n->data.functionIndex, next[static_cast<std::size_t>(n->depth)]++) << "depth " << n->depth;
    }
    EXPECT_EQ(next, tree->functionCount);
  }

  // The integral over the surface of the depth-D function of node f, from
  // the points of every data node whose block holds f, each function
  // evaluated as a whole piecewise polynomial.
  double bruteForceWeight(const NodeIndex<Real>& index, const Node& f, int D) const {
    double weight = 0;
    const std::int32_t first = tree->functionData.depthStart(D);
    for (int dx = -1; dx <= -low; ++dx)
      for (int dy = -1; dy <= -low; ++dy)
        for (int dz = -1; dz <= -low; ++dz) {
          const Node* data = index.neighbor(f, dx, dy, dz);
          if (!data || data->data.itemStart == data->data.itemEnd) continue;
          for (std::int32_t item = data->data.itemStart; item < data->data.itemEnd; ++item) {
            std::vector<Point3<double>> points;
            std::vector<double> weights;
            if (tree->usePointSamples) {
              const Sample& s = tree->samples[static_cast<std::size_t>(item)];
              points.push_back(s.position.template as<double>());
              weights.push_back(length(s.normal.template as<double>()));
            } else {
              const Triangle& t = tree->triangles[static_cast<std::size_t>(item)];
              TriangleQuadrature24 rule;
              rule.setTriangle(tree->vertexPositions[static_cast<std::size_t>(t[0])],
                               tree->vertexPositions[static_cast<std::size_t>(t[1])],
                               tree->vertexPositions[static_cast<std::size_t>(t[2])]);
              for (int k = 0; k < TriangleQuadrature24::pointCount; ++k) {
                points.push_back(rule.points[k]);
                weights.push_back(rule.weights[k]);
              }
            }
            for (std::size_t k = 0; k < points.size(); ++k) {
              double value = weights[k];
              for (int axis = 0; axis < 3; ++axis)
                value *= tree->functionData.functions[static_cast<std::size_t>(first + f.cellIndex(axis))](points[k][axis]);
              weight += value;
            }
          }
        }
    return weight;
  }

  // The whole numbering against its definition: the finest functions are
  // the block nodes of the data nodes (all of which exist inside the root
  // cell) whose weight reaches cutOff / 4^D; a coarser node has a function
  // when a node of the next depth with a function lies in its window.
  void expectNumberingByDefinition(double cutOff) const {
    const int D = static_cast<int>(tree->functionCount.size()) - 1;
    const NodeIndex<Real> index(tree->root);
    const int cells = 1 << D;
    std::map<const Node*, bool> candidates;
    for (const Node* n : index.preorder) {
      if (n->depth != D || n->data.itemStart == n->data.itemEnd) continue;
      for (int dx = low; dx <= 1; ++dx)
        for (int dy = low; dy <= 1; ++dy)
          for (int dz = low; dz <= 1; ++dz) {
            const int i = n->cellIndex(0) + dx, j = n->cellIndex(1) + dy, k = n->cellIndex(2) + dz;
            if (i < 0 || j < 0 || k < 0 || i >= cells || j >= cells || k >= cells) continue;
            const Node* block = index.find(D, i, j, k);
            EXPECT_NE(block, nullptr) << "block node inside the root cell is missing";
            if (block) candidates[block] = true;
          }
    }
    const double threshold = cutOff / std::pow(4.0, D);
    for (const Node* n : index.preorder) {
      if (n->depth != D) continue;
      if (!candidates.count(n)) {
        EXPECT_EQ(n->data.functionIndex, -1);
        continue;
      }
      const double weight = bruteForceWeight(index, *n, D);
      if (std::fabs(weight - threshold) <= 1e-5 * threshold) continue;  // too close to call
      EXPECT_EQ(n->data.functionIndex != -1, weight >= threshold) << "weight " << weight << " threshold " << threshold;
    }
    const int window = B::degree == 1 ? 3 : 4;
    for (const Node* n : index.preorder) {
      if (n->depth >= D) continue;
      bool finer = false;
      for (int i = 0; i < window; ++i)
        for (int j = 0; j < window; ++j)
          for (int k = 0; k < window; ++k) {
            const Node* fine = index.find(n->depth + 1, 2 * n->cellIndex(0) - 1 + i, 2 * n->cellIndex(1) - 1 + j,
                                          2 * n->cellIndex(2) - 1 + k);
            finer = finer || (fine && fine->data.functionIndex != -1);
          }
      EXPECT_EQ(n->data.functionIndex != -1, finer) << "depth " << n->depth;
    }
  }

  std::unique_ptr<Tree> tree;
};
TYPED_TEST_SUITE(ColorOctreeFinish, Builds);

TYPED_TEST(ColorOctreeFinish, SingleSampleGivesTheFunctionsOfItsCellBlock) {
  using Node = typename TypeParam::Node;
  const int D = TypeParam::Tree::finestDepth(3);
  // Degree 1: the cell's 8 corners; degree 2: the 27 centres around an
  // inner cell, 8 around a corner cell of the data cube.
  struct Case {
    double x, y, z;
    std::int32_t degree1, degree2;
  };
  const Case cases[] = {{0.3, 0.6, 0.2, 8, 27}, {0.01, 0.02, 0.03, 8, 8}, {0.99, 0.01, 0.999, 8, 8}};
  for (const Case& c : cases) {
    this->buildFromSamples({this->sampleAt(c.x, c.y, c.z, 0.25)}, D, 0.0);
    auto& tree = *this->tree;
    const std::int32_t expected = TypeParam::degree == 1 ? c.degree1 : c.degree2;
    ASSERT_EQ(tree.functionCount.size(), static_cast<std::size_t>(D) + 1);
    EXPECT_EQ(tree.functionCount[static_cast<std::size_t>(D)], expected);
    const Node* data = tree.locateLeaf(tree.samples[0].position);
    ASSERT_EQ(data->depth, D);
    const NodeIndex<typename TypeParam::Real> index(tree.root);
    int inBlock = 0;
    for (int dx = TestFixture::low; dx <= 1; ++dx)
      for (int dy = TestFixture::low; dy <= 1; ++dy)
        for (int dz = TestFixture::low; dz <= 1; ++dz) {
          const Node* n = index.neighbor(*data, dx, dy, dz);
          if (n) {
            EXPECT_NE(n->data.functionIndex, -1);
            ++inBlock;
          }
        }
    EXPECT_EQ(inBlock, expected);
    for (int d = 0; d < D; ++d) EXPECT_GT(tree.functionCount[static_cast<std::size_t>(d)], 0) << d;
    this->expectConsecutiveInPreorder();
    this->expectNumberingByDefinition(0.0);
  }
}

TYPED_TEST(ColorOctreeFinish, WeightAtTheThresholdKeepsItsFunction) {
  const int D = TypeParam::Tree::finestDepth(3);
  const double scale = std::pow(4.0, D);
  // Degree 1: a sample on a grid point (cell width 1/8) is its cell's upper
  // corner, where that corner's function is 1 and the other seven are 0.
  // Degree 2: at a cell centre the cell's own function is 0.75^3, each
  // neighbour's at most 0.75^2 / 8.
  const double x = TypeParam::degree == 1 ? 0.375 : 0.4375, y = TypeParam::degree == 1 ? 0.625 : 0.5625;
  const double z = TypeParam::degree == 1 ? 0.25 : 0.3125;
  const double weight = TypeParam::degree == 1 ? 0.5 : 0.75 * 0.75 * 0.75;
  const auto sample = this->sampleAt(x, y, z, TypeParam::degree == 1 ? 0.5 : 1.0);

  this->buildFromSamples({sample}, D, weight * scale);
  EXPECT_EQ(this->tree->functionCount[static_cast<std::size_t>(D)], 1);
  for (int d = 0; d < D; ++d) EXPECT_GE(this->tree->functionCount[static_cast<std::size_t>(d)], 1);
  this->expectConsecutiveInPreorder();

  this->buildFromSamples({sample}, D, std::nextafter(weight * scale, 2 * weight * scale));
  // Nothing is left at any depth once the last finest function goes.
  EXPECT_EQ(this->tree->functionCount, std::vector<std::int32_t>(static_cast<std::size_t>(D) + 1, 0));
}

TYPED_TEST(ColorOctreeFinish, RandomSampleTreesAreNumberedByDefinition) {
  using Sample = typename TestFixture::Sample;
  for (int round = 0; round < 3; ++round) {
    platform::srand(static_cast<std::uint32_t>(21 + round));
    std::vector<Sample> samples;
    std::vector<std::int32_t> sources;
    octreetest::clusteredSamples(600 + 300 * round, samples, sources);
    const int D = TypeParam::Tree::finestDepth(3 + round);
    std::vector<std::int32_t> previousCounts, uncutCounts;
    // A rising cut-off can only remove functions, at every depth.
    for (double cutOff : {0.0, 1.0, 30.0, 300.0}) {
      this->buildFromSamples(samples, D, cutOff);
      this->expectConsecutiveInPreorder();
      this->expectNumberingByDefinition(cutOff);
      for (std::size_t d = 0; d < previousCounts.size(); ++d)
        EXPECT_LE(this->tree->functionCount[d], previousCounts[d]) << "depth " << d;
      previousCounts = this->tree->functionCount;
      if (uncutCounts.empty()) uncutCounts = previousCounts;
    }
    EXPECT_LT(previousCounts[static_cast<std::size_t>(D)], uncutCounts[static_cast<std::size_t>(D)] * 3 / 4)
        << "the cut-off bites";
  }
}

// All the data under one deep node, so the set-up's walks share that
// node's ancestors throughout.
TYPED_TEST(ColorOctreeFinish, TreeWithDataInOneSmallRegionIsNumberedByDefinition) {
  platform::srand(62);
  for (const auto& box : octreetest::smallBoxes) {
    this->buildFromSamples(octreetest::boxSamples<typename TypeParam::Real>(60, box, 0.03),
                           TypeParam::Tree::finestDepth(6), 0.0);
    this->expectConsecutiveInPreorder();
    this->expectNumberingByDefinition(0.0);
  }
}

TYPED_TEST(ColorOctreeFinish, RandomMeshTreesAreNumberedByDefinition) {
  using Tree = typename TypeParam::Tree;
  for (int round = 0; round < 2; ++round) {
    platform::srand(static_cast<std::uint32_t>(31 + round));
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> meshTriangles;
    octreetest::clusteredMesh(60, 0.05, vertices, meshTriangles);
    const double cutOff = round == 0 ? 0.0 : 5e-3;
    this->tree = std::make_unique<Tree>();
    EXPECT_EQ(this->tree->buildFromMesh(vertices, meshTriangles, 3 + round, cutOff), 1);
    EXPECT_FALSE(this->tree->usePointSamples);
    this->expectConsecutiveInPreorder();
    this->expectNumberingByDefinition(cutOff);
  }
}

TYPED_TEST(ColorOctreeFinish, BasisCachesAndMemoryPeakAreSetUp) {
  const int D = TypeParam::Tree::finestDepth(2);
  peakMemoryMB<TypeParam::degree, typename TypeParam::Real>() = 0;
  this->buildFromSamples({this->sampleAt(0.2, 0.4, 0.6, 1.0)}, D, 1e-5);
  const auto& tree = *this->tree;
  EXPECT_EQ(tree.functionData.depth, D);
  EXPECT_EQ(tree.functionData.domainEnd, TypeParam::degree == 1 ? 2.0 : 1.0);
  EXPECT_EQ(tree.functionData.cornerIndexed, TypeParam::degree == 1);
  EXPECT_EQ(tree.neighborCache3.depth, D);
  EXPECT_EQ(tree.neighborCache5.depth, TypeParam::degree == 2 ? D : -1);
  EXPECT_GT((peakMemoryMB<TypeParam::degree, typename TypeParam::Real>()), 0.0);
}

TYPED_TEST(ColorOctreeFinish, NoDataLeavesEveryDepthWithoutFunctions) {
  this->buildFromSamples({}, TypeParam::Tree::finestDepth(3), 0.0);
  EXPECT_EQ(this->tree->functionCount,
            std::vector<std::int32_t>(static_cast<std::size_t>(TypeParam::Tree::finestDepth(3)) + 1, 0));
  EXPECT_EQ(this->tree->root.data.functionIndex, -1);
}

TYPED_TEST(ColorOctreeFinish, FinestDepthOutsideTheNodeRangeEndsTheRun) {
  using Tree = typename TypeParam::Tree;
  EXPECT_EXIT(
      {
        Tree tree;
        tree.finishTree(15, 0.0);
      },
      ::testing::ExitedWithCode(1), "finest depth must lie in 0 .. 14");
  EXPECT_EXIT(
      {
        Tree tree;
        tree.usePointSamples = true;
        tree.addSamples({}, {}, -1, false);
      },
      ::testing::ExitedWithCode(1), "Tree depth -1 is not supported");
}

}  // namespace

namespace {

template <class B>
class CornerFunctionFinish : public ColorOctreeFinish<B> {};
TYPED_TEST_SUITE(CornerFunctionFinish, octreetest::CornerBuilds);

TYPED_TEST(CornerFunctionFinish, SurfaceOnACellsUpperFaceGoesToTheCellAbove) {
  using Node = typename TypeParam::Node;
  using Real = typename TypeParam::Real;
  const int D = TypeParam::Tree::finestDepth(3);
  const double width = 2.0 / (1 << D);  // 1/8
  // Samples on the plane z = 0.5, the upper face of the cells below it,
  // where those cells' own functions are zero, in cells two apart; one more
  // sample shares the cell of the first with a point inside it, which keeps
  // that cell's own function, and one lies off the plane.
  std::vector<typename TestFixture::Sample> samples;
  for (const double x : {0.3, 0.55, 0.8})
    for (const double y : {0.2, 0.55, 0.8}) samples.push_back(this->sampleAt(x, y, 0.5, 0.01));
  samples.push_back(this->sampleAt(0.31, 0.21, 0.5 - width / 2, 0.01));
  samples.push_back(this->sampleAt(0.9, 0.9, 0.3, 0.01));
  this->buildFromSamples(samples, D, 1e-5);
  const auto& tree = *this->tree;

  ASSERT_EQ(tree.samples.size(), samples.size());
  double weight = 0;
  for (const auto& s : tree.samples) weight += static_cast<double>(s.normal.y);
  EXPECT_NEAR(weight, 0.01 * samples.size(), 1e-6);
  for (const Node* node = &tree.root; node; node = Node::nextInPreorder(&tree.root, node)) {
    if (node->data.itemStart == node->data.itemEnd) continue;
    // Every cell with surface keeps its own function, so its points count.
    EXPECT_NE(node->data.functionIndex, -1);
    for (std::int32_t l = node->data.itemStart; l < node->data.itemEnd; ++l) {
      const auto& p = tree.samples[static_cast<std::size_t>(l)].position;
      const double lowZ = node->cellIndex(2) * width;
      const bool sharesTheKeptCell = p.x == Real(0.3) && p.y == Real(0.2);
      if (p.z != Real(0.5) || sharesTheKeptCell) {
        EXPECT_EQ(tree.locateLeaf(p), node) << p.x << " " << p.y << " " << p.z;
      } else {
        EXPECT_EQ(lowZ, 0.5) << p.x << " " << p.y;  // the cell above, whose lower face it is
      }
    }
  }
  this->expectConsecutiveInPreorder();
}

TYPED_TEST(CornerFunctionFinish, SurfaceAFloatStepBelowAnUpperFaceGoesToTheCellAbove) {
  using Node = typename TypeParam::Node;
  const int D = TypeParam::Tree::finestDepth(3);
  const double width = 2.0 / (1 << D);
  // The plane one float step below z = 0.5, as a float mesh fitted there
  // gives it: in the double builds too it counts as lying on the face.
  const double z = static_cast<double>(std::nextafter(0.5f, 0.0f));
  std::vector<typename TestFixture::Sample> samples;
  for (const double x : {0.3, 0.55, 0.8})
    for (const double y : {0.2, 0.55, 0.8}) samples.push_back(this->sampleAt(x, y, z, 0.01));
  this->buildFromSamples(samples, D, 1e-5);
  const auto& tree = *this->tree;
  int dataNodes = 0;
  for (const Node* node = &tree.root; node; node = Node::nextInPreorder(&tree.root, node)) {
    if (node->data.itemStart == node->data.itemEnd) continue;
    ++dataNodes;
    EXPECT_NE(node->data.functionIndex, -1);
    EXPECT_EQ(node->cellIndex(2) * width, 0.5);
  }
  EXPECT_EQ(dataNodes, 9);
  this->expectConsecutiveInPreorder();
}

TYPED_TEST(CornerFunctionFinish, ACellThatLosesItsFunctionWhenANeighboursSurfaceMovesMovesToo) {
  using Node = typename TypeParam::Node;
  const int D = TypeParam::Tree::finestDepth(3);
  const double width = 2.0 / (1 << D);  // 1/8; the cut-off threshold is 1e-5 / 4^4
  // Two samples a float step below z = 0.5, in the cells on either side of
  // x = 0.5. The own function of the right cell (its lower corner) weighs
  // too little on its own sample but enough with the left one's; the left
  // cell's own function, at the far corner, weighs almost nothing, so the
  // left sample moves up first and takes the right cell's function along.
  const double z = static_cast<double>(std::nextafter(0.5f, 0.0f));
  this->buildFromSamples({this->sampleAt(0.5 - 1e-4, 0.5 + 1e-4, z, 0.1), this->sampleAt(0.5 + 1e-4, 0.5 + 1e-4, z, 0.1)},
                         D, 1e-5);
  const auto& tree = *this->tree;
  int dataNodes = 0;
  for (const Node* node = &tree.root; node; node = Node::nextInPreorder(&tree.root, node)) {
    if (node->data.itemStart == node->data.itemEnd) continue;
    ++dataNodes;
    EXPECT_NE(node->data.functionIndex, -1) << node->cellIndex(0);
    EXPECT_EQ(node->cellIndex(2) * width, 0.5) << node->cellIndex(0);
  }
  EXPECT_EQ(dataNodes, 2);
  this->expectConsecutiveInPreorder();
}

TYPED_TEST(CornerFunctionFinish, FlatMeshOnTheMiddlePlaneKeepsEveryCellWithSurface) {
  using Node = typename TypeParam::Node;
  const int D = TypeParam::Tree::finestDepth(3);
  // A square in the plane z = 0.5 across x = y = 0.5: clipped by the data
  // cube's middle planes, its pieces all lie in the upper faces of cells.
  const std::vector<MeshVertex> vertices = {octreetest::vertexAt(0.2, 0.2, 0.5), octreetest::vertexAt(0.8, 0.2, 0.5),
                                            octreetest::vertexAt(0.8, 0.8, 0.5), octreetest::vertexAt(0.2, 0.8, 0.5)};
  this->tree = std::make_unique<typename TypeParam::Tree>();
  this->tree->buildFromMesh(vertices, {octreetest::triangleOf(0, 1, 2), octreetest::triangleOf(0, 2, 3)}, 3, 1e-5);
  const auto& tree = *this->tree;
  EXPECT_NEAR(static_cast<double>(tree.totalWeight()), 2 * 0.36, 1e-6);
  int dataNodes = 0;
  for (const Node* node = &tree.root; node; node = Node::nextInPreorder(&tree.root, node)) {
    if (node->data.itemStart == node->data.itemEnd) continue;
    ++dataNodes;
    EXPECT_EQ(node->depth, D);
    EXPECT_NE(node->data.functionIndex, -1);
  }
  EXPECT_EQ(dataNodes, 6 * 6);  // the cells of width 1/8 over [0.2, 0.8]^2
  this->expectConsecutiveInPreorder();
}

}  // namespace
