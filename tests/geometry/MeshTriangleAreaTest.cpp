#include "geometry/MeshTriangleArea.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The further channels play no part.
MeshVertex vertex(float x, float y, float z) { return MeshVertex{{x, y, z, 99, 99, 99}}; }

Triangle triangle(int a, int b, int c) { return Triangle{{a, b, c}}; }

}  // namespace

TEST(MeshTriangleArea, IsTheLengthOfTheEdgeCrossProduct) {
  const std::vector<MeshVertex> v{vertex(0, 0, 0), vertex(3, 0, 0), vertex(0, 4, 0), vertex(6, 0, 0),
                                  vertex(0, 0, 1), vertex(-4096, 1, 0)};
  EXPECT_EQ(doubledTriangleArea(v, triangle(0, 1, 2)), 12.0);
  EXPECT_EQ(doubledTriangleArea(v, triangle(2, 1, 0)), 12.0);
  EXPECT_EQ(doubledTriangleArea(v, triangle(0, 1, 3)), 0.0);
  EXPECT_EQ(doubledTriangleArea(v, triangle(1, 1, 2)), 0.0);
  // The cross product (-1, -4096, 0): its squared length 16777217 rounds to
  // 2^24 in single precision, so the root is exactly 4096.
  EXPECT_EQ(doubledTriangleArea(v, triangle(0, 4, 5)), 4096.0);
}
