/*
 * Checks the scan mesh on small meshes with hand-computed answers: the closest-point search with
 * its misses and ties, the triangle lists per vertex, the normals, the view direction, and a read
 * followed by the clean-up. The search tests build a mesh, call setKdTree, and then query through
 * a helper that gathers the returned triangle and the written vertex and weights in one record.
 * That record starts out with marker values, so a miss that writes nothing can be told from a hit.
 * Without the tree a search finds nothing, so setKdTree has to come before the queries.
 */
#include "io/ScanMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/ScanMeshCleanup.h"
#include "support/TestSupport.h"

namespace {

// Values 0 to 2 are the position and 3 to 5 the colour. The colour defaults to black, so tests of
// geometry alone can leave it out.
MeshVertex vertex(float x, float y, float z, float r = 0, float g = 0, float b = 0) {
  MeshVertex v;
  v.values[0] = x, v.values[1] = y, v.values[2] = z;
  v.values[3] = r, v.values[4] = g, v.values[5] = b;
  return v;
}

Triangle triangle(int a, int b, int c) {
  Triangle t;
  t[0] = a, t[1] = b, t[2] = c;
  return t;
}

// The unit right triangle in z = 0 with a red, a green and a blue corner.
ScanMesh oneTriangle() {
  ScanMesh scan({vertex(0, 0, 0, 255, 0, 0), vertex(1, 0, 0, 0, 255, 0), vertex(0, 1, 0, 0, 0, 255)},
                {triangle(0, 1, 2)});
  scan.setKdTree();
  return scan;
}

// The start values are ones the tested searches do not produce: -7 is neither a triangle index nor
// the -1 of a miss, and the weights of a hit are not negative.
struct Hit {
  int triangle = -7;
  // The leading :: is needed because the member named vertex hides the function of the same name
  // inside the struct.
  MeshVertex vertex = ::vertex(-1, -1, -1, -1, -1, -1);
  float w[3] = {-1, -1, -1};
};

Hit closest(ScanMesh& scan, float x, float y, float z) {
  Hit hit;
  hit.triangle = scan.closestPoint(Point3<float>(x, y, z), hit.vertex, hit.w[0], hit.w[1], hit.w[2]);
  return hit;
}

// The triangle must have gone from -7 to -1, which shows that the call returned a miss, while the
// vertex and the weights must still hold their markers.
void expectUntouched(const Hit& hit) {
  EXPECT_EQ(hit.triangle, -1);
  for (float value : hit.vertex.values) EXPECT_EQ(value, -1.0f);
  for (float weight : hit.w) EXPECT_EQ(weight, -1.0f);
}

}  // namespace

TEST(ScanMesh, APointAboveATriangleGetsTheFootOfItsPerpendicular) {
  ScanMesh scan = oneTriangle();
  // The foot is (0.25, 0.25, 0), with weights 1 - 0.25 - 0.25 = 0.5, 0.25 and 0.25. The colour is
  // blended with the same weights: red 0.5 * 255 = 127.5, green and blue 0.25 * 255 = 63.75.
  const Hit hit = closest(scan, 0.25f, 0.25f, 0.1f);
  ASSERT_EQ(hit.triangle, 0);
  EXPECT_FLOAT_EQ(hit.w[0], 0.5f);
  EXPECT_FLOAT_EQ(hit.w[1], 0.25f);
  EXPECT_FLOAT_EQ(hit.w[2], 0.25f);
  EXPECT_FLOAT_EQ(hit.vertex[0], 0.25f);
  EXPECT_FLOAT_EQ(hit.vertex[1], 0.25f);
  EXPECT_EQ(hit.vertex[2], 0.0f);
  EXPECT_FLOAT_EQ(hit.vertex[3], 127.5f);
  EXPECT_FLOAT_EQ(hit.vertex[4], 63.75f);
  EXPECT_FLOAT_EQ(hit.vertex[5], 63.75f);
}

