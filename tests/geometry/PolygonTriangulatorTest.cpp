/*
 * Checks splitting a closed 3D polygon into triangles of least total area. Small cases compare
 * with triangles written out by hand, and larger ones with an exhaustive search that repeats the
 * expected tie-break and rounding. Flat polygons have many equally good answers, so they are
 * tested through count, orientation and total area. Several tests pass polygon after polygon to
 * one triangulator and refill one output vector, so results left from an earlier call would show
 * up as failures.
 */
#include "geometry/PolygonTriangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using P = Point3<double>;
using Triangles = std::vector<Triangle>;

Triangle tri(int a, int b, int c) { return Triangle{{a, b, c}}; }

// Corner order inside a triangle matters too: a rotated but otherwise equal triangle fails.
void expectTriangles(const Triangles& actual, const Triangles& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); i++)
    for (int k = 0; k < 3; k++) EXPECT_EQ(actual[i][k], expected[i][k]) << "triangle " << i;
}

// Corners run counterclockwise seen from positive z, so correctly oriented triangles have normals
// with positive z.
template <class Real>
std::vector<Point3<Real>> regularPolygon(int n, double radius) {
  std::vector<Point3<Real>> corners;
  for (int i = 0; i < n; i++) {
    double angle = 2 * M_PI * i / n;
    corners.push_back(P(radius * std::cos(angle), radius * std::sin(angle), 0).as<Real>());
  }
  return corners;
}

// Random corners around a circle, lifted out of the plane.
template <class Real>
std::vector<Point3<Real>> bumpyPolygon(int n, unsigned seed) {
  std::vector<Point3<Real>> corners;
  for (int i = 0; i < n; i++) {
    // A small generator with a fixed seed makes the same shapes on every run, and unsigned
    // overflow wraps by definition. The low 8 bits are dropped because they repeat with a short
    // period. Radii fall in 1 to 1.4995 and heights in -0.5 to 0.499.
    seed = seed * 1103515245u + 12345u;
    double r = 1 + ((seed >> 8) % 1000) / 2000.0;
    seed = seed * 1103515245u + 12345u;
    double z = ((seed >> 8) % 1000) / 1000.0 - 0.5;
    double angle = 2 * M_PI * i / n;
    corners.push_back(P(r * std::cos(angle), r * std::sin(angle), z).as<Real>());
  }
  return corners;
}

template <class Real>
double cornerArea(const std::vector<Point3<Real>>& p, int a, int b, int c) {
  // The squared length is computed in Real and only the root in double. Exact comparison with the
  // triangulator depends on this rounding, so changing the precision or the operand order could
  // break it. The result is twice the triangle's area.
  Real squared = squaredLength(cross(p[a] - p[c], p[b] - p[c]));
  return std::sqrt(static_cast<double>(squared));
}

// Plain recursive search over all triangulations of the chain (x, y), with
// the same tie-break and summing order but no tables and no pruning.
template <class Real>
struct ReferenceSearch {
  const std::vector<Point3<Real>>& p;
  int n;

  // The chain runs from y forward to x, and the closing edge x-y needs a third corner from it. For
  // five corners, area(0, 1) tries corners 2, 3 and 4. Choosing 3 leaves the chain 3 to 0 with
  // corner 4, and the chain 1 to 3 with corner 2. Without tables the work grows exponentially with
  // n.
  double area(int x, int y, Triangles* out) const {
    int end = x < y ? x + n : x;
    // Neighbouring corners leave nothing between them to cover, so the chain costs nothing.
    if (y + 1 >= end) return 0;
    double best = 3.4028234663852886e38;
    int middle = -1;
    for (int i = y + 1; i < end; i++) {
      int e = i % n;
      // The brackets fix the order of the additions, since floating-point sums depend on it and
      // the totals are compared exactly.
      double total = (cornerArea(p, x, y, e) + area(x, e, nullptr)) + area(e, y, nullptr);
      // A strict comparison keeps the first of equal candidates. It is also false for a total that
      // is not a number, so a chain with no usable candidate keeps middle at -1 and adds no
      // triangle.
      if (total < best) {
        best = total;
        middle = e;
      }
    }
    // Inner searches pass null and only measure. Once the middle is settled, the two sides are
    // searched again to write their triangles, so the output has the parent first, then (x,
    // middle), then (middle, y).
    if (out && middle >= 0) {
      out->push_back(tri(x, y, middle));
      area(x, middle, out);
      area(middle, y, out);
    }
    return best;
  }
};

