// Whole runs on the flat axis-plane scenes at depth 6 with --iters 30: the
// coarsest depths then get tens of thousands of Gauss-Seidel sweeps, and in
// float the coarse matrices of such a plane come out slightly indefinite
// along the constant vector, which those sweeps used to blow up (primal
// float runs off by up to 215 levels, the residual far above the
// right-hand side). Every build must now meet the known linear colour.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/AxisPlaneScene.h"

using axisplane::Shape;

namespace {

// As in the axis-plane runs at depth 5: the written channels are
// truncated to integers.
constexpr double kTolerance = 1.5;

using axisplane::Build;

struct Case {
  Shape shape;
  Build build;
};

std::vector<Case> allCases() {
  std::vector<Case> cases;
  for (const Shape shape : {Shape::PlaneX, Shape::PlaneY, Shape::PlaneZ, Shape::FloorAtQuarter})
    for (const Build& build : axisplane::allBuilds()) cases.push_back({shape, build});
  return cases;
}

std::string caseName(const Case& c) { return std::string(axisplane::shapeName(c.shape)) + "_" + c.build.name; }

std::string paramName(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

class AxisPlaneManySweeps : public ::testing::TestWithParam<Case> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(AxisPlaneManySweeps, ColoursMatchTheKnownLinearField) {
  const Case& c = GetParam();
  const axisplane::SceneFiles files = axisplane::writeScene(dir, c.shape, 1.1f);
  const std::string out = dir.file("out.ply");
  std::vector<std::string> args{"--in",  files.mesh, "--scans", files.scanList, "--useKD", "--out",
                                out,     "--depth",  "6",       "--iters",      "30"};
  axisplane::addBuildOptions(c.build, args);
  const testsupport::RunResult result = testsupport::runVelmora(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
  EXPECT_LE(axisplane::largestColorError(fixture::readPlyTable(out)), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxisPlaneManySweeps, ::testing::ValuesIn(allCases()), paramName);

}  // namespace
