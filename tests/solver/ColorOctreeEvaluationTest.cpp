#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "tests/solver/ColorFieldReference.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using fieldreference::maxAbsDifference;
using octreetest::Builds;
using octreetest::NodeIndex;

template <class B>
class ColorOctreeEvaluation : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Point = typename B::Point;
  using Node = typename B::Node;
  static constexpr int low = B::degree == 1 ? 0 : -1;
  static constexpr double tolerance = std::is_same<Real, float>::value ? 2e-5 : 1e-12;

  // A tree over clustered samples with depth option 4.
  void buildClustered(double cutOff, unsigned seed) {
    platform::srand(seed);
    std::vector<SurfaceSample<Real>> samples;
    std::vector<std::int32_t> sources;
    octreetest::clusteredSamples(300, samples, sources);
    D = Tree::finestDepth(4);
    tree = octreetest::finishedSampleTree<Tree>(samples, D, cutOff);
  }

  // The cell width of depth D.
  double width() const { return (B::degree == 1 ? 2.0 : 1.0) / (1 << D); }

  static MeshVertex vertexAt(const Point3<double>& p) { return octreetest::vertexAt(p.x, p.y, p.z); }

  std::vector<Point> randomCoefficients() const {
    std::vector<Point> c(static_cast<std::size_t>(tree->functionCount[static_cast<std::size_t>(D)]));
    for (Point& p : c)
      for (int channel = 0; channel < 3; ++channel) p[channel] = static_cast<Real>(octreetest::uniform(-50, 300));
    return c;
  }

  std::unique_ptr<Tree> tree;
  int D = 0;
};
TYPED_TEST_SUITE(ColorOctreeEvaluation, Builds);

TYPED_TEST(ColorOctreeEvaluation, NeighborsComeFromTheCacheOrFromProbes) {
  using Node = typename TypeParam::Node;
  using Point = typename TypeParam::Point;
  this->buildClustered(1e-5, 3);
  auto& tree = *this->tree;
  const int D = this->D;
  const NodeIndex<typename TypeParam::Real> index(tree.root);

  // At a sample the leaf is at depth D: its neighbourhood, with the cell of
  // every node in it.
  for (std::size_t s = 0; s < tree.samples.size(); s += 37) {
    std::int32_t cell[3] = {-7, -7, -7};
    const NeighborBlock3<typename TypeParam::Real> block = tree.neighborsAtPoint(tree.samples[s].position, D, cell);
    const Node* leaf = tree.locateLeaf(tree.samples[s].position);
    ASSERT_EQ(leaf->depth, D);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(cell[axis], leaf->cellIndex(axis));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) EXPECT_EQ(block.at(dx, dy, dz), index.neighbor(*leaf, dx, dy, dz));
  }

  // Where the tree stops above D: the cell index from the coordinates, a
  // null centre, and each neighbour that exists at depth D.
  int probed = 0;
  for (int attempt = 0; attempt < 400; ++attempt) {
    const double margin = this->width();
    Point p;
    for (int axis = 0; axis < 3; ++axis) p[axis] = static_cast<typename TypeParam::Real>(octreetest::uniform(margin, 1 - margin));
    if (tree.locateLeaf(p)->depth == D) continue;
    ++probed;
    std::int32_t cell[3];
    const NeighborBlock3<typename TypeParam::Real> block = tree.neighborsAtPoint(p, D, cell);
    std::int32_t expected[3];
    tree.locateOffsets(p, D, expected);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(cell[axis], expected[axis]);
    EXPECT_EQ(block.at(0, 0, 0), nullptr);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
          EXPECT_EQ(block.at(dx, dy, dz), index.find(D, cell[0] + dx, cell[1] + dy, cell[2] + dz));
  }
  EXPECT_GT(probed, 50);

  // Outside the data cube: nothing, at cell (0, 0, 0).
  for (const Point& p : {Point(-0.001f, 0.5f, 0.5f), Point(0.5f, 1.001f, 0.5f), Point(0.5f, 0.5f, 2.0f)}) {
    std::int32_t cell[3] = {5, 5, 5};
    const NeighborBlock3<typename TypeParam::Real> block = tree.neighborsAtPoint(p, D, cell);
    for (const Node* n : block.neighbors) EXPECT_EQ(n, nullptr);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(cell[axis], 0);
  }
}

