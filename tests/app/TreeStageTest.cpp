// The run's mesh and tree stages, through the program itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

using testsupport::runVelmora;

namespace {

// The numbers of the verbose tree report; they mean something only when found is true.
struct TreeReport {
  bool found = false;
  int dimension = 0, leaves = 0, nodes = 0, vertices = 0, triangles = 0, depth = 0;
};

// Finds the report by its first label and reads six numbers from there. A blank or newline in the
// sscanf format matches any run of white space, so the labels and their order are checked but not
// the column alignment. A report cut short converts fewer than six numbers and leaves found false.
TreeReport parseReport(const std::string& out) {
  TreeReport r;
  const auto at = out.find("Dimension/Leaves/Nodes:");
  if (at == std::string::npos) return r;
  r.found = std::sscanf(out.c_str() + at,
                        "Dimension/Leaves/Nodes: %d / %d / %d\n    Vertices/Triangles: %d / %d\n"
                        "            Tree Depth: %d",
                        &r.dimension, &r.leaves, &r.nodes, &r.vertices, &r.triangles, &r.depth) == 6;
  return r;
}

// Gives each test its own directory, mesh file and scan list. Members are initialised in the order
// of their declaration, so dir must stay ahead of the paths built from it.
class TreeStage : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string meshPath = dir.file("mesh.ply");
  std::string scans = dir.file("scans.txt");
  fixture::PolygonMesh mesh = fixture::surfaceMesh(fixture::defaultScene(), {24, 12, 4});

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // mesh.
    ASSERT_TRUE(fixture::writeInputMesh(meshPath, mesh, {fixture::PlyStorage::BinaryLittleEndian}));
    // The list names no scans. The mesh and tree stages still run and report, but the run then
    // ends with status 1, as the sound pentagon below expects.
    testsupport::writeFile(scans, "");
  }
  std::vector<std::string> args(std::vector<std::string> more) const {
    std::vector<std::string> all{"--in", meshPath, "--out", dir.file("out.ply"), "--scans", scans, "--verbose"};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

}  // namespace

TEST_F(TreeStage, ReportsTheTreeInEveryBuildAndPath) {
  // The fixture's faces are polygons, so the report is compared with the number of triangles they
  // are cut into, not with the number of faces.
  const int meshTriangles = static_cast<int>(mesh.triangles().size());
  // Two bases, two precisions and two sample settings make eight runs. Their status is not
  // checked, because the empty scan list ends them after the report.
  for (const char* primal : {"", "--primal"})
    for (const char* precision : {"", "--double"})
      for (const char* samples : {"0", "2000"}) {
        std::vector<std::string> extra{"--depth", "5", "--monteCarlo", samples};
        // Testing the first character keeps an empty entry from being passed as a token of its
        // own.
        if (*primal) extra.push_back(primal);
        if (*precision) extra.push_back(precision);
        const auto run = runVelmora(args(extra));
        const std::string where = std::string(primal) + " " + precision + " samples " + samples;
        EXPECT_NE(run.out.find("#             Tree set in: "), std::string::npos) << where << run.out;
        const TreeReport report = parseReport(run.out);
        ASSERT_TRUE(report.found) << where << run.out << run.err;
        EXPECT_EQ(report.vertices, static_cast<int>(mesh.vertices.size())) << where;
        EXPECT_EQ(report.triangles, meshTriangles) << where;
        EXPECT_EQ(report.depth, 5) << where;  // the data reaches the finest depth in both bases
        // Every inner node has eight children: nodes = 8 inner + 1, leaves = nodes - inner.
        const int inner = (report.nodes - 1) / 8;
        // The division above rounds down, so this catches a count that is not one more than a
        // multiple of eight. With 73 nodes, inner is 9 and the leaves must be 64; with 74, inner
        // is still 9 and 73 does not match.
        EXPECT_EQ(report.nodes, 8 * inner + 1) << where;
        EXPECT_EQ(report.leaves, report.nodes - inner) << where;
        EXPECT_GT(report.dimension, 0) << where;
        if (std::string(samples) != "0") {
          // Four samples per triangle already exceed the 2000 asked for.
          EXPECT_NE(run.out.find("Monte-Carlo samples used: " + std::to_string(4 * meshTriangles)), std::string::npos)
              << where;
        }
      }
}