template <class Real>
void checkAgainstReference(int n, unsigned seed) {
  std::vector<Point3<Real>> corners = bumpyPolygon<Real>(n, seed);
  PolygonTriangulator<Real> triangulator;
  Triangles triangles, expected;
  triangulator.triangulate(corners, triangles);
  ReferenceSearch<Real> reference{corners, n};
  double best = reference.area(0, 1, &expected);
  expectTriangles(triangles, expected);
  EXPECT_EQ(triangulator.subPolygonArea(0, 1, corners), best);
}

}  // namespace

TEST(PolygonTriangulator, FewerThanThreeCornersGiveNoTriangles) {
  PolygonTriangulator<double> triangulator;
  for (int n = 0; n < 3; n++) {
    // The stale triangle shows that the output is cleared even when there is nothing to add.
    Triangles triangles{tri(7, 7, 7)};
    triangulator.triangulate(std::vector<P>(n, P(1, 2, 3)), triangles);
    EXPECT_TRUE(triangles.empty()) << n;
  }
  Triangles triangles;
  triangulator.triangulate(std::vector<P>{P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)}, triangles);
  expectTriangles(triangles, {tri(0, 1, 2)});
}

TEST(PolygonTriangulator, QuadrilateralsTakeTheSmallerDiagonal) {
  struct Case { const char* name; std::vector<P> corners; Triangles expected; };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the second case, with doubled areas, diagonal 0-2 costs 2 * sqrt(2), about 2.83, and
  // diagonal 1-3 costs sqrt(3) + 1, about 2.73, so 1-3 wins. Lifting corner 1 mirrors this. A tie,
  // or a sum that is not a number, falls back to 0-2.
  const Case cases[] = {
      {"planar square, tie", {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, {tri(0, 1, 2), tri(2, 3, 0)}},
      {"corner 0 lifted, fold 1-3", {P(0, 0, 1), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)}, {tri(0, 1, 3), tri(3, 1, 2)}},
      {"corner 1 lifted, fold 0-2", {P(0, 0, 0), P(1, 0, 1), P(1, 1, 0), P(0, 1, 0)}, {tri(0, 1, 2), tri(2, 3, 0)}},
      {"not a number", {P(0, 0, nan), P(1, 0, 0), P(1, 1, 1), P(0, 1, 0)}, {tri(0, 1, 2), tri(2, 3, 0)}},
  };
  PolygonTriangulator<double> triangulator;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Triangles triangles;
    triangulator.triangulate(c.corners, triangles);
    expectTriangles(triangles, c.expected);
    std::vector<Point3<float>> single;
    for (const P& corner : c.corners) single.push_back(corner.as<float>());
    PolygonTriangulator<float> singleTriangulator;
    singleTriangulator.triangulate(single, triangles);
    expectTriangles(triangles, c.expected);
  }
}

TEST(PolygonTriangulator, FloatQuadrilateralSumsAreSinglePrecision) {
  // Nearly planar: in double the 1-3 split is smaller, in single precision
  // the two sums tie and the 0-2 split stays.
  const std::vector<Point3<float>> corners{{0, 0, -0x1.157aap-16f}, {1, 0, 0}, {1, 1, -0x1.7bfe12p-20f}, {0, 1, 0}};
  std::vector<P> wide;
  // Widening a float to double is exact, so both runs see the same points and only the precision
  // of the arithmetic can change the answer.
  for (const Point3<float>& corner : corners) wide.push_back(corner.as<double>());
  Triangles single, twin;
  PolygonTriangulator<float>().triangulate(corners, single);
  PolygonTriangulator<double>().triangulate(wide, twin);
  expectTriangles(single, {tri(0, 1, 2), tri(2, 3, 0)});
  expectTriangles(twin, {tri(0, 1, 3), tri(3, 1, 2)});
}

