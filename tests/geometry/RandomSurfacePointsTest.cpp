/*
 * Checks drawing random points on triangles, together with the normal each sample carries. The
 * generator is global state, so tests seed it, draw, and seed it again to replay the same numbers,
 * either by hand or for another real type. Results are then compared with positions rebuilt from
 * the raw draws or with the geometry of the triangle.
 */
#include "geometry/RandomSurfacePoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace {

MeshVertex vertex(float x, float y, float z) { return MeshVertex{{x, y, z, 0, 0, 0}}; }

// The coordinate the generator's next two draws make, high part first.
double coordinateFromDraws(int high, int low) {
  // Two draws make one finer coordinate. If both are 32767, the result is 1 + 1/32767, slightly
  // above 1.
  return static_cast<double>(static_cast<std::int64_t>(high) * 32767 + low) / 32767.0 / 32767.0;
}

template <class Real>
bool holdsFloats(const Point3<Real>& p) {
  return p == p.template as<float>().template as<Real>();
}

}  // namespace

TEST(RandomSurfacePoints, EachSampleUsesFourDrawsUThenV) {
  const MeshVertex a = vertex(0, 0, 0), b = vertex(1, 0, 0), c = vertex(0, 1, 0);
  platform::srand(0);
  std::vector<int> draws;
  // Twenty samples take eighty draws. The one extra is compared at the end, and it matches only if
  // the samples used exactly that many.
  for (int i = 0; i < 4 * 20 + 1; i++) draws.push_back(platform::rand());
  platform::srand(0);
  for (int s = 0; s < 20; s++) {
    double u = coordinateFromDraws(draws[4 * s], draws[4 * s + 1]);
    double v = coordinateFromDraws(draws[4 * s + 2], draws[4 * s + 3]);
    // Points beyond the diagonal are folded back into the triangle: (0.8, 0.6) becomes (0.2, 0.4).
    // With these corners the position is simply (u, v, 0).
    if (u + v > 1) {
      u = 1 - u;
      v = 1 - v;
    }
    SurfaceSample<double> sample;
    randomPointOnTriangle(a, b, c, sample);
    EXPECT_EQ(sample.position.x, static_cast<float>(u)) << s;
    EXPECT_EQ(sample.position.y, static_cast<float>(v)) << s;
    EXPECT_EQ(sample.position.z, 0.0);
    EXPECT_EQ(sample.normal, Point3<double>(0, 0, 1));
  }
  EXPECT_EQ(platform::rand(), draws.back());
}

TEST(RandomSurfacePoints, SamplesLieOnTheTriangleAndCarryItsDoubledAreaNormal) {
  const std::vector<MeshVertex> vertices{vertex(0.1f, 0.2f, 0.3f), vertex(0.9f, 0.25f, 0.35f),
                                         vertex(0.3f, 0.7f, 0.6f)};
  // Rotated indices show that corners are taken in the triangle's order, not the array's. The
  // points below follow the same order.
  const Triangle t{{1, 2, 0}};
  const Point3<double> p0(0.9f, 0.25f, 0.35f), p1(0.3f, 0.7f, 0.6f), p2(0.1f, 0.2f, 0.3f);
  const Point3<double> expectedNormal = cross(p1 - p0, p2 - p0);
  platform::srand(7);
  for (int s = 0; s < 200; s++) {
    SurfaceSample<float> sample;
    randomTriangleSample(vertices, t, sample);
    const Point3<double> n = sample.normal.as<double>();
    EXPECT_NEAR(length(n - expectedNormal), 0, 1e-6);
    // Barycentric coordinates of the position, allowing the 1/32767 overshoot.
    const Point3<double> q = sample.position.as<double>() - p0;
    // l1 is the weight of p1 and l2 that of p2. Folding a coordinate of 1 + 1/32767 gives
    // -1/32767, which explains the lower bounds.
    const double l1 = dot(cross(q, p2 - p0), n) / dot(n, n);
    const double l2 = dot(cross(p1 - p0, q), n) / dot(n, n);
    EXPECT_NEAR(dot(q, n), 0, 1e-6);
    EXPECT_GE(l1, -1.0 / 32767 - 1e-6);
    EXPECT_GE(l2, -1.0 / 32767 - 1e-6);
    EXPECT_LE(l1 + l2, 1 + 1e-6);
  }
}

TEST(RandomSurfacePoints, DoubleSamplesHoldSingleValuesCloseToFloatSamples) {
  const MeshVertex a = vertex(0.1f, 0.2f, 0.3f), b = vertex(0.9f, 0.25f, 0.35f), c = vertex(0.3f, 0.7f, 0.6f);
  platform::srand(3);
  std::vector<SurfaceSample<double>> doubles(100);
  for (SurfaceSample<double>& sample : doubles) randomPointOnTriangle(a, b, c, sample);
  // The same seed replays the same draws, so sample i of both types comes from the same u and v.
  // Interleaving the two loops would break this pairing.
  platform::srand(3);
  for (const SurfaceSample<double>& d : doubles) {
    SurfaceSample<float> f;
    randomPointOnTriangle(a, b, c, f);
    // A value survives the trip through float only if it was already a single-precision value.
    EXPECT_TRUE(holdsFloats(d.position));
    EXPECT_TRUE(holdsFloats(d.normal));
    EXPECT_NEAR(length(d.position - f.position.as<double>()), 0, 1e-6);
    EXPECT_NEAR(length(d.normal - f.normal.as<double>()), 0, 1e-6);
  }
}

TEST(RandomSurfacePoints, DegenerateTriangleGivesTheZeroNormal) {
  const MeshVertex a = vertex(1, 2, 3), b = vertex(2, 4, 6), c = vertex(3, 6, 9);
  SurfaceSample<double> sample;
  // The edges (1, 2, 3) and (2, 4, 6) are parallel, so their cross product is exactly zero.
  // Scaling it to unit length would divide by zero. No seed is needed, as the normal does not
  // depend on the draws.
  randomPointOnTriangle(a, b, c, sample);
  EXPECT_EQ(sample.normal, Point3<double>());
}