TEST(ScanMesh, APointBeyondAnEdgeDropsTheNegativeWeightAndRescales) {
  ScanMesh scan = oneTriangle();
  // Weights (-0.4, 0.9, 0.5) before the clamp.
  const Hit hit = closest(scan, 0.9f, 0.5f, 0.0f);
  ASSERT_EQ(hit.triangle, 0);
  EXPECT_EQ(hit.w[0], 0.0f);
  // With the first weight set to 0 the other two sum to 1.4 and are divided by it, giving the
  // point (0.643, 0.357). The perpendicular foot on that edge would be (0.7, 0.3), so these values
  // tell the rescaling apart from a projection onto the edge.
  EXPECT_FLOAT_EQ(hit.w[1], 0.9f / 1.4f);
  EXPECT_FLOAT_EQ(hit.w[2], 0.5f / 1.4f);
  EXPECT_FLOAT_EQ(hit.vertex[0], 0.9f / 1.4f);
  EXPECT_FLOAT_EQ(hit.vertex[1], 0.5f / 1.4f);
  EXPECT_EQ(hit.vertex[3], 0.0f);
  EXPECT_FLOAT_EQ(hit.vertex[4], 255 * 0.9f / 1.4f);
}

TEST(ScanMesh, NoHitBeyondTheBoundingSphereWithoutAMeshOrWithoutTriangles) {
  // The triangle's bounding sphere has radius sqrt(2) / 2; (2, -1) is farther
  // than that from every corner.
  ScanMesh small = oneTriangle();
  // The nearest corner is (1, 0, 0), at distance sqrt(2) = 1.41 against a radius of 0.71.
  expectUntouched(closest(small, 2.0f, -1.0f, 0.0f));

  // The same with an inner root: a 10 x 10 grid of unit spacing.
  std::vector<MeshVertex> grid;
  std::vector<Triangle> triangles;
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) grid.push_back(vertex(float(i), float(j), 0));
  // Vertex (i, j) has index 10 j + i, and cell (i, j) adds triangles 2 (9 j + i) and the one after
  // it. Triangle 80 is therefore the lower left half of cell (4, 4), with corners (4, 4), (5, 4)
  // and (4, 5). The foot (4.6, 4.3) lies in it because 0.6 + 0.3 is below 1.
  for (int j = 0; j < 9; ++j)
    for (int i = 0; i < 9; ++i) {
      triangles.push_back(triangle(10 * j + i, 10 * j + i + 1, 10 * j + i + 10));
      triangles.push_back(triangle(10 * j + i + 1, 10 * j + i + 11, 10 * j + i + 10));
    }
  ScanMesh large(grid, triangles);
  large.setKdTree();
  // Guards the purpose of the grid: if its 100 vertices fitted in one leaf, the two queries below
  // would not pass through an inner node.
  ASSERT_FALSE(large.kdTree->root()->isLeaf());
  // Nearest vertex (5, 4, 0); the foot (4.6, 4.3, 0) lies in triangle 80. The
  // sphere's radius is 9 sqrt(2) / 2 = 6.36.
  EXPECT_EQ(closest(large, 4.6f, 4.3f, 6.0f).triangle, 80);
  // The nearest vertex is 0.5 away in the plane, so its distance is sqrt(36.25) = 6.02 at height
  // 6, inside the radius, and sqrt(42.5) = 6.52 at height 6.5, outside it.
  expectUntouched(closest(large, 4.6f, 4.3f, 6.5f));

  // The query point lies on the triangle itself, so only the missing tree can cause the miss.
  ScanMesh noTree = oneTriangle();
  noTree.kdTree.reset();
  expectUntouched(closest(noTree, 0.25f, 0.25f, 0.0f));

  ScanMesh empty;
  empty.setKdTree();
  expectUntouched(closest(empty, 0, 0, 0));

  // The nearest vertex (3) is on no triangle, though triangle 0 is near.
  ScanMesh loose({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(2, 2, 0)},
                 {triangle(0, 1, 2)});
  loose.setKdTree();
  // Vertex 3 is just 0.28 away, so distance does not rule out a hit. The search looks only at the
  // triangles of the nearest vertex, and here that list is empty.
  expectUntouched(closest(loose, 1.8f, 1.8f, 0.0f));
  Hit nearVertex;
  // Index 4 is one past the last vertex. It must give -1, not a read beyond the lists.
  EXPECT_EQ(loose.closestPointNearVertex(4, Point3<float>(0, 0, 0), nearVertex.vertex,
                                         nearVertex.w[0], nearVertex.w[1], nearVertex.w[2]),
            -1);
}