TEST(PolygonTriangulator, ConvexPolygonsGiveNMinusTwoTrianglesInTheirOrientation) {
  PolygonTriangulator<double> triangulator;
  for (int n = 5; n <= 40; n += 5) {
    std::vector<P> corners = regularPolygon<double>(n, 1.0);
    Triangles triangles;
    triangulator.triangulate(corners, triangles);
    ASSERT_EQ(triangles.size(), static_cast<std::size_t>(n - 2)) << n;
    // The search starts from the edge 0-1, so the first triangle must contain it.
    EXPECT_EQ(triangles[0][0], 0);
    EXPECT_EQ(triangles[0][1], 1);
    double area = 0;
    std::vector<int> uses(n, 0);
    for (const Triangle& t : triangles) {
      P normal = cross(corners[t[1]] - corners[t[0]], corners[t[2]] - corners[t[0]]);
      EXPECT_GT(normal.z, 0) << n;
      area += normal.z;
      for (int k = 0; k < 3; k++) uses[t[k]]++;
    }
    // Both sides are doubled areas: a regular polygon of radius 1 covers n / 2 * sin(2 * pi / n).
    // A gap or an overlap between triangles would change the sum.
    EXPECT_NEAR(area, n * std::sin(2 * M_PI / n), 1e-12) << n;
    for (int i = 0; i < n; i++) EXPECT_GE(uses[i], 1) << n;
  }
}

TEST(PolygonTriangulator, FindsTheLeastAreaTriangulationUnchangedByPruning) {
  // Ten corners is about as far as the reference search stays quick. Four are left out because
  // quadrilaterals list their triangles in another order, as the cases above show.
  for (int n = 5; n <= 10; n++)
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << n << " corners, seed " << seed);
      checkAgainstReference<double>(n, seed);
      checkAgainstReference<float>(n, seed);
    }
}

TEST(PolygonTriangulator, CollinearCornersGiveZeroAreaTriangles) {
  // Zero-area chains are searched once like any other (a search that
  // revisited them would not finish for this many corners).
  std::vector<P> corners;
  // Whole-number coordinates make every cross product exactly zero, so the area can be compared
  // without a tolerance.
  for (int i = 0; i < 60; i++) corners.push_back(P(i, 2 * i, 0));
  PolygonTriangulator<double> triangulator;
  Triangles triangles;
  triangulator.triangulate(corners, triangles);
  EXPECT_EQ(triangles.size(), 58u);
  EXPECT_EQ(triangulator.subPolygonArea(0, 1, corners), 0.0);
  PolygonTriangulator<float> single;
  single.triangulate(std::vector<Point3<float>>(40, Point3<float>(1, 2, 3)), triangles);
  EXPECT_EQ(triangles.size(), 38u);
}

TEST(PolygonTriangulator, UnsearchablePolygonKeepsOnlyTheTrianglesFound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  PolygonTriangulator<double> triangulator;
  Triangles triangles;
  triangulator.triangulate(std::vector<P>(6, P(nan, 0, 0)), triangles);
  EXPECT_TRUE(triangles.empty());

  std::vector<P> corners = regularPolygon<double>(7, 1.0);
  corners[3].y = nan;
  triangulator.triangulate(corners, triangles);
  // A full result would have five triangles, and at least one of them would use corner 3. Its area
  // is not a number, so it can never be chosen.
  EXPECT_LT(triangles.size(), 5u);
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; k++) {
      EXPECT_GE(t[k], 0);
      EXPECT_LT(t[k], 7);
    }
    EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]);
  }
}