TYPED_TEST(ColorOctreeEvaluation, PointOnACellBoundaryBelongsToTheLowerCell) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  const int D = TypeParam::Tree::finestDepth(3);
  // One sample fills the finest cells around the plane x = 0.5 in both
  // builds; the cell to the lower side of the plane holds the point.
  auto tree = octreetest::finishedSampleTree<typename TypeParam::Tree>(
      std::vector<SurfaceSample<Real>>{{Point(Real(0.49), Real(0.3), Real(0.3)), Point(0, 1, 0)}}, D, 0.0);
  // Finest cells are 1/8 wide in the data cube: 0.5 ends cell 3.
  std::int32_t cell[3];
  tree->neighborsAtPoint(Point(Real(0.5), Real(0.3), Real(0.3)), D, cell);
  EXPECT_EQ(cell[0], 3);
  EXPECT_EQ(cell[1], 2);
}

TYPED_TEST(ColorOctreeEvaluation, MatchesTheSumOverEveryFunction) {
  using Point = typename TypeParam::Point;
  for (double cutOff : {0.0, 2.0}) {
    this->buildClustered(cutOff, 11);
    auto& tree = *this->tree;
    const int D = this->D;
    const std::vector<Point> coefficients = this->randomCoefficients();

    // Points at the samples (the tree reaches D there), random points and
    // points on cell boundaries, kept one cell away from the cube's faces
    // where the tree need not reach D.
    std::vector<MeshVertex> vertices;
    for (const auto& s : tree.samples) vertices.push_back(this->vertexAt(s.position.template as<double>()));
    const double w = this->width();
    for (int v = 0; v < 300; ++v) {
      Point3<double> p;
      for (int axis = 0; axis < 3; ++axis) p[axis] = octreetest::uniform(w, 1 - w);
      if (v % 3 == 0) p.x = std::floor(p.x / w) * w;
      if (v % 5 == 0) p.y = std::floor(p.y / w) * w;
      vertices.push_back(this->vertexAt(p));
    }
    std::vector<Point> colours(3);
    tree.evaluateAtVertices(vertices, coefficients, colours);
    ASSERT_EQ(colours.size(), vertices.size());
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      const Point3<double> p(vertices[v][0], vertices[v][1], vertices[v][2]);
      const Point3<double> expected = fieldreference::fieldAt(tree, coefficients, D, p);
      EXPECT_LE(maxAbsDifference(colours[v].template as<double>(), expected), TestFixture::tolerance * 300)
          << "vertex " << v << " cutOff " << cutOff;
    }
  }
}

TYPED_TEST(ColorOctreeEvaluation, AllOnesGiveOneWhereTheNeighbourhoodIsComplete) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  platform::srand(5);
  const int D = TypeParam::Tree::finestDepth(4);
  // Samples away from the cube's faces, so that every cell holding one has
  // its whole block inside the data cube; with cutOff 0 all of it survives.
  const double corner[3] = {0.3, 0.25, 0.35};
  auto tree = octreetest::finishedSampleTree<typename TypeParam::Tree>(
      octreetest::boxSamples<Real>(200, corner, 0.4), D, 0.0);
  const std::vector<Point> ones(static_cast<std::size_t>(tree->functionCount[static_cast<std::size_t>(D)]),
                                Point(1, 1, 1));
  std::vector<MeshVertex> vertices;
  for (const auto& s : tree->samples)
    vertices.push_back(octreetest::vertexAt(s.position.x, s.position.y, s.position.z));
  // Far from every function the field is 0.
  vertices.push_back(octreetest::vertexAt(0.02, 0.9, 0.03));
  std::vector<Point> colours;
  tree->evaluateAtVertices(vertices, ones, colours);
  ASSERT_EQ(colours.size(), vertices.size());
  for (std::size_t v = 0; v + 1 < vertices.size(); ++v)
    EXPECT_LE(maxAbsDifference(colours[v].template as<double>(), Point3<double>(1, 1, 1)), TestFixture::tolerance)
        << v;
  EXPECT_EQ(colours.back(), Point(0, 0, 0));
}

