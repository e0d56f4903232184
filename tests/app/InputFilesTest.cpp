// Whole runs on small hand-written files: the files and settings of other
// tools and platforms that a run refuses or reads, and what it says then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"

using testsupport::runVelmora;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// One ASCII triangle as the input mesh and a list of one scan that need not
// exist: enough for a run to get past its set-up and read the mesh.
struct OneTriangle {
  TempDir dir;
  std::string mesh = dir.file("mesh.ply");
  std::string scans = dir.file("scans.txt");
  std::string out = dir.file("out.ply");
  OneTriangle() {
    writeFile(mesh,
              "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
              "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    writeFile(scans, dir.file("scan.ply") + "\n");
  }
  std::vector<std::string> args(std::vector<std::string> more = {}) const {
    std::vector<std::string> all{"--in", mesh, "--out", out, "--scans", scans};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }
};

}  // namespace

// Sixteen passes would make 4^16 triangles of the one: refused at once,
// before the first pass would have begun to fill the memory.
TEST(InputFiles, SubdivisionsThatCannotFitAreRefusedBeforeTheFirstPass) {
  OneTriangle t;
  const auto run = runVelmora(t.args({"--subdivide", "16"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Cannot subdivide the mesh 16 times: pass 16 would make 4294967296 triangles, more than 2147483647\n");
  EXPECT_FALSE(testsupport::fileExists(t.out));
}
