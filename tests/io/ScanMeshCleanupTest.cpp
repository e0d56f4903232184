// Scan-mesh clean-up: the zero-area cut relative to the scan's size, and the
// vertices whose positions cannot be used.
#include "io/ScanMeshCleanup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/PlyFixtureWriter.h"
#include "support/TestSupport.h"

namespace {

MeshVertex vertex(float x, float y, float z) {
  MeshVertex v;
  v[0] = x, v[1] = y, v[2] = z;
  v[3] = v[4] = v[5] = 100;
  return v;
}

Triangle triangle(int a, int b, int c) {
  Triangle t;
  t[0] = a, t[1] = b, t[2] = c;
  return t;
}

// Two triangles over (0, 0, 0), (s, 0, 0), (0, s, 0) and a fourth corner:
// triangle 0 is the right triangle of doubled area s^2, triangle 1 a sliver
// (0, 0, 0), (s, 0, 0), (s / 2, sliver s, 0) of doubled area sliver s^2.
ScanMesh scanAt(float s, float sliver) {
  std::vector<MeshVertex> vertices = {vertex(0, 0, 0), vertex(s, 0, 0), vertex(0, s, 0),
                                      vertex(0.5f * s, sliver * s, 0)};
  return ScanMesh(vertices, {triangle(0, 1, 2), triangle(0, 1, 3)});
}

}  // namespace

TEST(ScanMeshCleanup, TheZeroAreaCutIsRelativeToTheScansSize) {
  struct Case {
    const char* name;
    float scale, sliver;
    int kept;
  };
  const Case cases[] = {
      // Ordinary sizes: a doubled area below 1e-15 goes, as always.
      {"unit, sliver area 1e-16", 1, 1e-16f, 1},
      {"unit, sliver area 2e-15", 1, 2e-15f, 2},
      {"1000, sliver area 4e-16", 1000, 4e-22f, 1},
      {"2^-10, sliver area 2e-16", 1.0f / 1024, 2e-10f, 1},
      {"2^-10, sliver area 2e-15", 1.0f / 1024, 2e-9f, 2},
      // Smaller scans: the cut is between 1e-9 and 4e-9 of the square of the size.
      {"1e-6, a sound triangle and a sliver of relative area 1e-6", 1e-6f, 1e-6f, 2},
      {"1e-6, sliver of relative area 1e-10", 1e-6f, 1e-10f, 1},
      {"1e-12, sound triangle, sliver of relative area 1e-3", 1e-12f, 1e-3f, 2},
      {"1e-12, sliver of relative area 1e-10", 1e-12f, 1e-10f, 1},
      {"1e-30, sliver of relative area 1e-3", 1e-30f, 1e-3f, 2},
      {"1e-12, collinear corners", 1e-12f, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanMesh scan = scanAt(c.scale, c.sliver);
    removeDegenerateTriangles(scan);
    ASSERT_EQ(static_cast<int>(scan.triangles.size()), c.kept);
    EXPECT_EQ(scan.triangles[0][2], 2);  // the sound triangle stays
    EXPECT_EQ(scan.vertices.size(), 4u);
  }
  // An area that is not a number keeps its triangle.
  ScanMesh withNaN = scanAt(1, 1e-16f);
  withNaN.vertices[3][1] = std::numeric_limits<float>::quiet_NaN();
  removeDegenerateTriangles(withNaN);
  EXPECT_EQ(withNaN.triangles.size(), 2u);
}

TEST(ScanMeshCleanup, VerticesThatAreNotFiniteAreLeftOutWithTheirTriangles) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::vector<int> bad;  // vertices made not finite
    std::vector<int> kept;  // the triangles kept, in order
  };
  const Case cases[] = {
      {"none", {}, {0, 1, 2, 3}},
      {"a corner of one triangle", {4}, {0, 1, 3}},
      {"a corner of three", {3}, {0}},
      {"two, one of them in no triangle", {1, 5}, {2, 3}},
  };
  // A strip of four triangles over six vertices.
  std::vector<MeshVertex> vertices;
  for (int i = 0; i < 6; ++i) vertices.push_back(vertex(float(i / 2), float(i % 2), 0));
  const std::vector<Triangle> triangles = {triangle(0, 1, 2), triangle(2, 1, 3), triangle(2, 3, 4),
                                           triangle(0, 2, 3)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<MeshVertex> v = vertices;
    for (std::size_t k = 0; k < c.bad.size(); ++k) v[c.bad[k]][k % 3] = k % 2 ? -inf : nan;
    ScanMesh scan(v, triangles);
    testing::internal::CaptureStderr();
    EXPECT_EQ(leaveOutNonFiniteVertices(scan, "scan.ply"), static_cast<int>(c.bad.size()));
    const std::string message = testing::internal::GetCapturedStderr();
    ASSERT_EQ(scan.triangles.size(), c.kept.size());
    for (std::size_t k = 0; k < c.kept.size(); ++k)
      for (int corner = 0; corner < 3; ++corner) EXPECT_EQ(scan.triangles[k][corner], triangles[c.kept[k]][corner]);
    EXPECT_EQ(scan.vertices.size(), 6u);
    if (c.bad.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(message, "Scan mesh scan.ply: " + std::to_string(c.bad.size()) +
                             " vertices with a position that is not finite (or beyond the float range) are left "
                             "out, with the " + std::to_string(4 - c.kept.size()) + " triangles that use them\n");
    }
  }
}

// A coordinate stored as a double beyond the float range reads as an
// infinity, and is left out like one.
TEST(ScanMeshCleanup, ACoordinateBeyondTheFloatRangeIsLeftOut) {
  testsupport::TempDir dir;
  fixture::PlyFixtureWriter ply(fixture::PlyStorage::BinaryLittleEndian);
  ply.element("vertex", 4);
  for (const char* name : {"x", "y", "z"}) ply.property(fixture::PlyType::Double, name);
  for (const char* name : {"red", "green", "blue"}) ply.property(fixture::PlyType::UChar, name);
  ply.element("face", 2);
  ply.listProperty(fixture::PlyType::UChar, fixture::PlyType::Int, "vertex_indices");
  const double positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1e39, 1, 0}};
  for (const auto& p : positions) {
    for (double x : p) ply.value(x);
    for (int k = 0; k < 3; ++k) ply.value(100);
  }
  ply.list(std::vector<int>{0, 1, 2});
  ply.list(std::vector<int>{1, 3, 2});
  const std::string path = dir.file("far.ply");
  ASSERT_TRUE(ply.save(path));
  ScanMesh scan;
  ASSERT_EQ(scan.read(path), 1);
  ASSERT_EQ(scan.triangles.size(), 2u);
  EXPECT_TRUE(std::isinf(scan.vertices[3][0]));
  testing::internal::CaptureStderr();
  EXPECT_EQ(leaveOutNonFiniteVertices(scan, path.c_str()), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
  ASSERT_EQ(scan.triangles.size(), 1u);
  EXPECT_EQ(scan.triangles[0][2], 2);
}
