// Unused-vertex removal, the unit cube fit, vertex normals and vertex areas.
#include <gtest/gtest.h>

#include <cmath>

#include "io/MeshPreparation.h"
#include "io/MeshTestData.h"

using meshtest::triangle;
using meshtest::vertexAt;

namespace {

// Builds a vertex whose six fields run from base to base + 0.625 in steps of 1/8. For the small
// whole bases used here these values are exact in float, so exact comparison is sound, and no two
// bases share a field value.
MeshVertex numbered(float base) {
  MeshVertex v;
  for (int i = 0; i < 6; ++i) v[i] = base + 0.125f * i;
  return v;
}

void expectSameVertex(const MeshVertex& a, const MeshVertex& b) {
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], b[i]) << "field " << i;
}

// Compares corner by corner, so a triangle with the right corners in another rotation or
// orientation fails.
void expectTriangle(const Triangle& t, std::int32_t a, std::int32_t b, std::int32_t c) {
  EXPECT_EQ(t[0], a);
  EXPECT_EQ(t[1], b);
  EXPECT_EQ(t[2], c);
}

}  // namespace

TEST(MeshVertexDifference, SubtractsAllSixFields) {
  MeshVertex a = numbered(10), b = numbered(-3);
  // Without this change every field would differ by 13; now field 4 alone gives 10, so a
  // subtraction that mixes up fields shows.
  b[4] = 0.5f;
  MeshVertex d = a - b;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], a[i] - b[i]) << "field " << i;
  EXPECT_EQ(d[4], 10.5f - 0.5f);
}

TEST(RemoveUnusedVertices, RenumbersByFirstUseAndDropsTheRest) {
  std::vector<MeshVertex> original;
  for (int j = 0; j < 9; ++j) original.push_back(numbered(float(j)));
  std::vector<MeshVertex> vertices = original;
  // Read in order, the corners first name the vertices 5, 2, 7 and 0, which therefore become 0, 1,
  // 2 and 3. Vertices 1, 3, 4, 6 and 8 are in neither triangle and go.
  std::vector<Triangle> triangles{triangle(5, 2, 7), triangle(2, 0, 5)};

  removeUnusedVertices(vertices, triangles);

  ASSERT_EQ(vertices.size(), 4u);
  expectSameVertex(vertices[0], original[5]);
  expectSameVertex(vertices[1], original[2]);
  expectSameVertex(vertices[2], original[7]);
  expectSameVertex(vertices[3], original[0]);
  expectTriangle(triangles[0], 0, 1, 2);
  // The second triangle reuses numbers already given: 2 became 1, 5 became 0, and only 0 is new as
  // 3.
  expectTriangle(triangles[1], 1, 3, 0);
}

TEST(RemoveUnusedVertices, NoTrianglesLeavesNoVertices) {
  std::vector<MeshVertex> vertices{numbered(1), numbered(2)};
  std::vector<Triangle> triangles;
  removeUnusedVertices(vertices, triangles);
  EXPECT_TRUE(vertices.empty());
}

TEST(FitToUnitCube, BoxTwoByOneByOneFillsTheCubeAlongX) {
  // The box [1, 3] x [2, 3] x [3, 4], with normals that must stay.
  std::vector<MeshVertex> vertices;
  // The bits of k pick the low or high side on x, y and z, giving the eight corners of the box.
  for (int k = 0; k < 8; ++k) {
    MeshVertex v = vertexAt(k & 1 ? 3.f : 1.f, k & 2 ? 3.f : 2.f, k & 4 ? 4.f : 3.f);
    v[3] = 0.25f;
    v[4] = -1;
    v[5] = float(k);
    vertices.push_back(v);
  }
  const std::vector<MeshVertex> box = vertices;
  Point3<double> corner;
  // An edge of -1 cannot be a result, so a call that leaves the output alone fails.
  double edge = -1;

  fitToUnitCube(vertices, 1.0, corner, edge);

  EXPECT_EQ(edge, 2.0);
  // The cube is centred on the box: centre (2, 2.5, 3.5) minus half the edge, 1, gives (1, 1.5,
  // 2.5).
  EXPECT_EQ(corner, Point3<double>(1, 1.5, 2.5));
  for (int k = 0; k < 8; ++k) {
    const MeshVertex& v = vertices[k];
    EXPECT_EQ(v[0], k & 1 ? 1.f : 0.f);
    // The y side 2 maps to (2 - 1.5) / 2 = 0.25 and 3 maps to 0.75, so the shorter axes are
    // centred rather than stretched.
    EXPECT_EQ(v[1], k & 2 ? 0.75f : 0.25f);
    EXPECT_EQ(v[2], k & 4 ? 0.75f : 0.25f);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(v[i], box[k][i]);
    // Edge and corner must undo the mapping. Equality is exact because the numbers here are all
    // short binary fractions.
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(v[axis] * edge + corner[axis], box[k][axis]);
  }
}

