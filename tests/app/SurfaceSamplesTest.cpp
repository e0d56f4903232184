/*
 * Builds a flat strip of triangles with known areas and checks the samples drawn from it. A
 * sample's weight is the length of its normal, so summing lengths over a group shows how much area
 * the group carries. Samples come in a fixed order, vertices, then triangles, then random ones,
 * and the sources array runs parallel to them with a triangle index each. The random generator is
 * seeded before each build that draws random samples.
 */
#include "app/SurfaceSamples.h"

#include <gtest/gtest.h>

#include <cmath>

#include "io/MeshPreparation.h"
#include "io/MeshTestData.h"
#include "platform/Platform.h"

namespace {

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

// A flat strip of unit squares in z = 0, two triangles each (doubled area 1
// per triangle), with vertex normals.
Mesh strip(int triangleCount) {
  Mesh m;
  // One more column of vertices than there are squares; column i holds vertices 2i (y = 0) and 2i
  // + 1 (y = 1). The triangle count must be even, or the last triangle would name vertices past
  // the end. 100 triangles give 102 vertices.
  for (int i = 0; i <= triangleCount / 2; ++i) {
    m.vertices.push_back(meshtest::vertexAt(float(i), 0, 0));
    m.vertices.push_back(meshtest::vertexAt(float(i), 1, 0));
  }
  for (int j = 0; j < triangleCount; ++j) {
    // Triangles 2k and 2k + 1 share the square whose first corner is vertex 2k: for k = 0 they are
    // (0, 2, 3) and (0, 3, 1), both facing +z.
    const int base = 2 * (j / 2);
    m.triangles.push_back(j % 2 == 0 ? meshtest::triangle(base, base + 2, base + 3)
                                     : meshtest::triangle(base, base + 3, base + 1));
  }
  computeVertexNormals(m.vertices, m.triangles, true);
  return m;
}

template <class Real>
double groupWeight(const std::vector<SurfaceSample<Real>>& samples, std::size_t begin, std::size_t end) {
  double sum = 0;
  for (std::size_t i = begin; i < end; ++i) {
    const auto& n = samples[i].normal;
    sum += std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
  }
  return sum;
}

}  // namespace

TEST(BuildSurfaceSamples, TriangleSamplesOnly) {
  const Mesh m = strip(100);
  std::vector<SurfaceSample<double>> samples;
  std::vector<std::int32_t> sources;

  // The settings are, in order, the number of samples wanted, vertex samples, triangle samples,
  // and four samples per triangle instead of one.
  buildSurfaceSamples<double>(m.vertices, m.triangles, {1, false, true, true}, samples, sources);
  ASSERT_EQ(samples.size(), 400u);  // no room for random samples, shares 1
  EXPECT_EQ(samples[0].normal, Point3<double>(0, 0, 1));
  // Sample 0 is the centroid. Samples 1 to 3 count one corner four times, (4a + b + c) / 6; with
  // corner x values 0, 1, 1 that gives 1/3 for sample 1 and 5/6 for sample 3. The sums are written
  // in the order that gives the exact same double.
  EXPECT_EQ(samples[0].position, Point3<double>(((0.0 + 1.0) + 1.0) * 0.3333333333333333,
                                                ((0.0 + 0.0) + 1.0) * 0.3333333333333333, 0));
  EXPECT_EQ(samples[1].position.x, ((4.0 * 0 + 1) + 1) * 0.16666666666666666);
  EXPECT_EQ(samples[3].position.x, ((0.0 + 1) + 4.0 * 1) * 0.16666666666666666);
  EXPECT_EQ(sources[3], 0);
  EXPECT_EQ(sources[4], 1);

  buildSurfaceSamples<double>(m.vertices, m.triangles, {1, false, true, false}, samples, sources);
  EXPECT_EQ(samples.size(), 100u);
}

TEST(BuildSurfaceSamples, RandomSamplesOnlyCarryTheWholeArea) {
  const Mesh m = strip(100);
  std::vector<SurfaceSample<double>> samples;
  std::vector<std::int32_t> sources;
  platform::srand(0);
  buildSurfaceSamples<double>(m.vertices, m.triangles, {1000, false, false, true}, samples, sources);
  ASSERT_EQ(samples.size(), 1000u);
  // 100 triangles of doubled area 1, however many samples share them.
  EXPECT_NEAR(groupWeight(samples, 0, 1000), 100.0, 1e-9);
}

TEST(BuildSurfaceSamples, AllThreeGroupsWeightedByTheirShares) {
  Mesh m = strip(100);
  // A vertex that no triangle uses but whose normal is a number.
  MeshVertex lonely = meshtest::vertexAt(5, 5, 5);
  // Components 3 to 5 hold the normal at this stage. It is set by hand because the vertex joins
  // after the normals were computed.
  lonely[5] = 1.0f;
  m.vertices.push_back(lonely);
  // 103 vertex samples and 400 triangle samples leave 497 random ones to reach 1000.
  const double v = double(m.vertices.size()), t = 400, r = 1000 - v - t;

  std::vector<SurfaceSample<float>> samples;
  std::vector<std::int32_t> sources;
  platform::srand(0);
  buildSurfaceSamples<float>(m.vertices, m.triangles, {1000, true, true, true}, samples, sources);
  ASSERT_EQ(samples.size(), 1000u);
  ASSERT_EQ(sources.size(), 1000u);
  const std::size_t vEnd = std::size_t(v), tEnd = vEnd + 400;
  // Each group is scaled by its share of the 1000 samples: 100 * 0.103 = 10.3 for vertices and 100
  // * 0.497 = 49.7 for random samples. The triangle group starts from 400, since each of a
  // triangle's four samples carries its full doubled area, and ends at 160.
  EXPECT_NEAR(groupWeight(samples, 0, vEnd), 100.0 * v / 1000, 1e-4);
  EXPECT_NEAR(groupWeight(samples, vEnd, tEnd), 400.0 * t / 1000, 1e-4);
  EXPECT_NEAR(groupWeight(samples, tEnd, 1000), 100.0 * r / 1000, 1e-3);
  EXPECT_EQ(groupWeight(samples, vEnd - 1, vEnd), 0.0);  // the lonely vertex
  // With no triangle to name, the source falls back to 0, so a source of 0 alone does not prove
  // that the vertex belongs to triangle 0.
  EXPECT_EQ(sources[vEnd - 1], 0);
  EXPECT_EQ(sources[1], 1);  // vertex 1 (0, 1, 0) is a corner of triangle 1 only
}
