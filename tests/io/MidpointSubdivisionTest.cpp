// One-to-four midpoint subdivision.
#include <gtest/gtest.h>

#include "io/MeshTestData.h"
#include "io/MidpointSubdivision.h"

using meshtest::triangle;
using meshtest::vertexAt;

namespace {

// Turns the triangles into nested vectors, which can be compared with an expected list in one
// step, including the order of triangles and corners.
std::vector<std::vector<std::int32_t>> corners(const std::vector<Triangle>& triangles) {
  std::vector<std::vector<std::int32_t>> out;
  for (const Triangle& t : triangles) out.push_back({t[0], t[1], t[2]});
  return out;
}

// Twice the area, positive when the corners run counter-clockwise seen from +z, so a flipped
// triangle shows up as a negative value.
double signedDoubledAreaZ(const std::vector<MeshVertex>& v, const Triangle& t) {
  const MeshVertex &a = v[t[0]], &b = v[t[1]], &c = v[t[2]];
  return double(b[0] - a[0]) * (c[1] - a[1]) - double(b[1] - a[1]) * (c[0] - a[0]);
}

}  // namespace

TEST(SubdivideMidpoints, OneTriangleGivesTheCentralThenTheCornerTriangles) {
  std::vector<MeshVertex> vertices{vertexAt(0, 0, 0), vertexAt(4, 0, 0), vertexAt(0, 2, 0)};
  for (int j = 0; j < 3; ++j) {
    // The three further channels get values of their own, so the test also proves that midpoints
    // average all six channels and not just the position.
    vertices[j][3] = float(j);
    vertices[j][4] = 1;
    vertices[j][5] = -2.f * j;
  }
  // A copy is needed because the pass changes the vertex vector in place.
  const std::vector<MeshVertex> old = vertices;
  std::vector<Triangle> triangles{triangle(0, 1, 2)};

  subdivideMidpoints(vertices, triangles);

  ASSERT_EQ(vertices.size(), 6u);
  // New vertices follow the old ones in edge order: 3 = (0,1), 4 = (1,2), 5 = (2,0). The central
  // triangle comes first, then one triangle for each old corner.
  const std::vector<std::vector<std::int32_t>> expected{{3, 4, 5}, {5, 0, 3}, {3, 1, 4}, {4, 2, 5}};
  EXPECT_EQ(corners(triangles), expected);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(vertices[j][i], old[j][i]);
  const int ends[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  for (int m = 0; m < 3; ++m)
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(vertices[3 + m][i], 0.5f * (old[ends[m][0]][i] + old[ends[m][1]][i])) << m << "," << i;
}

TEST(SubdivideMidpoints, ASharedEdgeGetsOneMidpoint) {
  std::vector<MeshVertex> vertices{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0),
                                   vertexAt(1, 1, 0)};
  // The second triangle runs along the shared edge from 2 to 1, against the direction of the
  // first, and must still find the same midpoint.
  std::vector<Triangle> triangles{triangle(0, 1, 2), triangle(2, 1, 3)};

  subdivideMidpoints(vertices, triangles);

  // Midpoints: 4 = (0,1), 5 = (1,2), 6 = (2,0), then 7 = (1,3), 8 = (3,2).
  ASSERT_EQ(vertices.size(), 9u);
  // Both central triangles come first, at the places of their originals; the corner triangles
  // follow, three for each original. A second midpoint on the shared edge would give ten vertices.
  const std::vector<std::vector<std::int32_t>> expected{
      {4, 5, 6}, {5, 7, 8}, {6, 0, 4}, {4, 1, 5}, {5, 2, 6}, {8, 2, 5}, {5, 1, 7}, {7, 3, 8}};
  EXPECT_EQ(corners(triangles), expected);
  EXPECT_EQ(vertices[5][0], 0.5f);
  EXPECT_EQ(vertices[5][1], 0.5f);
}