TYPED_TEST(ColorOctreeEvaluation, NoVerticesAndVerticesOutsideTheCube) {
  using Point = typename TypeParam::Point;
  this->buildClustered(0.0, 2);
  const std::vector<Point> coefficients = this->randomCoefficients();
  std::vector<Point> colours(4, Point(9, 9, 9));
  this->tree->evaluateAtVertices({}, coefficients, colours);
  EXPECT_TRUE(colours.empty());

  this->tree->evaluateAtVertices({octreetest::vertexAt(-0.01, 0.5, 0.5), octreetest::vertexAt(0.5, 0.5, 1.5)},
                                 coefficients, colours);
  ASSERT_EQ(colours.size(), 2u);
  EXPECT_EQ(colours[0], Point(0, 0, 0));
  EXPECT_EQ(colours[1], Point(0, 0, 0));
}

}  // namespace

namespace {

template <class B>
class CornerFunctionEvaluation : public ::testing::Test {};
TYPED_TEST_SUITE(CornerFunctionEvaluation, octreetest::CornerBuilds);

TYPED_TEST(CornerFunctionEvaluation, ProbesFindTheFunctionsOnTheDataCubesUpperFaces) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  const int D = TypeParam::Tree::finestDepth(4);
  const double width = 2.0 / (1 << D);  // 1/16
  // Samples just inside the corner x = 1, y = z = 0.5 of their cell. The
  // point of that corner itself lies, by the lower-cell rule, in the cell
  // below them in y and z, which the tree does not reach: it is evaluated
  // by probing. The one function not zero there is the corner's, owned by
  // a node just outside the data cube.
  const Real inside = static_cast<Real>(width / 4);
  std::vector<SurfaceSample<Real>> samples;
  for (int k = 1; k <= 3; ++k)
    samples.push_back({Point(Real(1) - inside * Real(k), Real(0.5) + inside, Real(0.5) + inside * Real(k)),
                       Point(0, Real(0.01), 0)});
  auto tree = octreetest::finishedSampleTree<typename TypeParam::Tree>(samples, D, 0.0);
  const Point corner(1, Real(0.5), Real(0.5));
  ASSERT_LT(tree->locateLeaf(corner)->depth, D);

  std::int32_t cell[3];
  const NeighborBlock3<Real> block = tree->neighborsAtPoint(corner, D, cell);
  const NodeIndex<Real> index(tree->root);
  const int half = 1 << (D - 1);
  EXPECT_EQ(cell[0], half - 1);
  ASSERT_NE(index.find(D, half, half / 2, half / 2), nullptr);
  EXPECT_EQ(block.at(1, 1, 1), index.find(D, half, half / 2, half / 2));

  // All-ones coefficients sum the functions: 1 at the corner (by probing)
  // as at a sample (from the cached block).
  const std::vector<Point> ones(static_cast<std::size_t>(tree->functionCount[static_cast<std::size_t>(D)]),
                                Point(1, 1, 1));
  std::vector<Point> colours;
  tree->evaluateAtVertices({octreetest::vertexAt(1, 0.5, 0.5), octreetest::vertexAt(samples[0].position.x,
                                                                                   samples[0].position.y,
                                                                                   samples[0].position.z)},
                           ones, colours);
  for (const Point& c : colours)
    EXPECT_LE(maxAbsDifference(c.template as<double>(), Point3<double>(1, 1, 1)), 1e-5);
}

}  // namespace
