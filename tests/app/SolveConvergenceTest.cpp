// The warning for a solve that has not converged: its threshold, and whole
// runs on a flat scene that does and does not converge.
#include "app/SolveConvergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/AxisPlaneScene.h"

namespace {

std::string warningFor(double ratio) {
  ::testing::internal::CaptureStderr();
  warnIfSolveNotConverged(ratio);
  return ::testing::internal::GetCapturedStderr();
}

TEST(SolveConvergence, WarnsAboveTheThresholdNamingTheRatioAndCycles) {
  EXPECT_EQ(warningFor(0), "");
  EXPECT_EQ(warningFor(0.006), "");  // the bundled example
  EXPECT_EQ(warningFor(kLargestConvergedRatio), "");
  // Not a number is left to the check of the solution.
  EXPECT_EQ(warningFor(std::numeric_limits<double>::quiet_NaN()), "");
  EXPECT_EQ(warningFor(0.116959),
            "Warning: the colour solve has not converged (Solver Error ratio 0.116959, above 0.02); the colours may "
            "be wrong. More --cycles help.\n");
  EXPECT_NE(warningFor(std::nextafter(kLargestConvergedRatio, 1.0)), "");
  EXPECT_NE(warningFor(std::numeric_limits<double>::infinity()).find("ratio inf"), std::string::npos);
}

struct SolveRun {
  std::vector<std::string> options;
  bool warns;
};

TEST(SolveConvergence, OnlyARunThatHasNotConvergedWarns) {
  testsupport::TempDir dir;
  const axisplane::SceneFiles files = axisplane::writeScene(dir, axisplane::Shape::PlaneZ, 1.1f);
  const std::string out = dir.file("out.ply");
  const SolveRun runs[] = {
      {{"--depth", "5"}, false},
      {{"--depth", "5", "--primal"}, false},
      {{"--depth", "5", "--double", "--vWeight", "1"}, false},
      {{"--depth", "5", "--cycles", "3"}, false},
      // Close to the cube's faces the default solve converges slowly (the
      // cube-margin warning comes too): ratio 0.117, colours 24 levels off.
      {{"--depth", "7", "--scale", "1.017"}, true},
  };
  for (const SolveRun& run : runs) {
    std::vector<std::string> args{"--in", files.mesh, "--scans", files.scanList, "--useKD", "--out", out};
    args.insert(args.end(), run.options.begin(), run.options.end());
    const testsupport::RunResult result = testsupport::runVelmora(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const bool warned = result.err.find("the colour solve has not converged") != std::string::npos;
    EXPECT_EQ(warned, run.warns) << ::testing::PrintToString(run.options) << "\n" << result.err;
    if (warned) {
      EXPECT_NE(result.err.find("More --cycles help."), std::string::npos);
    }
  }
}

}  // namespace