TEST(SubdivideMidpoints, RepeatedPassesOnAGridKeepOrientationAndArea) {
  // A 100 x 100 grid becomes the 199 x 199 grid of half steps.
  meshtest::Grid grid(100, 100);
  subdivideMidpoints(grid.vertices, grid.triangles);
  EXPECT_EQ(grid.vertices.size(), 199u * 199u);
  EXPECT_EQ(grid.triangles.size(), 4u * 2u * 99u * 99u);

  meshtest::Grid small(4, 3);
  for (int pass = 0; pass < 3; ++pass) subdivideMidpoints(small.vertices, small.triangles);
  // Each pass doubles the cells per side: 3 x 2 cells become 24 x 16 after three passes, with one
  // more vertex than cells each way.
  const std::size_t side = 3 * 8 + 1, height = 2 * 8 + 1;
  EXPECT_EQ(small.vertices.size(), side * height);
  ASSERT_EQ(small.triangles.size(), 12u * 64u);
  double total = 0;
  for (const Triangle& t : small.triangles) {
    double a = signedDoubledAreaZ(small.vertices, t);
    // The doubled area starts at 1 and is quartered three times. Exact equality works because all
    // coordinates are multiples of 1/8.
    EXPECT_EQ(a, 1.0 / 64);
    total += a;
  }
  EXPECT_DOUBLE_EQ(total, 2.0 * 3 * 2);
}

TEST(SubdivideMidpoints, EmptyMeshStaysEmpty) {
  // The lone vertex belongs to no triangle and must be kept.
  std::vector<MeshVertex> vertices{vertexAt(1, 2, 3)};
  std::vector<Triangle> triangles;
  subdivideMidpoints(vertices, triangles);
  EXPECT_EQ(vertices.size(), 1u);
  EXPECT_TRUE(triangles.empty());
}

TEST(SubdivideMidpointsDeathTest, CountsPastThe32BitRangeEndTheProcess) {
  requireSubdivisionCountFits(2147483647, "vertices");  // the largest count that fits
  EXPECT_EXIT(requireSubdivisionCountFits(2147483648LL, "vertices"), ::testing::ExitedWithCode(1),
              "Cannot subdivide the mesh: the pass would make 2147483648 vertices, more than 2147483647");
  // The LL suffix makes the product 64-bit; 2,400,000,000 does not fit a 32-bit int.
  EXPECT_EXIT(requireSubdivisionCountFits(4LL * 600000000, "triangles"), ::testing::ExitedWithCode(1),
              "2400000000 triangles");
}

// The final counts are checked before the first pass: n passes make 4^n
// triangles of each.
TEST(SubdivisionsFit, FinalCountsAreCheckedBeforeAnyPass) {
  const std::vector<MeshVertex> one{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0)};
  const std::vector<Triangle> oneTriangle{triangle(0, 1, 2)};
  const std::vector<MeshVertex> square{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(1, 1, 0), vertexAt(0, 1, 0)};
  const std::vector<Triangle> twoTriangles{triangle(0, 1, 2), triangle(0, 2, 3)};
  // Holds references, so the vectors above must outlive the table. An empty err means that the
  // passes fit and nothing is printed.
  struct Case {
    const std::vector<MeshVertex>& vertices;
    const std::vector<Triangle>& triangles;
    int passes;
    std::string err;
  };
  // One triangle makes 4^15 = 1,073,741,824 in 15 passes and goes over the limit in pass 16; two
  // triangles reach 2^31, one too many, in pass 15. For 1000 passes the message still names pass
  // 16, the first that fails. Zero or negative counts always fit.
  const Case cases[] = {
      {one, oneTriangle, 0, ""},
      {one, oneTriangle, -3, ""},
      {one, oneTriangle, 15, ""},  // 1,073,741,824 triangles
      {one, oneTriangle, 16, "Cannot subdivide the mesh 16 times: pass 16 would make 4294967296 triangles, more than 2147483647\n"},
      {one, oneTriangle, 1000, "Cannot subdivide the mesh 1000 times: pass 16 would make 4294967296 triangles, more than 2147483647\n"},
      {square, twoTriangles, 14, ""},
      {square, twoTriangles, 15, "Cannot subdivide the mesh 15 times: pass 15 would make 2147483648 triangles, more than 2147483647\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    const bool fits = subdivisionsFit(c.vertices, c.triangles, c.passes);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.passes;
    EXPECT_EQ(fits, c.err.empty()) << c.passes;
  }
}
