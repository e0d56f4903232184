/*
 * Builds octrees from a small random mesh in two modes, from the triangles themselves and from
 * quadrature samples on them, and compares the tree's integrals with references summed in double.
 * The weight of a surface piece is twice its area, so the total weight, the colour integral and
 * the solution integral all carry that factor of two. The mesh has to exist before a tree is built
 * from it, and the tree before its coefficients can be counted. Further cases use hand-placed
 * samples, empty input and a long sum of equal weights to pin down what is skipped and how the
 * results are rounded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

#include "geometry/LinearColorField.h"
#include "geometry/TriangleQuadrature.h"
#include "tests/solver/ColorFieldReference.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using fieldreference::maxAbsDifference;
using octreetest::Builds;

template <class B>
class ColorOctreeIntegrals : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Point = typename B::Point;
  using Node = typename B::Node;
  using Field = LinearColorField<Real>;
  static constexpr bool isFloat = std::is_same<Real, float>::value;
  // Relative tolerance of integrals against references in double.
  static constexpr double tolerance = isFloat ? 2e-6 : 1e-12;
  // Two depth scales are in use: buildFromMesh and the solution integrals take depthOption, while
  // addSamples, finishTree, functionCount and a node's depth use D. finestDepth converts the first
  // into the second, so the two must not be swapped even where their values happen to agree.
  static constexpr int depthOption = 3;
  static constexpr int D = Tree::finestDepth(depthOption);

  // Small triangles around a few centres and one large one, squeezed into
  // [0.25, 0.75]^3 so that every finest block lies inside the data cube.
  void makeMesh(unsigned seed) {
    platform::srand(seed);
    octreetest::clusteredMesh(30, 0.08, vertices, meshTriangles);
    // Maps 0 to 0.25, 0.5 to itself and 1 to 0.75. The scaling is the same on the three axes, so
    // triangles keep their shape and their areas shrink to a quarter.
    for (MeshVertex& v : vertices)
      for (int axis = 0; axis < 3; ++axis) v[axis] = 0.25f + 0.5f * v[axis];
  }

  void buildTriangleTree(double cutOff) {
    // A new tree replaces the one from the previous mode, so references into the old tree end
    // here; the tests take theirs after the build.
    tree = std::make_unique<Tree>();
    ASSERT_EQ(tree->buildFromMesh(vertices, meshTriangles, depthOption, cutOff), 1);
  }

  // The 24-point rule of every mesh triangle as samples (the rule's weights
  // as normal lengths), with their triangles as sources.
  void buildSampleTree(double cutOff) {
    std::vector<SurfaceSample<Real>> samples;
    std::vector<std::int32_t> sources;
    for (std::size_t t = 0; t < meshTriangles.size(); ++t) {
      TriangleQuadrature24 rule;
      rule.setTriangle(corner(t, 0), corner(t, 1), corner(t, 2));
      for (int k = 0; k < TriangleQuadrature24::pointCount; ++k) {
        // The direction (0.6, 0, -0.8) has length 1 because 0.36 + 0.64 = 1, so the normal's
        // length is the rule's weight. Only that length matters to the integrals checked here.
        SurfaceSample<Real> s;
        s.position = rule.points[k].template as<Real>();
        s.normal = Point3<double>(0.6 * rule.weights[k], 0, -0.8 * rule.weights[k]).template as<Real>();
        samples.push_back(s);
        // The source is the triangle's index, which ties its 24 samples to the same entry of the
        // field vector and of the group list that the triangle mode uses.
        sources.push_back(static_cast<std::int32_t>(t));
      }
    }
    tree = std::make_unique<Tree>();
    // Set before the first sample is added, so that the tree is in sample mode from the start.
    tree->usePointSamples = true;
    tree->addSamples(samples, sources, D, false);
    ASSERT_EQ(tree->finishTree(D, cutOff), 1);
  }

  // Widens the float vertex to double without rounding, so the references describe exactly the
  // mesh that was given to the tree.
  Point3<double> corner(std::size_t t, int k) const {
    const MeshVertex& v = vertices[static_cast<std::size_t>(meshTriangles[t][k])];
    return Point3<double>(v[0], v[1], v[2]);
  }

  // One field per mesh triangle, in mesh order. The first index of gradient is the axis and the
  // second the colour channel; exactColorIntegral reads them the same way.
  std::vector<Field> randomLinearFields() const {
    std::vector<Field> fields(meshTriangles.size());
    for (Field& f : fields) {
      for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) f.gradient[i][c] = static_cast<Real>(octreetest::uniform(-200, 200));
      for (int c = 0; c < 3; ++c) f.offset[c] = static_cast<Real>(octreetest::uniform(-100, 100));
    }
    return fields;
  }

  // The exact doubled integral of the fields over the mesh triangles: a
  // linear function integrates to its centroid value times the area.
  Point3<double> exactColorIntegral(const std::vector<Field>& fields) const {
    Point3<double> total;
    for (std::size_t t = 0; t < meshTriangles.size(); ++t) {
      const Point3<double> a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
      const Point3<double> centroid = (a + b + c) * (1.0 / 3.0);
      // A field's value at p is the gradient applied to p minus the offset, hence the negated
      // start. A field with zero gradient and offset -5 has the value 5 everywhere.
      Point3<double> value = -fields[t].offset.template as<double>();
      for (int i = 0; i < 3; ++i)
        for (int ch = 0; ch < 3; ++ch) value[ch] += static_cast<double>(fields[t].gradient[i][ch]) * centroid[i];
      // The cross product's length is twice the triangle's area, which matches the tree's weights.
      // A right triangle with legs 0.1 and 0.2 counts 0.02, not 0.01.
      total += value * length(cross(b - a, c - a));
    }
    return total;
  }

  double meshDoubledArea() const {
    double area = 0;
    for (std::size_t t = 0; t < meshTriangles.size(); ++t)
      area += length(cross(corner(t, 1) - corner(t, 0), corner(t, 2) - corner(t, 0)));
    return area;
  }

  // One unit coefficient for each function at depth D, so the tree must be finished first. Where
  // all the functions around a point exist, they sum to 1 there and the field is 1.
  std::vector<Point> ones() const {
    return std::vector<Point>(static_cast<std::size_t>(tree->functionCount[static_cast<std::size_t>(D)]),
                              Point(1, 1, 1));
  }

  // The bound is relative to a scale given by the caller, not to the expected value, since
  // positive and negative terms can cancel to almost nothing. With relative 2e-6 and scale 1e4 a
  // channel may be off by 0.02.
  static void expectRelativelyNear(const Point3<double>& actual, const Point3<double>& expected, double scale,
                                   double relative) {
    EXPECT_LE(maxAbsDifference(actual, expected), relative * scale)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
        << ", " << expected.z << ")";
  }

  std::vector<MeshVertex> vertices;
  std::vector<Triangle> meshTriangles;
  std::unique_ptr<Tree> tree;
};
TYPED_TEST_SUITE(ColorOctreeIntegrals, Builds);

// Both modes over the same surface: the samples are the 24-point rule of
// every mesh triangle.
TYPED_TEST(ColorOctreeIntegrals, ConstantAndLinearFieldsMatchTheExactIntegral) {
  using Field = typename TestFixture::Field;
  using Point = typename TypeParam::Point;
  this->makeMesh(4);
  const std::vector<Field> linear = this->randomLinearFields();
  const Point colour(12.5f, 200, 3);
  std::vector<Field> constant(this->meshTriangles.size());
  // The offset is subtracted in the field's value, so the negated colour yields the colour itself.
  for (Field& f : constant) f.offset = -colour;
  const double area = this->meshDoubledArea();
  const Point3<double> exact = this->exactColorIntegral(linear);
  double scale = 0;
  // Takes the largest channel as the scale. The checks below add area * 200, which keeps the bound
  // from shrinking towards zero when the random fields cancel over the mesh.
  for (int c = 0; c < 3; ++c) scale = std::fmax(scale, std::fabs(exact[c]));

  for (bool samples : {false, true}) {
    SCOPED_TRACE(samples ? "samples" : "triangles");
    if (samples)
      this->buildSampleTree(1e-5);
    else
      this->buildTriangleTree(1e-5);
    const auto& tree = *this->tree;
    if (!samples) {
      EXPECT_GT(tree.triangles.size(), 2 * this->meshTriangles.size());  // the surface was cut
    }

    const double total = static_cast<double>(tree.totalWeight());
    EXPECT_NEAR(total, area, TestFixture::tolerance * area);
    this->expectRelativelyNear(tree.colorIntegral(linear).template as<double>(), exact, scale + area * 200,
                               TestFixture::tolerance * 4);
    // The 32-point table's weights sum to 2 up to one rounding.
    this->expectRelativelyNear(tree.colorIntegral(constant).template as<double>(),
                               colour.template as<double>() * total, 200 * total, TestFixture::tolerance);
  }
}

TYPED_TEST(ColorOctreeIntegrals, AllOnesIntegrateToTheTotalWeight) {
  this->makeMesh(8);
  for (bool samples : {false, true}) {
    SCOPED_TRACE(samples ? "samples" : "triangles");
    if (samples)
      this->buildSampleTree(0.0);
    else
      this->buildTriangleTree(0.0);
    const double total = static_cast<double>(this->tree->totalWeight());
    // With a total of 0 the comparison below would hold trivially as 0 against 0, so the test
    // stops here instead.
    ASSERT_GT(total, 0);
    const auto integral = this->tree->integrateSolution(this->ones(), TestFixture::depthOption);
    this->expectRelativelyNear(integral.template as<double>(), Point3<double>(total, total, total), total,
                               TestFixture::tolerance * 2);
  }
}

TYPED_TEST(ColorOctreeIntegrals, SolutionIntegralMatchesTheFieldAtTheIntegrationPoints) {
  using Node = typename TypeParam::Node;
  using Point = typename TypeParam::Point;
  this->makeMesh(21);
  for (bool samples : {false, true}) {
    SCOPED_TRACE(samples ? "samples" : "triangles");
    // A cut-off that leaves some data nodes without their own function.
    const double cutOff = (TypeParam::degree == 1 ? 5e-5 : 1e-3) * std::pow(4.0, TestFixture::D);
    if (samples)
      this->buildSampleTree(cutOff);
    else
      this->buildTriangleTree(cutOff);
    const auto& tree = *this->tree;
    const int D = TestFixture::D;
    // The ones serve just to get the right length; each channel is then overwritten with a random
    // value.
    std::vector<Point> coefficients = this->ones();
    for (Point& c : coefficients)
      for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<typename TypeParam::Real>(octreetest::uniform(-30, 280));

    Point3<double> expected;
    double scale = 0;
    int cutDataNodes = 0;
    for (const Node* n = &tree.root; n; n = Node::nextInPreorder(&tree.root, n)) {
      // Items hang on nodes at depth D as the half-open range from itemStart to itemEnd, so equal
      // ends mean a node without data.
      if (n->depth != D || n->data.itemStart == n->data.itemEnd) continue;
      // An index of -1 marks a node that has no function of its own. The solution's integral
      // leaves out the items of such a node, even if neighbouring functions reach them, so the
      // reference leaves them out too.
      if (n->data.functionIndex == -1) {
        ++cutDataNodes;
        continue;
      }
      for (std::int32_t item = n->data.itemStart; item < n->data.itemEnd; ++item)
        for (const auto& point : fieldreference::itemPoints(tree, item)) {
          expected += fieldreference::fieldAt(tree, coefficients, D, point.position) * point.weight;
          // The coefficients lie between -30 and 280, so 280 times the weight bounds the size of a
          // point's term.
          scale += 280 * point.weight;
        }
    }
    // Both cases must occur, nodes that are skipped and functions that remain; otherwise the
    // comparison would not show the difference between them.
    EXPECT_GT(cutDataNodes, 0);
    EXPECT_GT(tree.functionCount[static_cast<std::size_t>(D)], 0);
    this->expectRelativelyNear(this->tree->integrateSolution(coefficients, TestFixture::depthOption).template as<double>(),
                               expected, scale, TestFixture::tolerance * 4);
  }
}

// Node B keeps its samples but loses its own function to the cut-off; the
// functions it shares with the heavy node A survive. B adds to the colour
// integral and the total weight, but nothing to the solution's integral.
TYPED_TEST(ColorOctreeIntegrals, FinestNodeWithoutItsFunctionAddsOnlyToTheInputIntegrals) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  using Field = typename TestFixture::Field;
  const int D = TestFixture::D;
  // Finest cells are 1/8 wide in the data cube in every build. B sits at
  // the upper x face of cell (2, 3, 3); A at the centre of the cell whose
  // block just reaches B's upper neighbour.
  const double centre = (3 + 0.5) / 8;
  // Gives x = 0.4375 in cell 3 for degree 1 and x = 0.5625 in cell 4 for degree 2. B's 0.374 * 8 =
  // 2.992 falls in cell 2, just below the face at 0.375.
  const double ax = ((TypeParam::degree == 1 ? 3 : 4) + 0.5) / 8;
  const double heavy = 1e4;
  const std::vector<SurfaceSample<Real>> samples = {
      {Point(Real(ax), Real(centre), Real(centre)), Point(0, Real(heavy), 0)},
      {Point(Real(0.374), Real(centre), Real(centre)), Point(0, 0, 1)}};
  auto tree = std::make_unique<typename TypeParam::Tree>();
  tree->usePointSamples = true;
  tree->addSamples(samples, {0, 1}, D, false);
  // The cut-off is chosen to separate the weights 1 and 1e4: B's own function goes, those around A
  // stay. The assertions below confirm this before any integral is checked.
  tree->finishTree(D, 2.0 * std::pow(4.0, D));

  const auto* b = tree->locateLeaf(tree->samples[1].position);
  ASSERT_EQ(b->depth, D);
  ASSERT_EQ(b->data.itemEnd - b->data.itemStart, 1);
  ASSERT_EQ(b->data.functionIndex, -1);
  std::int32_t cell[3];
  const NeighborBlock3<Real> block = tree->neighborsAtPoint(tree->samples[1].position, D, cell);
  ASSERT_NE(block.at(1, 0, 0), nullptr);
  // This surviving neighbour makes the field nonzero near B, so a missing contribution from B
  // comes from B being skipped and not from a field that vanishes there.
  ASSERT_NE(block.at(1, 0, 0)->data.functionIndex, -1);

  const std::vector<Point> ones(static_cast<std::size_t>(tree->functionCount[static_cast<std::size_t>(D)]),
                                Point(1, 1, 1));
  // A's block is complete: the field integrates to A's weight alone.
  const Point3<double> integral = tree->integrateSolution(ones, TestFixture::depthOption).template as<double>();
  this->expectRelativelyNear(integral, Point3<double>(heavy, heavy, heavy), heavy, TestFixture::tolerance * 2);

  EXPECT_EQ(tree->totalWeight(), Real(heavy + 1));
  std::vector<Field> fields(2);
  fields[0].offset = Point(-1, -2, -3);
  fields[1].offset = Point(-1000, 0, 0);
  // A has colour (1, 2, 3) and weight 10000, B has colour (1000, 0, 0) and weight 1, which gives
  // (11000, 20000, 30000). These whole numbers are exact in float as well, so plain equality
  // holds.
  EXPECT_EQ(tree->colorIntegral(fields), Point(Real(heavy + 1000), Real(2 * heavy), Real(3 * heavy)));
}

TYPED_TEST(ColorOctreeIntegrals, NoItemsGiveZero) {
  using Point = typename TypeParam::Point;
  typename TypeParam::Tree triangles;
  // A vertex without triangles gives a tree with no items; the sample tree below gets no samples
  // at all. Empty field and coefficient vectors are then enough, as there is nothing to look up in
  // them.
  triangles.buildFromMesh({octreetest::vertexAt(0.5, 0.5, 0.5)}, {}, TestFixture::depthOption, 1e-5);
  typename TypeParam::Tree samples;
  samples.usePointSamples = true;
  samples.addSamples({}, {}, TestFixture::D, false);
  samples.finishTree(TestFixture::D, 1e-5);
  for (auto* tree : {&triangles, &samples}) {
    EXPECT_EQ(tree->totalWeight(), 0);
    EXPECT_EQ(tree->colorIntegral({}), Point(0, 0, 0));
    EXPECT_EQ(tree->integrateSolution({}, TestFixture::depthOption), Point(0, 0, 0));
  }
}

// Many equal weights: a float running sum would drift; the sums are kept in
// double and rounded once. A zero normal adds nothing, whatever its colour.
TYPED_TEST(ColorOctreeIntegrals, SumsAreRoundedOnceAtTheEnd) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  const int count = 100000;
  const float w = 0.1f;
  platform::srand(9);
  const double corner[3] = {0.3, 0.3, 0.3};
  std::vector<SurfaceSample<Real>> samples = octreetest::boxSamples<Real>(count, corner, 0.3);
  for (auto& s : samples) s.normal = Point(0, 0, Real(w));
  samples.push_back({Point(Real(0.5), Real(0.5), Real(0.5)), Point(0, 0, 0)});
  std::vector<std::int32_t> sources(samples.size(), 0);
  // The zero normal gets its own source, so that it alone has the colour 1e30. Any weight counted
  // for it would swamp the expected sum of about 10000.
  sources.back() = 1;
  auto tree = std::make_unique<typename TypeParam::Tree>();
  tree->usePointSamples = true;
  tree->addSamples(samples, sources, TestFixture::D, false);
  tree->finishTree(TestFixture::D, 0.0);

  // A float has 24 significant bits and 100000 needs 17, so the product fits in the 53 bits of a
  // double. Near 10000 neighbouring floats are about 0.001 apart, so adding 0.1 in float would
  // round at each step.
  const double exact = count * static_cast<double>(w);  // exact in double
  EXPECT_EQ(tree->totalWeight(), static_cast<Real>(exact));
  std::vector<LinearColorField<Real>> fields(2);
  fields[0].offset = Point(-1, -1, -1);
  fields[1].offset = Point(-1e30f, 0, 0);
  EXPECT_EQ(tree->colorIntegral(fields), Point(Real(exact), Real(exact), Real(exact)));
}

}  // namespace

// Per-group integrals: with the default groups they are the whole-surface
// integrals bit for bit; with triangles split into two groups and a third
// of them in none, each group integrates over its own triangles only.
TYPED_TEST(ColorOctreeIntegrals, GroupIntegralsCoverTheirOwnTrianglesOnly) {
  using Field = typename TestFixture::Field;
  using Point = typename TypeParam::Point;
  this->makeMesh(13);
  const std::vector<Field> linear = this->randomLinearFields();
  const std::size_t count = this->meshTriangles.size();
  std::vector<std::int32_t> groupOf(count);
  // Triangle 3 goes to no group, triangle 4 to group 0 and triangle 5 to group 1, and so on in
  // turn.
  for (std::size_t t = 0; t < count; ++t) groupOf[t] = t % 3 == 0 ? TriangleGroups::none : std::int32_t(t % 3 - 1);

  for (bool samples : {false, true}) {
    SCOPED_TRACE(samples ? "samples" : "triangles");
    if (samples)
      this->buildSampleTree(0.0);
    else
      this->buildTriangleTree(0.0);
    auto& tree = *this->tree;
    const std::vector<Point> ones = this->ones();
    // With the default groups there is a single entry, compared by exact equality and not within a
    // tolerance.
    EXPECT_EQ(tree.groupWeights(), std::vector<typename TypeParam::Real>{tree.totalWeight()});
    EXPECT_EQ(tree.groupColorIntegrals(linear), std::vector<Point>{tree.colorIntegral(linear)});
    EXPECT_EQ(tree.groupSolutionIntegrals(ones, TestFixture::depthOption),
              std::vector<Point>{tree.integrateSolution(ones, TestFixture::depthOption)});

    // The groups are set on the finished tree and take effect in the next integral calls, without
    // a rebuild.
    tree.triangleGroups = TriangleGroups(groupOf, 2);
    const auto weights = tree.groupWeights();
    const auto colours = tree.groupColorIntegrals(linear);
    const auto solved = tree.groupSolutionIntegrals(ones, TestFixture::depthOption);
    // The sizes are asserted first because the loop below indexes these vectors by group.
    ASSERT_EQ(weights.size(), 2u);
    ASSERT_EQ(colours.size(), 2u);
    ASSERT_EQ(solved.size(), 2u);
    for (std::int32_t g = 0; g < 2; ++g) {
      // The exact integrals over the group's own triangles.
      const std::vector<Triangle> all = this->meshTriangles;
      std::vector<Field> fields;
      // The fixture's reference helpers read meshTriangles, so it holds just the group's triangles
      // for a moment. The fields are collected in the same order to keep index t common to both.
      this->meshTriangles.clear();
      for (std::size_t t = 0; t < count; ++t)
        if (groupOf[t] == g) {
          this->meshTriangles.push_back(all[t]);
          fields.push_back(linear[t]);
        }
      const double area = this->meshDoubledArea();
      const Point3<double> exact = this->exactColorIntegral(fields);
      // Must be restored before the next group is picked out and before the next mode builds its
      // tree, since both read the full mesh.
      this->meshTriangles = all;
      double scale = 0;
      for (int c = 0; c < 3; ++c) scale = std::fmax(scale, std::fabs(exact[c]));
      const double weight = static_cast<double>(weights[static_cast<std::size_t>(g)]);
      EXPECT_NEAR(weight, area, TestFixture::tolerance * area) << "group " << g;
      this->expectRelativelyNear(colours[static_cast<std::size_t>(g)].template as<double>(), exact,
                                 scale + area * 200, TestFixture::tolerance * 4);
      this->expectRelativelyNear(solved[static_cast<std::size_t>(g)].template as<double>(),
                                 Point3<double>(weight, weight, weight), weight, TestFixture::tolerance * 2);
    }
    tree.triangleGroups = TriangleGroups();
  }
}
