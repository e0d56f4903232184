/*
 * Compares findMeshParts with hand-written labels on small triangle lists, checking the part
 * count, the part of each triangle and the part of each vertex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/MeshParts.h"
#include "tests/io/MeshTestData.h"

namespace {

using meshtest::triangle;
using meshtest::vertexAt;

struct PartsCase {
  std::string name;
  std::size_t vertexCount;
  std::vector<Triangle> triangles;
  std::vector<std::int32_t> ofTriangle;
  // One entry per vertex, with -1 for a vertex that no triangle uses.
  std::vector<std::int32_t> ofVertex;
};

}  // namespace

TEST(MeshParts, TrianglesThatShareAVertexDirectlyOrThroughOthersAreOnePart) {
  const std::vector<PartsCase> cases = {
      {"no triangles", 2, {}, {}, {-1, -1}},
      {"one triangle, an unused vertex", 4, {triangle(0, 1, 2)}, {0}, {0, 0, 0, -1}},
      {"two apart", 6, {triangle(0, 1, 2), triangle(3, 4, 5)}, {0, 1}, {0, 0, 0, 1, 1, 1}},
      {"sharing one corner only", 5, {triangle(0, 1, 2), triangle(2, 3, 4)}, {0, 0}, {0, 0, 0, 0, 0}},
      // The third triangle joins the first two, found apart at first.
      {"joined later", 7, {triangle(0, 1, 2), triangle(4, 5, 6), triangle(3, 2, 4)}, {0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
      // Parts are numbered by their first triangle, whatever the vertex order.
      {"numbered by first triangle", 6, {triangle(5, 4, 3), triangle(0, 1, 2), triangle(3, 5, 4)}, {0, 1, 0}, {1, 1, 1, 0, 0, 0}},
  };
  for (const PartsCase& c : cases) {
    const MeshParts parts = findMeshParts(c.vertexCount, c.triangles);
    // The expected count is the highest triangle label plus one, so a case's labels must start at
    // 0 and leave no gap: {0, 1, 0} gives 2, and no triangles give 0.
    std::int32_t count = 0;
    for (std::int32_t p : c.ofTriangle) count = std::max(count, p + 1);
    EXPECT_EQ(parts.count, count) << c.name;
    EXPECT_EQ(parts.ofTriangle, c.ofTriangle) << c.name;
    EXPECT_EQ(parts.ofVertex, c.ofVertex) << c.name;
  }
}
