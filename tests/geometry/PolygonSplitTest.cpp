/*
 * Checks cutting a polygon by a plane into a part below and a part above, both given as indices
 * into a shared vertex list. New vertices are appended to that list, and a map from edge to vertex
 * lets polygons with a common edge reuse the same cut. The Splitter helper holds the list, the map
 * and both outputs, so successive split calls in a test build on each other. The plane is x =
 * offset throughout, which puts a corner's side in its x value.
 */
#include "geometry/PolygonSplit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Indices = std::vector<std::int32_t>;

ClipPolygon polygon(Indices indices) {
  ClipPolygon p;
  p.vertexIndices = std::move(indices);
  p.sourceIndex = 5;
  return p;
}

template <class Real>
struct Splitter {
  std::vector<Point3<Real>> vertices;
  // The key names the two end vertices but not the plane, so one map fits one plane only. Tests
  // with several offsets build a new Splitter for each.
  EdgeVertexMap edges;
  Indices lower{99}, upper{99};  // stale content the split must clear

  // Split by the plane x = offset.
  void split(const Indices& indices, Real offset) {
    splitPolygonByPlane(vertices, edges, polygon(indices), Point3<Real>(1, 0, 0), offset, lower, upper);
  }
};

// The z component of the polygon's area normal (orientation in the xy-plane).
template <class Real>
double signedArea(const std::vector<Point3<Real>>& v, const Indices& p) {
  double sum = 0;
  for (std::size_t i = 0; i < p.size(); i++) {
    const Point3<Real>& a = v[p[i]];
    const Point3<Real>& b = v[p[(i + 1) % p.size()]];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return sum;
}

}  // namespace

TEST(PolygonSplit, EdgeKeyIgnoresDirection) {
  // The larger index fills the upper 32 bits, so both directions of an edge give one key.
  EXPECT_EQ(edgeKey(3, 7), (std::uint64_t{7} << 32) | 3u);
  EXPECT_EQ(edgeKey(7, 3), edgeKey(3, 7));
  EXPECT_NE(edgeKey(3, 7), edgeKey(3, 8));
}

TEST(PolygonSplit, TriangleThroughOneCornerSharesThatCornerAndOneNewVertex) {
  Splitter<double> s;
  s.vertices = {{-1, 0, 0}, {1, -1, 0}, {0, 1, 0}};
  s.split({0, 1, 2}, 0);
  ASSERT_EQ(s.vertices.size(), 4u);
  // Corner 2 lies on the plane and goes into both parts without a new vertex. Only the edge 0-1
  // crosses, and it is cut halfway, at y = -0.5.
  EXPECT_EQ(s.lower, (Indices{0, 3, 2}));
  EXPECT_EQ(s.upper, (Indices{3, 1, 2}));
  EXPECT_NEAR(s.vertices[3].x, 0, 1e-15);
  EXPECT_NEAR(s.vertices[3].y, -0.5, 1e-15);
}

TEST(PolygonSplit, SquareCutAcrossGivesTwoQuadrilateralsInItsOrientation) {
  Splitter<float> s;
  s.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {0, 1, 0}};
  s.split({0, 1, 2, 3}, 1);
  ASSERT_EQ(s.vertices.size(), 6u);
  // Edge 0-1 is cut first and gives vertex 4, then edge 2-3 gives vertex 5. Each cut is inserted
  // in both parts at its place in the loop, which keeps the orientation.
  EXPECT_EQ(s.lower, (Indices{0, 4, 5, 3}));
  EXPECT_EQ(s.upper, (Indices{4, 1, 2, 5}));
  EXPECT_EQ(s.vertices[4], Point3<float>(1, 0, 0));
  EXPECT_EQ(s.vertices[5], Point3<float>(1, 1, 0));
  EXPECT_GT(signedArea(s.vertices, s.lower), 0);
  EXPECT_GT(signedArea(s.vertices, s.upper), 0);
  EXPECT_EQ(s.edges.size(), 2u);
}

TEST(PolygonSplit, NeighboursShareTheVertexOnTheirCommonEdge) {
  for (double offset : {0.3, 0.7}) {
    Splitter<double> s;
    // Two triangles over the edge 1-2, which the plane crosses; the second
    // runs along the edge the other way.
    s.vertices = {{0, 0, 0}, {0.1, 1, 0}, {1, 0.2, 0}, {1.1, 1.3, 0}};
    s.split({0, 2, 1}, offset);
    const std::size_t afterFirst = s.vertices.size();
    // The edge 2-1 is the last one cut in this triangle, so the newest vertex is the one to be
    // shared.
    const Point3<double> made = s.vertices.back();
    const Indices firstUpper = s.upper;
    s.split({1, 2, 3}, offset);
    EXPECT_EQ(s.vertices.size(), afterFirst + 1) << offset;  // only the edge 3-1 is new
    const std::int32_t shared = s.edges.at(edgeKey(1, 2));
    // Exact equality holds because the second split looks the vertex up. Computing it again from
    // the other end could round differently and open a crack.
    EXPECT_EQ(s.vertices[shared], made);
    bool inFirst = false, inSecond = false;
    for (std::int32_t i : firstUpper) inFirst = inFirst || i == shared;
    for (std::int32_t i : s.lower) inSecond = inSecond || i == shared;
    EXPECT_TRUE(inFirst && inSecond);
  }
}

TEST(PolygonSplit, PolygonsOnOrTouchingThePlaneStayWhole) {
  struct Case { const char* name; std::vector<Point3<double>> corners; bool toLower; };
  // Corners on the plane do not decide the side, the remaining ones do. With none remaining, the
  // polygon goes to the lower part.
  const Case cases[] = {
      {"in the plane", {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}, true},
      {"touching from above", {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}}, false},
      {"touching from below", {{1, 0, 0}, {0, 1, 0}, {-3, 0, 1}}, true},
      {"edge on the plane, rest above", {{1, 0, 0}, {1, 1, 0}, {2, 0, 1}}, false},
  };
  for (const Case& c : cases) {
    Splitter<double> s;
    s.vertices = c.corners;
    s.split({0, 1, 2}, 1);
    EXPECT_EQ(c.toLower ? s.lower : s.upper, (Indices{0, 1, 2})) << c.name;
    EXPECT_TRUE((c.toLower ? s.upper : s.lower).empty()) << c.name;
    EXPECT_EQ(s.vertices.size(), 3u) << c.name;
  }
  Splitter<double> empty;
  empty.split({}, 0);
  EXPECT_TRUE(empty.lower.empty() && empty.upper.empty());
}

TEST(PolygonSplit, SignedValueThatIsNotANumberCountsAsAbove) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Splitter<double> s;
  s.vertices = {{-1, 0, 0}, {1, 0, 0}, {nan, 1, 0}};
  s.split({0, 1, 2}, 0);
  // Only the edge 0-1 has a real crossing. Corner 2 counts as above, yet its edge back to corner 0
  // adds no vertex, so the lower part keeps just two indices.
  EXPECT_EQ(s.lower, (Indices{0, 3}));
  EXPECT_EQ(s.upper, (Indices{3, 1, 2}));
  EXPECT_EQ(s.vertices.size(), 4u);  // edges touching the non-number corner are not cut
}
