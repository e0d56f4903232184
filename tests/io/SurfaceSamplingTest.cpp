// Area-stratified random surface samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "io/MeshTestData.h"
#include "io/SurfaceSampling.h"
#include "platform/Platform.h"

using meshtest::triangle;
using meshtest::vertexAt;

namespace {

// Right triangles in the plane z = `z`, each with its own corner vertices:
// legs `leg` along x and 1 along y, so the doubled area of each is `leg`.
struct RightTriangles {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;

  // The plane's height serves as a label: a sample's z coordinate tells which triangle it came
  // from.
  void add(float leg, float z) {
    // Taken before the corners are added, so it is the index of the first of them.
    std::int32_t v = static_cast<std::int32_t>(vertices.size());
    vertices.push_back(vertexAt(0, 0, z));
    vertices.push_back(vertexAt(leg, 0, z));
    vertices.push_back(vertexAt(0, 1, z));
    triangles.push_back(triangle(v, v + 1, v + 2));
  }
};

// Widened to double before the length is taken, so that both sample types are measured with the
// same precision.
template <class Real>
double normalLength(const SurfaceSample<Real>& s) {
  return length(s.normal.template as<double>());
}

}  // namespace

// Each test starts with leftovers in the outputs, one sample and the source index 99. An
// implementation that appended to them instead of replacing them would fail the size and source
// checks.
template <class Real>
class SampleSurface : public ::testing::Test {
 protected:
  std::vector<SurfaceSample<Real>> samples{SurfaceSample<Real>()};
  std::vector<std::int32_t> sources{99};
};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SampleSurface, RealTypes);

// Sample k aims at k * total / count along the running sum of doubled areas. Legs {1, 3} with 4
// samples give targets 0, 1, 2, 3 against sums 1 and 4: target 1 equals the first sum and stays in
// triangle 0, so the sources are 0, 0, 1, 1. In the last case target 0 equals the zero sum of the
// empty first triangle and stays there, while the empty third triangle gets nothing.
TYPED_TEST(SampleSurface, TargetsEqualToARunningSumStayInTheEarlierTriangle) {
  struct Case {
    std::vector<float> legs;
    int count;
    std::vector<std::int32_t> sources;
  };
  const std::vector<Case> cases{{{1, 1}, 2, {0, 0}},
                                {{1, 3}, 4, {0, 0, 1, 1}},
                                {{1, 1, 1, 1}, 8, {0, 0, 0, 1, 1, 2, 2, 3}},
                                {{0, 2, 0, 2}, 4, {0, 1, 1, 3}}};
  for (const Case& c : cases) {
    RightTriangles mesh;
    for (std::size_t i = 0; i < c.legs.size(); ++i) mesh.add(c.legs[i], float(i));
    double total = sampleSurface(mesh.vertices, mesh.triangles, c.count, this->samples, this->sources);
    double expectedTotal = 0;
    for (float leg : c.legs) expectedTotal += leg;
    // The legs are small whole numbers, so their sum is exact.
    EXPECT_EQ(total, expectedTotal);
    EXPECT_EQ(this->sources, c.sources) << "case with " << c.legs.size() << " triangles";
    EXPECT_EQ(this->samples.size(), c.sources.size());
  }
}