TEST(FitToUnitCube, LargestExtentTimesScaleIsTheEdgeAndTheMeshIsCentred) {
  struct Case {
    float dx, dy, dz;
    double scale;
  };
  // The largest extent falls on y, on z, on x and y together, and on x. With extent 5 and scale
  // 1.1 the edge is 5.5, so the mesh spans about 0.909 of the cube along z.
  for (const Case& c : {Case{1, 3, 2, 1.0}, Case{1, 2, 5, 1.1}, Case{4, 4, 1, 1.1}, Case{0.5f, 0.25f, 0.125f, 2.0}}) {
    // The first two vertices are opposite corners of the box; the third lies within it and must
    // not change the result.
    std::vector<MeshVertex> vertices{vertexAt(-1, 7, 2), vertexAt(-1 + c.dx, 7 + c.dy, 2 + c.dz),
                                     vertexAt(-1 + c.dx / 2, 7, 2 + c.dz / 4)};
    Point3<double> corner;
    double edge = 0;
    fitToUnitCube(vertices, c.scale, corner, edge);
    const double largest = std::max({double(c.dx), double(c.dy), double(c.dz)});
    EXPECT_DOUBLE_EQ(edge, c.scale * largest);
    const float extent[3] = {c.dx, c.dy, c.dz};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(0.5 * (vertices[0][axis] + vertices[1][axis]), 0.5, 1e-6) << "axis " << axis;
      EXPECT_NEAR(vertices[1][axis] - vertices[0][axis], extent[axis] / edge, 1e-6) << "axis " << axis;
    }
  }
}

TEST(FitToUnitCube, CoordinatesThatAreNotANumberDoNotMoveTheCube) {
  const float nan = std::nanf("");
  // The bad vertex comes first, between others and last. First is the hard case: a minimum started
  // from a NaN would stay NaN, since comparisons with NaN are false.
  for (int at : {0, 1, 3}) {
    std::vector<MeshVertex> vertices{vertexAt(1, 2, 3), vertexAt(3, 3, 4), vertexAt(2, 2.5f, 3.5f)};
    vertices.insert(vertices.begin() + at, vertexAt(nan, 2.5f, nan));
    Point3<double> corner;
    double edge = 0;
    fitToUnitCube(vertices, 1.0, corner, edge);
    EXPECT_EQ(edge, 2.0) << "not a number at " << at;
    EXPECT_EQ(corner, Point3<double>(1, 1.5, 2.5)) << "not a number at " << at;
    // The bad vertex is kept in its place, with its x still not a number.
    EXPECT_TRUE(std::isnan(vertices[at][0]));
  }
}

TEST(FitToUnitCube, NoVerticesGiveAZeroCube) {
  std::vector<MeshVertex> vertices;
  // Nonzero starting values show that both outputs are written even for an empty mesh.
  Point3<double> corner(5, 5, 5);
  double edge = 5;
  fitToUnitCube(vertices, 1.1, corner, edge);
  EXPECT_EQ(corner, Point3<double>(0, 0, 0));
  EXPECT_EQ(edge, 0.0);
}

