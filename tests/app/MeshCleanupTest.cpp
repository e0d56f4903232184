#include "app/MeshCleanup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "io/MeshTestData.h"
#include "platform/Platform.h"

using meshtest::triangle;
using meshtest::vertexAt;

namespace {

bool sameTriangles(const std::vector<Triangle>& a, const std::vector<Triangle>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c)
      if (a[i][c] != b[i][c]) return false;
  return true;
}

// The removal as a plain pass over all triangles per unusable vertex.
void referenceRemoval(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  for (std::size_t k = 0; k < vertices.size(); ++k) {
    const MeshVertex& v = vertices[k];
    const bool bad = std::isnan(v[3]) || std::isnan(v[4]) || std::isnan(v[5]) ||
                     v[3] * v[3] + v[4] * v[4] + v[5] * v[5] == 0.0f;
    if (!bad) continue;
    for (std::size_t j = triangles.size(); j-- > 0;) {
      const Triangle& t = triangles[j];
      if (t[0] == int(k) || t[1] == int(k) || t[2] == int(k)) {
        triangles[j] = triangles.back();
        triangles.pop_back();
      }
    }
  }
}

// Vertices whose normals are (1, 0, 0), except one in `kinds` on average
// zero and one in `kinds` with a nan in field `nanField`.
std::vector<MeshVertex> withRandomNormals(int count, int kinds, int nanField) {
  std::vector<MeshVertex> vertices(count);
  for (MeshVertex& v : vertices) {
    const int kind = platform::rand() % kinds;
    v[3] = 1.0f;
    if (kind == 0) v[3] = 0.0f;
    if (kind == 1) v[nanField] = std::numeric_limits<float>::quiet_NaN();
  }
  return vertices;
}

}  // namespace

TEST(RemoveZeroAreaTriangles, SwapsTheLastIntoEachGap) {
  std::vector<MeshVertex> v{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0), vertexAt(2, 0, 0),
                            vertexAt(1e-30f, 0, 0)};
  // A, B (two equal corners), C, D (two equal corners), E.
  std::vector<Triangle> t{triangle(0, 1, 2), triangle(0, 0, 1), triangle(1, 3, 2), triangle(2, 1, 2),
                          triangle(0, 2, 3)};
  const Triangle a = t[0], c = t[2], e = t[4];
  removeZeroAreaTriangles(v, t);
  EXPECT_TRUE(sameTriangles(t, {a, e, c}));

  // Collinear corners: removed only when the product is exactly zero.
  std::vector<Triangle> collinear{triangle(0, 1, 3)};
  removeZeroAreaTriangles(v, collinear);
  EXPECT_TRUE(collinear.empty());
  std::vector<MeshVertex> near{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(2, 1e-7f, 0)};
  std::vector<Triangle> kept{triangle(0, 1, 2)};
  removeZeroAreaTriangles(near, kept);
  EXPECT_EQ(kept.size(), 1u);

  // A product that is not a number keeps the triangle.
  std::vector<MeshVertex> nan{vertexAt(0, 0, 0), vertexAt(std::numeric_limits<float>::quiet_NaN(), 0, 0),
                              vertexAt(0, 1, 0)};
  std::vector<Triangle> nanTriangle{triangle(0, 1, 2)};
  removeZeroAreaTriangles(nan, nanTriangle);
  EXPECT_EQ(nanTriangle.size(), 1u);
}

TEST(RemoveTrianglesAtBadNormals, MatchesOnePassPerUnusableVertex) {
  platform::srand(7);
  for (int round = 0; round < 50; ++round) {
    const int vertexCount = 4 + platform::rand() % 30;
    std::vector<MeshVertex> vertices = withRandomNormals(vertexCount, 6, 4);
    std::vector<Triangle> triangles;
    const int triangleCount = platform::rand() % 80;
    for (int j = 0; j < triangleCount; ++j)
      triangles.push_back(triangle(platform::rand() % vertexCount, platform::rand() % vertexCount,
                                   platform::rand() % vertexCount));
    std::vector<Triangle> expected = triangles;
    referenceRemoval(vertices, expected);
    removeTrianglesAtBadNormals(vertices, triangles);
    ASSERT_TRUE(sameTriangles(triangles, expected)) << "round " << round;
  }
}

TEST(RemoveTrianglesAtBadNormals, MatchesOnePassPerUnusableVertexOnLongLists) {
  // Hub vertices of thousands of triangles (lists long enough to be sorted
  // by bytes, positions above 65535), repeated corners, and fans of
  // triangle pairs whose outer vertices have zero normals.
  platform::srand(11);
  for (int round = 0; round < 6; ++round) {
    const int vertexCount = 40 + platform::rand() % 400;
    std::vector<MeshVertex> vertices = withRandomNormals(vertexCount, 4, 5);
    vertices[0][3] = 1.0f;  // a hub with a usable normal
    vertices[1][3] = 0.0f;  // and one without
    std::vector<Triangle> triangles;
    const int triangleCount = 20000 + platform::rand() % 60000;
    for (int j = 0; j < triangleCount; ++j) {
      const int kind = platform::rand() % 4;
      const int a = platform::rand() % vertexCount, b = platform::rand() % vertexCount;
      if (kind == 0) triangles.push_back(triangle(0, a, b));
      if (kind == 1) triangles.push_back(triangle(a, 1, b));
      if (kind == 2) triangles.push_back(triangle(a, b, a));
      if (kind == 3) triangles.push_back(triangle(a, b, platform::rand() % vertexCount));
    }
    std::vector<Triangle> expected = triangles;
    referenceRemoval(vertices, expected);
    removeTrianglesAtBadNormals(vertices, triangles);
    ASSERT_TRUE(sameTriangles(triangles, expected)) << "round " << round;
  }

  // A fan of pairs (0, a, b), (0, b, a) round a usable hub; every outer
  // vertex has a zero normal.
  const int pairs = 3000;
  std::vector<MeshVertex> fan(1 + 2 * pairs);
  fan[0][5] = 1.0f;
  std::vector<Triangle> triangles;
  for (int i = 0; i < pairs; ++i) {
    triangles.push_back(triangle(0, 1 + 2 * i, 2 + 2 * i));
    triangles.push_back(triangle(0, 2 + 2 * i, 1 + 2 * i));
  }
  triangles.push_back(triangle(0, 0, 0));
  std::vector<Triangle> expected = triangles;
  referenceRemoval(fan, expected);
  removeTrianglesAtBadNormals(fan, triangles);
  EXPECT_TRUE(sameTriangles(triangles, expected));
  EXPECT_EQ(triangles.size(), 1u);
}

TEST(UsedPositionsFinite, OnlyUsedVerticesCount) {
  std::vector<MeshVertex> v{vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(0, 1, 0),
                            vertexAt(std::numeric_limits<float>::infinity(), 0, 0)};
  EXPECT_TRUE(usedPositionsFinite(v, {triangle(0, 1, 2)}));
  EXPECT_FALSE(usedPositionsFinite(v, {triangle(0, 1, 2), triangle(0, 3, 2)}));
}