TYPED_TEST(SampleSurface, SamplesFollowAreaWithEqualWeights) {
  // Triangles of doubled areas 0.5 to 40, each in its own plane z = i.
  RightTriangles mesh;
  const float legs[] = {3, 0.5f, 40, 7.25f, 1, 12, 0.75f, 25};
  for (int i = 0; i < 8; ++i) mesh.add(legs[i], float(i));
  const int count = 1000;
  platform::srand(0);

  const double total = sampleSurface(mesh.vertices, mesh.triangles, count, this->samples, this->sources);

  ASSERT_EQ(this->samples.size(), std::size_t(count));
  ASSERT_EQ(this->sources.size(), std::size_t(count));
  EXPECT_DOUBLE_EQ(total, 89.5);
  // The doubled area each sample stands for, 89.5 / 1000 = 0.0895.
  const double share = total / count;
  // Targets rise with k, so the sources can never go back to an earlier triangle.
  EXPECT_TRUE(std::is_sorted(this->sources.begin(), this->sources.end()));
  std::vector<int> perTriangle(8, 0);
  for (int k = 0; k < count; ++k) {
    const SurfaceSample<TypeParam>& s = this->samples[k];
    const std::int32_t t = this->sources[k];
    ASSERT_TRUE(t >= 0 && t < 8);
    ++perTriangle[t];
    // The sample lies on its source triangle and points along its normal.
    EXPECT_EQ(s.position.z, TypeParam(t));
    // The slack grows with the leg, since rounding in x scales with the triangle's width.
    EXPECT_GE(s.position.x + legs[t] * 1e-4, 0);
    EXPECT_GE(s.position.y + 1e-4, 0);
    // Dividing x by the leg maps the triangle to the unit one, whose long side is x + y = 1.
    EXPECT_LE(s.position.x / legs[t] + s.position.y, 1 + 1e-4);
    EXPECT_EQ(s.normal.x, 0);
    EXPECT_EQ(s.normal.y, 0);
    // A normal carries its sample's share as its length, the same for large and small triangles,
    // so larger ones count for more through having more samples.
    EXPECT_NEAR(normalLength(s), share, share * 1e-6);
    EXPECT_GT(s.normal.z, 0);
  }
  // Evenly spaced targets keep each count within one of its ideal: 40 / 0.0895 is about 446.9, so
  // triangle 2 gets 446 or 447. Independent random picks would stray further.
  for (int i = 0; i < 8; ++i) EXPECT_LE(std::fabs(perTriangle[i] - legs[i] / share), 1.0) << i;
}

TYPED_TEST(SampleSurface, ZeroAreaTriangleGetsAZeroNormalAndKeepsTheDraws) {
  RightTriangles mesh;
  mesh.add(0, 0);  // collinear corners: doubled area 0
  mesh.add(1, 1);
  platform::srand(7);

  double total = sampleSurface(mesh.vertices, mesh.triangles, 2, this->samples, this->sources);
  const int next = platform::rand();

  EXPECT_EQ(total, 1.0);
  EXPECT_EQ(this->sources, (std::vector<std::int32_t>{0, 1}));
  // Scaling a zero vector to a given length would divide by zero; the sample must keep a plain
  // zero normal instead.
  EXPECT_EQ(this->samples[0].normal, Point3<TypeParam>(0, 0, 0));
  EXPECT_EQ(this->samples[1].normal, Point3<TypeParam>(0, 0, 0.5));
  platform::srand(7);
  // Four draws for each of the two samples. If the empty triangle skipped its draws, later samples
  // would shift in the random sequence.
  for (int draw = 0; draw < 8; ++draw) platform::rand();
  EXPECT_EQ(next, platform::rand());
}

TYPED_TEST(SampleSurface, NoTrianglesOrNoCountGiveNoSamples) {
  std::vector<MeshVertex> vertices{vertexAt(0, 0, 0)};
  std::vector<Triangle> none;
  platform::srand(3);
  EXPECT_EQ(sampleSurface(vertices, none, 5, this->samples, this->sources), 0.0);
  EXPECT_TRUE(this->samples.empty());
  EXPECT_TRUE(this->sources.empty());
  const int next = platform::rand();
  platform::srand(3);
  EXPECT_EQ(next, platform::rand());  // nothing was drawn

  RightTriangles mesh;
  mesh.add(2, 0);
  for (int count : {0, -4}) {
    // The area is still returned when a zero or negative count asks for no samples.
    EXPECT_EQ(sampleSurface(mesh.vertices, mesh.triangles, count, this->samples, this->sources), 2.0);
    EXPECT_TRUE(this->samples.empty());
    EXPECT_TRUE(this->sources.empty());
  }
}

TYPED_TEST(SampleSurface, EqualSeedsGiveEqualSamples) {
  RightTriangles mesh;
  mesh.add(2, 0);
  mesh.add(5, 1);
  std::vector<SurfaceSample<TypeParam>> again;
  std::vector<std::int32_t> againSources;
  platform::srand(0);
  sampleSurface(mesh.vertices, mesh.triangles, 20, this->samples, this->sources);
  // Both calls draw from one shared generator, so it has to be seeded again before the second.
  // `again` starts out empty while `samples` holds a leftover, so earlier contents must not matter
  // either.
  platform::srand(0);
  sampleSurface(mesh.vertices, mesh.triangles, 20, again, againSources);
  EXPECT_EQ(againSources, this->sources);
  for (int k = 0; k < 20; ++k) {
    EXPECT_EQ(again[k].position, this->samples[k].position);
    EXPECT_EQ(again[k].normal, this->samples[k].normal);
  }
}