TEST(ScanMesh, AmongEquallyCloseTrianglesTheEarlierInTheVertexListWins) {
  // Two triangles mirrored across x = 0 share the edge (0,0,0)-(0,1,0); a
  // point above that edge is equally close to both.
  const std::vector<MeshVertex> vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0),
                                            vertex(-1, 0, 0)};
  // The query's nearest vertex is 0, whose list is {0, 1} in both orders, and its foot (0, 0.3, 0)
  // lies on the shared edge at distance 0.1 from both triangles. Triangle 0 wins each time only if
  // a later triangle must be strictly closer to replace it.
  for (const auto& order : {std::vector<Triangle>{triangle(0, 1, 2), triangle(0, 2, 3)},
                            std::vector<Triangle>{triangle(0, 2, 3), triangle(0, 1, 2)}}) {
    ScanMesh scan(vertices, order);
    scan.setKdTree();
    EXPECT_EQ(closest(scan, 0.0f, 0.3f, 0.1f).triangle, 0);
  }
  // A strictly closer later triangle replaces the earlier one.
  ScanMesh scan(vertices, {triangle(0, 2, 3), triangle(0, 1, 2)});
  scan.setKdTree();
  // Triangle 1 contains the foot, at distance 0.1. For triangle 0 the weights (0.9, 0.3, -0.2) are
  // clamped and rescaled to the point (0, 0.25, 0), about 0.23 away.
  EXPECT_EQ(closest(scan, 0.2f, 0.3f, 0.1f).triangle, 1);
}

TEST(ScanMesh, VertexTrianglesListEachTriangleAtEveryCornerInOrder) {
  ScanMesh scan({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(1, 1, 0), vertex(5, 5, 5)},
                {triangle(0, 1, 2), triangle(1, 3, 2), triangle(3, 3, 1)});
  scan.buildVertexTriangles();
  // Triangle 2 has vertex 3 at two corners and so appears twice in that list. Vertex 4 is on no
  // triangle but still has its own empty list, so the lists stay indexed by vertex.
  const std::vector<std::vector<std::int32_t>> expected = {{0}, {0, 1, 2}, {0, 1}, {1, 2, 2}, {}};
  EXPECT_EQ(scan.vertexTriangles, expected);
  // Built once: lists of the right count are kept as they are.
  scan.vertexTriangles[4].push_back(9);
  scan.buildVertexTriangles();
  EXPECT_EQ(scan.vertexTriangles[4], std::vector<std::int32_t>{9});
  // A new mesh drops them (and the kd-tree).
  scan.setKdTree();
  scan.setMesh({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0)}, {triangle(0, 1, 2)});
  EXPECT_TRUE(scan.vertexTriangles.empty());
  EXPECT_EQ(scan.kdTree, nullptr);
}

TEST(ScanMesh, TriangleNormalIsTheEdgeCrossProductInDouble) {
  ScanMesh scan({vertex(1, 1, 1), vertex(1.1f, 1, 1), vertex(1, 1.3f, 1)}, {triangle(0, 1, 2)});
  const Point3<double> n = scan.triangleNormal(0);
  EXPECT_EQ(n.x, 0.0);
  EXPECT_EQ(n.y, 0.0);
  // Each difference has at most 24 significant bits, so their product is exact in double and can
  // be compared with EXPECT_EQ. A product taken in float would be rounded and fail.
  EXPECT_EQ(n.z, (double(1.1f) - 1.0) * (double(1.3f) - 1.0));
}

TEST(ScanMesh, ViewDirectionOfOneTriangleIsThreeNormalsOverTheirSquaredLength) {
  struct Case {
    MeshVertex v0, v1, v2;
  };
  // The first triangle has normal (0, 0, 4), which gives 3 * 4 / 16 = 0.75 along z. The second is
  // tilted against all axes, and the third has normal (-15, 0, 0), so a swapped axis or sign would
  // show.
  const Case cases[] = {{vertex(0, 0, 0), vertex(2, 0, 0), vertex(0, 2, 0)},
                        {vertex(1, 2, 3), vertex(2, 2.5f, 3), vertex(0.5f, 4, 3.5f)},
                        {vertex(0, 0, 0), vertex(0, 0, 3), vertex(0, 5, 0)}};
  for (const Case& c : cases) {
    ScanMesh scan({c.v0, c.v1, c.v2}, {triangle(0, 1, 2)});
    scan.setViewDirection();
    const Point3<double> n = scan.triangleNormal(0);
    const Point3<double> expected = n * (3.0 / squaredLength(n));
    // The tolerance is relative to the length of the whole vector, so components that should be
    // zero get a usable margin too.
    EXPECT_NEAR(scan.viewDirection.x, expected.x, 1e-6 * length(expected));
    EXPECT_NEAR(scan.viewDirection.y, expected.y, 1e-6 * length(expected));
    EXPECT_NEAR(scan.viewDirection.z, expected.z, 1e-6 * length(expected));
  }
  ScanMesh exact({vertex(0, 0, 0), vertex(2, 0, 0), vertex(0, 2, 0)}, {triangle(0, 1, 2)});
  exact.setViewDirection();
  EXPECT_EQ(exact.viewDirection, Point3<float>(0, 0, 0.75f));
}

