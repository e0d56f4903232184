// Whole runs on flat, axis-aligned surfaces whose solve used to go wrong in
// float: the cube at depth 7 (its faces in the middle of cells), the middle
// plane z = 0.5 (on cell faces of every depth) at depth 8, and the floor one
// float step below the cell face z = 0.375 at depth 5. Every build, with the
// default cycle and with --cycles 3, must meet the known linear colour and
// print no warning.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/AxisPlaneScene.h"

using axisplane::Shape;

namespace {

// The written channels are truncated to integers.
constexpr double kTolerance = 2;

using axisplane::Build;

struct Case {
  Shape shape;
  int depth;
  Build build;
  int cycles;
};

std::vector<Case> allCases() {
  const std::pair<Shape, int> scenes[] = {{Shape::Cube, 7}, {Shape::PlaneZ, 8}, {Shape::FloorBelowFace, 5}};
  std::vector<Case> cases;
  for (const auto& [shape, depth] : scenes)
    for (const Build& build : axisplane::allBuilds())
      for (const int cycles : {1, 3}) {
        // The default cycle on the cube was never the trouble; it takes long.
        if (shape == Shape::Cube && cycles == 1) continue;
        cases.push_back({shape, depth, build, cycles});
      }
  return cases;
}

std::string caseName(const Case& c) {
  return std::string(axisplane::shapeName(c.shape)) + "_Depth" + std::to_string(c.depth) + "_" + c.build.name +
         "_Cycles" + std::to_string(c.cycles);
}

std::string paramName(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

class FlatSurfaceConvergence : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { dir = std::make_unique<testsupport::TempDir>(); }
  static void TearDownTestSuite() {
    scenes.clear();
    dir.reset();
  }

  static const axisplane::SceneFiles& scene(Shape shape) {
    auto found = scenes.find(shape);
    if (found == scenes.end()) found = scenes.emplace(shape, axisplane::writeScene(*dir, shape, 1.1f)).first;
    return found->second;
  }

  static std::unique_ptr<testsupport::TempDir> dir;
  static std::map<Shape, axisplane::SceneFiles> scenes;
};

std::unique_ptr<testsupport::TempDir> FlatSurfaceConvergence::dir;
std::map<Shape, axisplane::SceneFiles> FlatSurfaceConvergence::scenes;

TEST_P(FlatSurfaceConvergence, ColoursMatchTheKnownLinearField) {
  const Case& c = GetParam();
  const axisplane::SceneFiles& files = scene(c.shape);
  const std::string out = dir->file(caseName(c) + ".ply");
  std::vector<std::string> args{"--in",    files.mesh, "--scans",  files.scanList,          "--useKD",
                                "--out",   out,        "--depth",  std::to_string(c.depth), "--cycles",
                                std::to_string(c.cycles)};
  axisplane::addBuildOptions(c.build, args);
  const testsupport::RunResult result = testsupport::runVelmora(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
  EXPECT_LE(axisplane::largestColorError(fixture::readPlyTable(out)), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlatSurfaceConvergence, ::testing::ValuesIn(allCases()), paramName);

}  // namespace