TEST_F(TreeStage, UnreadableOrEmptyMeshesStopTheRun) {
  const auto missing = runVelmora({"--in", dir.file("none.ply"), "--out", dir.file("o.ply"), "--scans", scans});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Failed to read the input mesh: " + dir.file("none.ply") + ": No such file or directory\n");

  // A mesh whose only triangle has no area.
  const std::string flat = dir.file("flat.ply");
  testsupport::writeFile(flat,
                         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 1 1\n2 2 2\n3 0 1 2\n");
  const auto empty = runVelmora({"--in", flat, "--out", dir.file("o.ply"), "--scans", scans});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("no triangles left"), std::string::npos) << empty.err;

  const std::string infinite = dir.file("inf.ply");
  // The expected message is about finiteness, so inf has to be read as a number and not refused as
  // malformed text.
  testsupport::writeFile(infinite,
                         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
                         "0 0 0\n1 0 0\n0 inf 0\n3 0 1 2\n");
  const auto notFinite = runVelmora({"--in", infinite, "--out", dir.file("o.ply"), "--scans", scans});
  EXPECT_EQ(notFinite.status, 1);
  EXPECT_NE(notFinite.err.find("not a finite number"), std::string::npos) << notFinite.err;
}

// Each case writes the same sound triangle with a different pentagon and expects the pentagon to
// be cut, reported as left out, or to stop the run with a message.
TEST_F(TreeStage, AFaceThatGivesNoTrianglesIsNeverLostSilently) {
  // Vertices 0..2 a triangle; 3..7 a pentagon whose corner 5 changes.
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 2\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n";
  // The status is 1 even for the sound pentagon, since no scan is listed; err and triangles are
  // what tell the cases apart.
  struct Case {
    const char* name;
    std::string pentagon;  // vertices 3..7
    int status;
    std::string err;       // expected on standard error, beside the no-scan message
    int triangles;         // in the tree report, -1: none
  };
  const std::string path = dir.file("faces.ply");
  // Corners about 1e20 apart are finite, but their products, near 1e40, exceed the largest float,
  // about 3.4e38. That pentagon is left out and 1 triangle remains. The sound one is cut into 3,
  // which with the first triangle makes 4.
  const Case cases[] = {
      {"nan corner", "0 0 1\n2 0 1\nnan 1 1\n1 2 1\n-1 1 1\n", 1,
       "The input mesh " + path + " has a vertex whose position is not a finite number\n", -1},
      {"infinite corner", "0 0 1\n2 0 1\n3 -inf 1\n1 2 1\n-1 1 1\n", 1,
       "The input mesh " + path + " has a vertex whose position is not a finite number\n", -1},
      {"corners too far apart", "0 0 1\n2e20 0 1\n3e20 1e20 1\n1e20 2e20 1\n-1e20 1e20 1\n", 1,
       "Faces of " + path + " left out because they could not be cut into triangles (areas beyond the float "
       "range): 1\n",
       1},
      {"sound pentagon", "0 0 1\n2 0 1\n3 1 1\n1 2 1\n-1 1 1\n", 1, "", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header declares eight vertices and already holds three, so each pentagon text must
    // supply exactly five lines before the two faces.
    testsupport::writeFile(path, header + c.pentagon + "3 0 1 2\n5 3 4 5 6 7\n");
    const std::string out = dir.file("faces-out.ply");
    const auto run = runVelmora({"--in", path, "--out", out, "--scans", scans, "--verbose", "--depth", "4"});
    EXPECT_EQ(run.status, c.status);
    // Only the start of the error text is compared, because the no-scan message may follow. An
    // empty err matches any text, so the next check also rules out the finiteness message for the
    // cases that reach the tree.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("not a finite number") != std::string::npos, c.triangles < 0) << run.err;
    EXPECT_FALSE(testsupport::fileExists(out));
    const TreeReport report = parseReport(run.out);
    // A position that is not finite must stop the run before the tree report; a face left out must
    // not.
    EXPECT_EQ(report.found, c.triangles >= 0) << run.out;
    if (report.found) {
      EXPECT_EQ(report.triangles, c.triangles);
    }
  }
}
