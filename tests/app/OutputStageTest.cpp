#include "app/OutputStage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <limits>

#include "console/OptionTable.h"
#include "io/MeshTestData.h"
#include "platform/TemporaryOutputFile.h"
#include "support/TestSupport.h"

namespace {

// A rename that fails as it does onto a mount point, and a file-size limit
// that the copy into the target then runs into (and the captured message,
// shorter, does not).
constexpr rlim_t kSmallFileBytes = 512;
int renameFailsAndFilesStaySmall(const char*, const char*) {
  rlimit small{};
  getrlimit(RLIMIT_FSIZE, &small);
  small.rlim_cur = kSmallFileBytes;
  setrlimit(RLIMIT_FSIZE, &small);
  errno = EBUSY;
  return -1;
}

// A prepared mesh of one triangle, written as ASCII.
PreparedMesh oneTriangle() {
  PreparedMesh mesh;
  mesh.vertices = {meshtest::vertexAt(0, 0, 0), meshtest::vertexAt(1, 0, 0), meshtest::vertexAt(0, 1, 0)};
  mesh.triangles = {meshtest::triangle(0, 1, 2)};
  mesh.format = PLY_ASCII;
  return mesh;
}

LinearColorField<double> constantField(double r, double g, double b) {
  LinearColorField<double> field;  // zero gradient; colour = -offset
  field.offset = Point3<double>(-r, -g, -b);
  return field;
}

}  // namespace

TEST(OutputStage, PositionsMapBackInFloat) {
  PreparedMesh mesh;
  mesh.vertices = {meshtest::vertexAt(0.25f, 0.5f, 1.0f)};
  mesh.cubeCorner = Point3<double>(-1.0, 2.0, 0.1);
  mesh.cubeEdge = 3.3;
  const std::vector<MeshVertex> out = outputVertices(mesh);
  // The expected values are formed in float, with corner and edge rounded first, and compared
  // exactly. Here x is 0.25 * 3.3 - 1; a result that differs in the last bit fails.
  EXPECT_EQ(out[0][0], 0.25f * 3.3f + -1.0f);
  EXPECT_EQ(out[0][2], 1.0f * 3.3f + 0.1f);
  EXPECT_EQ(out[0][3], 0.0f);
}

TEST(OutputStage, CornersTakeTheLastTrianglesColourClamped) {
  PreparedMesh mesh;
  mesh.vertices = {meshtest::vertexAt(0, 0, 0), meshtest::vertexAt(1, 0, 0), meshtest::vertexAt(0, 1, 0),
                   meshtest::vertexAt(1, 1, 0), meshtest::vertexAt(5, 5, 5)};
  mesh.triangles = {meshtest::triangle(0, 1, 2), meshtest::triangle(1, 3, 2)};
  // Field i belongs to triangle i. Vertices 1 and 2 lie in both triangles and vertex 3 only in the
  // second, whose colour (-3.5, 300, 254.99) becomes (0, 255, 254.99).
  const std::vector<LinearColorField<double>> fields{constantField(10, 20, 30), constantField(-3.5, 300, 254.99)};
  std::vector<MeshVertex> out = outputVertices(mesh);
  colorCornersFromFunctions(mesh, fields, out);
  EXPECT_EQ(out[0][3], 10.0f);  // only in triangle 0
  for (int v : {1, 2, 3}) {      // the later triangle wins, clamped
    EXPECT_EQ(out[v][3], 0.0f);
    EXPECT_EQ(out[v][4], 255.0f);
    EXPECT_EQ(out[v][5], 254.99f);
  }
  EXPECT_EQ(out[4][4], 0.0f);  // no triangle: black
}

TEST(OutputStage, ClampLeavesInRangeAndNotANumberAlone) {
  MeshVertex v;
  v[3] = 12.5f;
  v[4] = std::numeric_limits<float>::quiet_NaN();
  v[5] = -0.0f;
  clampColor(v);
  EXPECT_EQ(v[3], 12.5f);
  EXPECT_TRUE(std::isnan(v[4]));
  // Negative zero equals zero in this comparison, so the sign is left open.
  EXPECT_EQ(v[5], 0.0f);
}

// The final write reports its own failure (here the output's folder went
// away after the set-up checks).
TEST(OutputStage, AnOutputThatCannotBeCreatedIsReported) {
  testsupport::TempDir dir;
  const PreparedMesh mesh = oneTriangle();
  const std::string given = options::out.value;
  options::out.value = dir.file("gone/out");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeOutputMesh(mesh, outputVertices(mesh), {}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to create the output mesh: " + dir.file("gone/out.ply") + " (No such file or directory)\n");
  options::out.value = dir.file("out");
  EXPECT_TRUE(writeOutputMesh(mesh, outputVertices(mesh), {}));
  EXPECT_TRUE(testsupport::fileExists(dir.file("out.ply")));
  options::out.value = given;
}

// A copy into the target that fails (here at the file-size limit) says that
// the target may now be incomplete.
TEST(OutputStage, ACopyIntoTheOutputThatFailsIsReported) {
  testsupport::TempDir dir;
  const PreparedMesh mesh = oneTriangle();
  const std::string given = options::out.value;
  options::out.value = dir.file("out");
  testsupport::writeFile(dir.file("out.ply"), "earlier output\n");
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const platform::RenameFunction previous = platform::setRenameFunction(renameFailsAndFilesStaySmall);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writeOutputMesh(mesh, outputVertices(mesh), {std::string(2 * kSmallFileBytes, 'c')}));
  const std::string message = testing::internal::GetCapturedStderr();
  platform::setRenameFunction(previous);
  setrlimit(RLIMIT_FSIZE, &limit);
  EXPECT_EQ(message, "Failed to copy the finished output mesh into " + dir.file("out.ply") +
                         " (File too large); it may be incomplete\n");
  EXPECT_EQ(testsupport::readFile(dir.file("out.ply")).size(), kSmallFileBytes);
  options::out.value = given;
}