TEST(ComputeVertexNormals, LargerTrianglesWeighMoreAndUntouchedVerticesAreNotANumber) {
  // Triangle 0 lies in z = 0 with cross product (0, 0, 4); triangle 1 in
  // x = 0 with (1, 0, 0); they share the edge from vertex 0 to vertex 1.
  // Vertex 4 is met only by a triangle of zero area, vertex 5 by none.
  std::vector<MeshVertex> vertices{vertexAt(0, 0, 0), vertexAt(0, 1, 0), vertexAt(4, 0, 0),
                                   vertexAt(0, 0, 1), vertexAt(2, 2, 2), vertexAt(9, 9, 9)};
  for (MeshVertex& v : vertices) v[3] = v[4] = v[5] = 7;  // stale values are replaced
  const std::vector<MeshVertex> before = vertices;
  std::vector<Triangle> triangles{triangle(0, 2, 1), triangle(0, 1, 3), triangle(4, 4, 0)};

  computeVertexNormals(vertices, triangles, true);

  // At vertices 0 and 1 the cross products add up to (1, 0, 4), of length sqrt(17). Averaging unit
  // normals instead would make the x and z parts equal.
  const float shared[3] = {1 / std::sqrt(17.f), 0, 4 / std::sqrt(17.f)};
  for (int j : {0, 1})
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(vertices[j][3 + i], shared[i]) << j << "," << i;
  EXPECT_EQ(vertices[2][3], 0.f);
  EXPECT_EQ(vertices[2][5], 1.f);
  EXPECT_EQ(vertices[3][3], 1.f);
  EXPECT_EQ(vertices[3][5], 0.f);
  // Both vertices have a normal sum of zero, which has no direction; NaN marks them, and the stale
  // 7 must not survive.
  for (int j : {4, 5})
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(std::isnan(vertices[j][i])) << j << "," << i;
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vertices[j][i], before[j][i]);
}

template <class Real>
class ComputeVertexAreas : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
// Runs the tests below once with float and once with double areas.
TYPED_TEST_SUITE(ComputeVertexAreas, RealTypes);

TYPED_TEST(ComputeVertexAreas, EachCornerGetsAThirdOfTheDoubledArea) {
  // Doubled areas 3 and 6 around the shared edge 1-2; vertex 4 is unused.
  std::vector<MeshVertex> vertices{vertexAt(0, 0, 0), vertexAt(3, 0, 0), vertexAt(0, 1, 0),
                                   vertexAt(3, 2, 5), vertexAt(1, 1, 1)};
  std::vector<Triangle> triangles{triangle(0, 1, 2), triangle(2, 1, 3)};
  // Triangle 1: (3, -1, 0) x (3, 1, 5) = (-5, -15, 6), length sqrt(286).
  const double third1 = std::sqrt(286.0) / 3;
  // A stale entry of the wrong size: the call must resize the array to one entry per vertex and
  // must not add to the 42.
  std::vector<TypeParam> areas{42};

  computeVertexAreas(vertices, triangles, areas);

  ASSERT_EQ(areas.size(), 5u);
  EXPECT_EQ(areas[0], TypeParam(1));
  // Vertex 1 lies on the shared edge and gets 3 / 3 = 1 from triangle 0 plus a third from triangle
  // 1. The third is rounded to the area type before the addition, so that the float case compares
  // exactly.
  EXPECT_EQ(areas[1], TypeParam(1) + static_cast<TypeParam>(third1));
  EXPECT_EQ(areas[2], areas[1]);
  EXPECT_EQ(areas[3], static_cast<TypeParam>(third1));
  EXPECT_EQ(areas[4], TypeParam(0));
}

TYPED_TEST(ComputeVertexAreas, SumOverAClosedMeshIsTheTotalDoubledArea) {
  // The box [0, 2] x [0, 3] x [0, 5] as twelve triangles.
  std::vector<MeshVertex> vertices;
  for (int k = 0; k < 8; ++k) vertices.push_back(vertexAt(k & 1 ? 2.f : 0.f, k & 2 ? 3.f : 0.f, k & 4 ? 5.f : 0.f));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<Triangle> triangles;
  for (const auto& q : quads) {
    // Cuts the quadrilateral along the diagonal from its first to its third corner; both halves
    // keep its corner order.
    triangles.push_back(triangle(q[0], q[1], q[2]));
    triangles.push_back(triangle(q[0], q[2], q[3]));
  }
  std::vector<TypeParam> areas;
  computeVertexAreas(vertices, triangles, areas);
  double sum = 0;
  for (TypeParam a : areas) sum += a;
  // The thirds of a triangle add up to its doubled area, so the sum is twice the surface: faces of
  // 6, 10 and 15, two of each, give 62 and the sum 124. The tolerance allows for rounding of the
  // thirds.
  EXPECT_NEAR(sum, 2 * (2 * (6 + 10 + 15)), 1e-5);
}
