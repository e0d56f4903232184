/*
 * Computes the weights of a point against a small slanted triangle, which come back through three
 * reference arguments, and compares them with weights chosen beforehand. The tests go from points
 * in the plane to a point above it, then to a triangle without area and to shrunken copies of the
 * triangle.
 */
#include "io/Barycentric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const Point3<float> a(1, 0, 0), b(3, 1, 0), c(0, 2, 1);

}  // namespace

TEST(Barycentric, CornersAndCentroidGetTheirWeights) {
  struct Case {
    Point3<float> p;
    float w0, w1, w2;
  };
  // The last point, 2a - b = (-1, -1, 0), lies outside the triangle: its weight for b is negative,
  // yet the three still sum to 1.
  const Case cases[] = {{a, 1, 0, 0}, {b, 0, 1, 0}, {c, 0, 0, 1},
                        {(a + b + c) * (1.0f / 3.0f), 1.0f / 3, 1.0f / 3, 1.0f / 3},
                        {a * 2.0f - b, 2, -1, 0}};
  for (const Case& k : cases) {
    float w0, w1, w2;
    barycentricCoordinates(k.p, a, b, c, w0, w1, w2);
    EXPECT_NEAR(w0, k.w0, 1e-6f);
    EXPECT_NEAR(w1, k.w1, 1e-6f);
    EXPECT_NEAR(w2, k.w2, 1e-6f);
  }
}

TEST(Barycentric, APointOffThePlaneGetsTheWeightsOfItsFoot) {
  const Point3<float> foot = a * 0.5f + b * 0.2f + c * 0.3f;
  const Point3<float> normal = cross(b - a, c - a);
  float w0, w1, w2;
  barycentricCoordinates(foot + normal * 0.7f, a, b, c, w0, w1, w2);
  EXPECT_NEAR(w0, 0.5f, 1e-6f);
  EXPECT_NEAR(w1, 0.2f, 1e-6f);
  EXPECT_NEAR(w2, 0.3f, 1e-6f);
}

TEST(Barycentric, ADegenerateTriangleGivesNonFiniteWeights) {
  float w0, w1, w2;
  // Passing b twice makes both edges from a equal, so their cross product is zero. One non-finite
  // weight is enough.
  barycentricCoordinates(Point3<float>(0, 1, 0), a, b, b, w0, w1, w2);
  EXPECT_FALSE(std::isfinite(w0) && std::isfinite(w1) && std::isfinite(w2));
}

// The divisors are the fourth power of the triangle's size: below edges of
// about 1e-9 they underflow in float, and the weights come from double.
TEST(Barycentric, ATinyTriangleKeepsItsWeights) {
  for (float scale : {1.0f, 1e-6f, 1e-9f, 1e-12f, 1e-15f}) {
    SCOPED_TRACE(scale);
    const Point3<float> foot = (a * 0.5f + b * 0.2f + c * 0.3f) * scale;
    float w0, w1, w2;
    barycentricCoordinates(foot, a * scale, b * scale, c * scale, w0, w1, w2);
    EXPECT_NEAR(w0, 0.5f, 1e-5f);
    EXPECT_NEAR(w1, 0.2f, 1e-5f);
    EXPECT_NEAR(w2, 0.3f, 1e-5f);
  }
}
