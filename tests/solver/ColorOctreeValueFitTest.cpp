// The whole colour system on one surface: a colour field that is linear in
// space lies in the span of the basis wherever the surface's neighbourhoods
// are complete, so the value fit reproduces it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/LinearColorField.h"
#include "solver/DenseVector.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/ColorFieldReference.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using fieldreference::maxAbsDifference;
using octreetest::Builds;

// A closed latitude-longitude sphere of radius 0.25 around the cube's
// centre: one finest cell or more away from every face of the data cube.
void sphere(int rings, int segments, std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  const double pi = 3.14159265358979323846;
  auto add = [&](double theta, double phi) {
    vertices.push_back(octreetest::vertexAt(0.5 + 0.25 * std::sin(theta) * std::cos(phi),
                                            0.5 + 0.25 * std::sin(theta) * std::sin(phi),
                                            0.5 + 0.25 * std::cos(theta)));
  };
  add(0, 0);
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) add(pi * i / rings, 2 * pi * j / segments);
  add(pi, 0);
  const std::int32_t south = static_cast<std::int32_t>(vertices.size() - 1);
  auto ring = [&](int i, int j) { return static_cast<std::int32_t>(1 + (i - 1) * segments + j % segments); };
  for (int j = 0; j < segments; ++j) triangles.push_back(octreetest::triangleOf(0, ring(1, j), ring(1, j + 1)));
  for (int i = 1; i + 1 < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      triangles.push_back(octreetest::triangleOf(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1)));
      triangles.push_back(octreetest::triangleOf(ring(i, j), ring(i + 1, j + 1), ring(i, j + 1)));
    }
  for (int j = 0; j < segments; ++j)
    triangles.push_back(octreetest::triangleOf(south, ring(rings - 1, j + 1), ring(rings - 1, j)));
}

template <class B>
class ColorOctreeValueFit : public ::testing::Test {};
TYPED_TEST_SUITE(ColorOctreeValueFit, Builds);

TYPED_TEST(ColorOctreeValueFit, LinearColourIsReproducedAtTheVertices) {
  using Real = typename TypeParam::Real;
  using Point = typename TypeParam::Point;
  const int depth = 4;
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> meshTriangles;
  sphere(16, 32, vertices, meshTriangles);
  typename TypeParam::Tree tree;
  tree.buildFromMesh(vertices, meshTriangles, depth, 0.0);

  // One field for the whole mesh, 30 .. 230 on the sphere in each channel.
  LinearColorField<Real> field;
  const Real gradient[3][3] = {{200, -120, 40}, {-60, 150, 90}, {100, 30, -180}};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) field.gradient[i][c] = gradient[i][c];
  field.offset = Point(Real(0.5 * (200 - 60 + 100) - 130), Real(0.5 * (-120 + 150 + 30) - 130),
                       Real(0.5 * (40 + 90 - 180) - 130));
  const std::vector<LinearColorField<Real>> fields(meshTriangles.size(), field);

  std::vector<Point> constraints;
  tree.setValueConstraints(fields, depth, constraints, false);
  SparseMatrix<Real> M;
  tree.setValueMatrix(depth, M, false);
  DenseVector<Point> b(constraints.size()), x;
  for (std::size_t i = 0; i < constraints.size(); ++i) b[i] = constraints[i];
  double bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime;
  tree.solveMultigrid(M, b, x, 10, 12, 1.0f, 0, bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime, 3.0f);
  ASSERT_GT(bNorm2, 0);
  EXPECT_LT(rNorm2 / bNorm2, 1e-10);

  const std::vector<Point> coefficients(x.begin(), x.end());
  std::vector<Point> colours;
  tree.evaluateAtVertices(vertices, coefficients, colours);
  ASSERT_EQ(colours.size(), vertices.size());
  // The residual is tiny after a few cycles, but functions that barely
  // touch the surface leave the system nearly singular, and the field on
  // the surface settles more slowly: after 12 cycles the vertices are
  // within about 0.004 (corner functions) or 0.3 (centre functions) of the
  // field, on the 0..255 scale, in either precision.
  const double tolerance = TypeParam::degree == 1 ? 0.01 : 0.5;
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Point expected = field.evaluate(Point(vertices[v][0], vertices[v][1], vertices[v][2]));
    EXPECT_LE(maxAbsDifference(colours[v].template as<double>(), expected.template as<double>()), tolerance)
        << "vertex " << v;
  }

  const Point3<double> solved = tree.integrateSolution(coefficients, depth).template as<double>();
  const Point3<double> input = tree.colorIntegral(fields).template as<double>();
  const double total = static_cast<double>(tree.totalWeight());
  EXPECT_LE(maxAbsDifference(solved, input), 1e-6 * 255 * total);
}

}  // namespace
