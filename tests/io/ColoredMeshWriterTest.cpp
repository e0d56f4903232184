/*
 * Writes small coloured meshes to a temporary folder and checks the resulting PLY files. The ASCII
 * form is compared as complete text, while both binary byte orders and ASCII are read back through
 * the fixture reader and compared with the input. A return value of 1 means the file was written
 * and 0 that it could not be created.
 */
#include "io/ColoredMeshWriter.h"

#include <gtest/gtest.h>

#include "io/MeshTestData.h"
#include "support/PlyFixtureReader.h"
#include "support/TestSupport.h"

namespace {

// Fills the six values in the order the output properties use: position first, then red, green and
// blue as floats on a 0 to 255 scale.
MeshVertex coloured(float x, float y, float z, float r, float g, float b) {
  MeshVertex v;
  const float values[6] = {x, y, z, r, g, b};
  for (int i = 0; i < 6; ++i) v[i] = values[i];
  return v;
}

Triangle tri(int a, int b, int c) { return meshtest::triangle(a, b, c); }

// Fixes the property list at six entries, x, y, z and the three colours, so the tests vary only
// the mesh, format and comments.
int write(const std::string& path, const std::vector<MeshVertex>& v, const std::vector<Triangle>& t,
          PlyFormat format, const std::vector<std::string>& comments = {}) {
  return writeColoredTriangleMesh(path, v, t, outputVertexProperties, 6, format, comments);
}

}  // namespace

TEST(WriteColoredTriangleMesh, AsciiLinesAndHeader) {
  testsupport::TempDir dir;
  const std::vector<MeshVertex> v{coloured(0, 0, 0, 255, 128, 0), coloured(1.5f, 0, 0, 255, 128, 0),
                                  coloured(0, 0.25f, -2, 255, 128, 0)};
  // The comments must reach the header unchanged, including the leading tab and the trailing space
  // of the second one.
  ASSERT_EQ(write(dir.file("out.ply"), v, {tri(0, 1, 2)}, PLY_ASCII, {"Running Velmora", "\t--depth 5 "}), 1);
  EXPECT_EQ(testsupport::readFile(dir.file("out.ply")),
            "ply\nformat ascii 1.0\ncomment Running Velmora\ncomment \t--depth 5 \nelement vertex 3\n"
            "property float x\nproperty float y\nproperty float z\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n"
            "0 0 0 255 128 0 \n1.5 0 0 255 128 0 \n0 0.25 -2 255 128 0 \n3 0 1 2 \n");
}

TEST(WriteColoredTriangleMesh, BinaryOrdersReadBackAlike) {
  testsupport::TempDir dir;
  // The values cover large, tiny and negative positions, and colours with fractions.
  const std::vector<MeshVertex> v{coloured(0.1f, -3e5f, 7, 254.99f, 0.5f, 17), coloured(1, 2, 3, 0, 255, 9.9f),
                                  coloured(-1, 0, 1e-7f, 100, 200, 50), coloured(4, 5, 6, 1, 2, 3)};
  const std::vector<Triangle> t{tri(0, 1, 2), tri(2, 3, 0)};
  for (PlyFormat format : {PLY_BINARY_LE, PLY_BINARY_BE, PLY_ASCII}) {
    const std::string path = dir.file("mesh" + std::to_string(format) + ".ply");
    ASSERT_EQ(write(path, v, t, format), 1);
    const fixture::PlyTable table = fixture::readPlyTable(path);
    EXPECT_EQ(table.storage, format == PLY_ASCII       ? fixture::PlyStorage::Ascii
                             : format == PLY_BINARY_LE ? fixture::PlyStorage::BinaryLittleEndian
                                                       : fixture::PlyStorage::BinaryBigEndian);
    EXPECT_TRUE(table.comments.empty());
    EXPECT_EQ(table.headerText.find("comment"), std::string::npos);
    const auto& vertices = table.element("vertex");
    ASSERT_EQ(vertices.count, 4);
    // ASCII output rounds its digits, so the tolerance is relative: -3e5 may be off by 3, but 1e-7
    // by just 1e-12. Binary positions must match exactly.
    const float positionTolerance = format == PLY_ASCII ? 1e-5f : 0.0f;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(vertices.value(i, "x"), v[i][0], std::abs(v[i][0]) * positionTolerance);
      EXPECT_NEAR(vertices.value(i, "y"), v[i][1], std::abs(v[i][1]) * positionTolerance);
      EXPECT_NEAR(vertices.value(i, "z"), v[i][2], std::abs(v[i][2]) * positionTolerance);
    }
    // Colours truncate toward zero.
    EXPECT_EQ(vertices.value(0, "red"), 254);
    // Input 0.5 becomes 0 and 9.9 becomes 9, whereas rounding to nearest would turn 254.99 into
    // 255 and 9.9 into 10.
    EXPECT_EQ(vertices.value(0, "green"), 0);
    EXPECT_EQ(vertices.value(1, "blue"), 9);
    EXPECT_EQ(vertices.value(2, "green"), 200);
    const auto& faces = table.element("face");
    ASSERT_EQ(faces.count, 2);
    // The second face keeps its index order, which determines the triangle's orientation.
    EXPECT_EQ(faces.list(1, "vertex_indices"), (std::vector<double>{2, 3, 0}));
  }
}

TEST(WriteColoredTriangleMesh, NamesEmptyMeshesAndUncreatableFiles) {
  testsupport::TempDir dir;
  // A name without the suffix gets .ply appended, and an empty mesh still produces a readable file
  // whose elements have count 0.
  ASSERT_EQ(write(dir.file("noSuffix"), {}, {}, PLY_BINARY_LE), 1);
  ASSERT_TRUE(testsupport::fileExists(dir.file("noSuffix.ply")));
  const fixture::PlyTable table = fixture::readPlyTable(dir.file("noSuffix.ply"));
  EXPECT_EQ(table.element("vertex").count, 0);
  EXPECT_EQ(table.element("face").count, 0);

  // The parent folders do not exist and are not created, so the call reports failure.
  EXPECT_EQ(write(dir.file("missing/folder/out.ply"), {}, {}, PLY_ASCII), 0);
}