TEST(ScanMesh, ViewDirectionSkipsVerticesWhoseNormalsCancel) {
  // Triangles 0 and 1 face opposite ways and cancel at vertices 0, 1, 2;
  // vertex 3 has triangle 2 only, normal (0, 0, 4).
  ScanMesh scan({vertex(0, 0, 0), vertex(1, 0, 0), vertex(0, 1, 0), vertex(2, 0, 0), vertex(9, 9, 9)},
                {triangle(0, 1, 2), triangle(0, 2, 1)});
  // The normals (0, 0, 1) and (0, 0, -1) sum to zero at vertices 0, 1 and 2, and vertices 3 and 4
  // have no triangle. Dividing by the squared length of such a sum would give NaN, so these
  // vertices have to be passed over.
  scan.setViewDirection();
  EXPECT_EQ(scan.viewDirection, Point3<float>(0, 0, 0));
  scan.triangles.push_back(triangle(3, 3, 3));  // a zero normal adds nothing either
  scan.setViewDirection();
  EXPECT_EQ(scan.viewDirection, Point3<float>(0, 0, 0));
}

// A scan read with vertices whose position is not a finite number: the
// clean-up leaves them out with the triangles that use them, in one message
// naming the file; the other triangles keep their order.
TEST(ScanMesh, ReadThenCleanedUpLeavesOutVerticesThatAreNotFiniteInOneMessage) {
  testsupport::TempDir dir;
  const std::string path = dir.file("nan-scan.ply");
  // The text of the fourth vertex is spliced into the file as vertex 3. Triangles 1 and 2 use it
  // and triangle 0 does not, so a bad position leaves one triangle.
  struct Case {
    std::string fourthVertex;
    std::size_t vertices, triangles;
    std::string err;
  };
  const Case cases[] = {
      {"1 1 0", 5, 3, ""},
      {"nan 1 0", 5, 1,
       "Scan mesh " + path + ": 1 vertices with a position that is not finite (or beyond the float range) are "
       "left out, with the 2 triangles that use them\n"},
      {"1 inf 0", 5, 1,
       "Scan mesh " + path + ": 1 vertices with a position that is not finite (or beyond the float range) are "
       "left out, with the 2 triangles that use them\n"},
  };
  for (const Case& c : cases) {
    testsupport::writeFile(path,
                           "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\n"
                           "property float z\nproperty uchar red\nproperty uchar green\nproperty uchar blue\n"
                           "element face 3\nproperty list uchar int vertex_indices\nend_header\n"
                           "0 0 0 10 20 30\n1 0 0 10 20 30\n0 1 0 10 20 30\n" + c.fourthVertex +
                           " 10 20 30\n2 2 0 40 50 60\n3 0 1 2\n3 1 3 2\n3 1 4 3\n");
    ScanMesh scan;
    // Capturing starts before the read, so anything the read printed itself would also break the
    // comparison with the single expected message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(scan.read(path), 1);
    leaveOutNonFiniteVertices(scan, path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    // The vertex count stays 5 even when one is left out, so the indices in the remaining
    // triangles still hold.
    ASSERT_EQ(scan.vertices.size(), c.vertices);
    ASSERT_EQ(scan.triangles.size(), c.triangles);
    EXPECT_EQ(scan.triangles[0][0], 0);
    EXPECT_EQ(scan.triangles[0][1], 1);
    EXPECT_EQ(scan.triangles[0][2], 2);
  }
}
