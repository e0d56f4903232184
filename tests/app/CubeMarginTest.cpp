/*
 * Checks the rule that a fitted mesh should stay out of the outermost cells of the grid at a given
 * depth. The first test shows the reason, that the basis functions no longer sum to 1 there. The
 * others pin the exact float at which a vertex counts as inside such a cell, and confirm with the
 * program's own fit that the suggested scale keeps a mesh clear.
 */
#include "app/CubeMargin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/FunctionData.h"
#include "geometry/PiecewisePolynomial.h"
#include "io/MeshPreparation.h"
#include "io/MeshTestData.h"

using meshtest::vertexAt;

TEST(CubeMargin, CentreFunctionsCannotMakeAConstantOnAnOutermostCell) {
  const int depth = 4;
  const double width = std::ldexp(1.0, -depth);
  FunctionData<2, double> basis;
  basis.setUp(depth, PiecewisePolynomial<2>::cardinalBSpline(0.5), 0, 1, false, 0.0, 1.0);
  const auto sumAt = [&](double x) {
    double sum = 0;
    for (std::int32_t t = 0; t < basis.depthFunctionCount(depth); ++t)
      sum += basis.functions[static_cast<std::size_t>(basis.depthStart(depth) + t)](x);
    return sum;
  };
  // Inside the cells next to the outermost ones the functions sum to 1 ...
  for (const double x : {width, 1.5 * width, 0.5, 1 - 1.5 * width, 1 - width}) EXPECT_NEAR(sumAt(x), 1, 1e-12) << x;
  // ... but on an outermost cell only two are left, and they fall short.
  for (const double t : {0.0, 0.25, 0.5, 0.75}) {
    // Here t is the distance from the face in cells. The shortfall is the tail of the quadratic
    // B-spline that would be centred half a cell outside the cube: the sum is 0.5 on the face and
    // 0.875 at t = 0.5.
    EXPECT_NEAR(sumAt(t * width), 1 - 0.5 * (1 - t) * (1 - t), 1e-12) << t;
    EXPECT_NEAR(sumAt(1 - t * width), 1 - 0.5 * (1 - t) * (1 - t), 1e-12) << t;
  }
}

TEST(CubeMargin, OutermostCellsStartBelowOneCellFromAFace) {
  // Both 1/16 and 1 - 1/16 are exact in float, so a vertex exactly one cell from a face can be
  // tested as clear and the very next float outwards as not.
  const float w = 1.0f / 16;
  EXPECT_FALSE(reachesOutermostCells({vertexAt(w, 0.5f, 1 - w), vertexAt(0.5f, w, 0.5f)}, 4));
  EXPECT_TRUE(reachesOutermostCells({vertexAt(0.5f, 0.5f, 0.5f), vertexAt(0.5f, std::nextafter(w, 0.0f), 0.5f)}, 4));
  EXPECT_TRUE(reachesOutermostCells({vertexAt(0.5f, 0.5f, std::nextafter(1 - w, 1.0f))}, 4));
  EXPECT_FALSE(reachesOutermostCells({}, 4));
}

TEST(CubeMargin, TheSuggestedScaleFitsAMeshClearOfTheOutermostCells) {
  EXPECT_EQ(smallestScaleClearOfOutermostCells(0), 0);
  EXPECT_EQ(smallestScaleClearOfOutermostCells(1), 0);
  // The bound is 1 / (1 - 2 / 2^depth), rounded up to four decimals and kept strictly above it:
  // depth 2 gives 2, hence 2.0001, and depth 4 gives 16 / 14 = 1.14286, hence 1.1429. At depths 0
  // and 1 every cell is an outermost one, so no scale helps and the answer is 0.
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(2), 2.0001);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(4), 1.1429);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(6), 1.0323);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(8), 1.0079);
  // The scale reaches the run as a float option; two ten-thousandths less
  // (below the bound) leave the fitted mesh in the outermost cells.
  const std::vector<MeshVertex> box = {vertexAt(-3, 2, 5), vertexAt(1, 2.5f, 5.5f), vertexAt(-1, 3, 6)};
  for (int depth = 2; depth <= 14; ++depth) {
    const double clear = smallestScaleClearOfOutermostCells(depth);
    for (const double scale : {clear, clear - 2e-4}) {
      // The fit changes the vertices in place, so each scale starts from a fresh copy of the box.
      std::vector<MeshVertex> fitted = box;
      Point3<double> corner;
      double edge = 0;
      fitToUnitCube(fitted, static_cast<double>(static_cast<float>(scale)), corner, edge);
      EXPECT_EQ(reachesOutermostCells(fitted, depth), scale != clear) << depth << " " << scale;
    }
  }
}
