// Whole runs of the centre-function build near the unit cube's faces: the
// warnings, and the --scale they advise, on the cube of six flat faces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AxisPlaneScene.h"
#include "app/CubeMargin.h"

namespace {

using axisplane::Shape;

std::string scaleText(double scale) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", scale);
  return text;
}

// Passes no --primal, --cycles or --noSolver, so the run uses the centre functions and the default
// solve. The scene must have been written for the same scale as the one given here.
testsupport::RunResult runAt(const axisplane::SceneFiles& files, const std::string& out, int depth,
                             const std::string& scale) {
  return testsupport::runVelmora({"--in", files.mesh, "--scans", files.scanList, "--useKD", "--out", out, "--depth",
                                  std::to_string(depth), "--scale", scale});
}

class CubeMarginRun : public ::testing::TestWithParam<int> {
 protected:
  testsupport::TempDir dir;
};

// At the advised scale the default solve colours the cube within two
// levels, with no warning.
TEST_P(CubeMarginRun, TheAdvisedScaleColoursTheCube) {
  const int depth = GetParam();
  const double advised = smallestScaleWithMargin(depth, soundSolveMargin(depth));
  const axisplane::SceneFiles files = axisplane::writeScene(dir, Shape::Cube, static_cast<float>(advised));
  const std::string out = dir.file("out.ply");
  const testsupport::RunResult result = runAt(files, out, depth, scaleText(advised));
  ASSERT_EQ(result.status, 0) << result.err;
  // An empty error stream rules out both margin warnings and anything else the run could report.
  EXPECT_EQ(result.err, "");
  EXPECT_LE(axisplane::largestColorError(fixture::readPlyTable(out)), 2);
}

INSTANTIATE_TEST_SUITE_P(Depths, CubeMarginRun, ::testing::Values(6, 7, 8));

TEST(CubeMarginWarning, CoversTheCellsWhereTheDefaultSolveIsOff) {
  testsupport::TempDir dir;
  const int depth = 6;
  // Clear of the outermost cells, but only one cell from the faces.
  const double clear = smallestScaleClearOfOutermostCells(depth);
  // The scale is 1.0323 here, which leaves (1 - 1 / 1.0323) / 2 = 0.01564 on each side, or 1.001
  // cells of 1/64: past the outermost cells but short of 2.5.
  const axisplane::SceneFiles files = axisplane::writeScene(dir, Shape::Cube, static_cast<float>(clear));
  const std::string out = dir.file("out.ply");
  const testsupport::RunResult result = runAt(files, out, depth, scaleText(clear));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("Warning: the fitted mesh comes within 2.5 cells of the faces of the depth 6 grid"),
            std::string::npos)
      << result.err;
  // 1 / (1 - 2 * 2.5 / 64) = 1.08475, rounded up to four decimals.
  EXPECT_NE(result.err.find("Use --scale 1.0848 or more at --depth 6, more --cycles, or --primal."),
            std::string::npos)
      << result.err;
  // The error has to exceed the bound that the advised scale meets, which shows that the warning
  // is not given needlessly.
  EXPECT_GT(axisplane::largestColorError(fixture::readPlyTable(out)), 2);
}

TEST(CubeMarginWarning, TheOutermostCellsAdviseTheSameScale) {
  testsupport::TempDir dir;
  // At scale 1 the square spans the cube from face to face, so its border vertices lie in
  // outermost cells.
  const axisplane::SceneFiles files = axisplane::writeScene(dir, Shape::PlaneZ, 1.0f);
  const testsupport::RunResult result = runAt(files, dir.file("out.ply"), 7, "1");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("Warning: the fitted mesh reaches the outermost cells of the depth 7 grid"),
            std::string::npos)
      << result.err;
  // The advice is the scale for the solve margin, 1 / (1 - 2 * 3.4 / 128) rounded up. A scale of
  // about 1.016 would clear the outermost cells, but following it would only bring up the other
  // warning.
  EXPECT_NE(result.err.find("Use --scale 1.0562 or more at --depth 7, or --primal."), std::string::npos)
      << result.err;
}

}  // namespace
