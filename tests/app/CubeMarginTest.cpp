/*
 * Checks how far a fitted mesh has to stay from the unit cube's faces, and which scale keeps it
 * there. The basis functions are summed first, to show why the outermost cells are a problem. The
 * tests then pin the distance checks to a single float step and the margins and scales to fixed
 * values. The last two tests join the parts: a depth gives a margin, the margin a scale, the scale
 * a fit, and the fitted vertices go back into the distance check.
 */
#include "app/CubeMargin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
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
  // Adds up all functions of the finest depth at x, each with weight 1, which is how a constant
  // would be represented.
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
    // The missing function would be centred half a cell outside the cube, and its tail on this
    // cell is 0.5 * (1 - t)^2. The sum is therefore 0.5 on the face itself and 0.875 in the middle
    // of the cell.
    EXPECT_NEAR(sumAt(t * width), 1 - 0.5 * (1 - t) * (1 - t), 1e-12) << t;
    EXPECT_NEAR(sumAt(1 - t * width), 1 - 0.5 * (1 - t) * (1 - t), 1e-12) << t;
  }
}

TEST(CubeMargin, OutermostCellsStartBelowOneCellFromAFace) {
  // A power of two, so w and 1 - w are exact floats and the checks below really sit on the
  // boundary.
  const float w = 1.0f / 16;
  // A vertex exactly one cell from a face still counts as clear; one float step nearer does not.
  EXPECT_FALSE(reachesOutermostCells({vertexAt(w, 0.5f, 1 - w), vertexAt(0.5f, w, 0.5f)}, 4));
  EXPECT_TRUE(reachesOutermostCells({vertexAt(0.5f, 0.5f, 0.5f), vertexAt(0.5f, std::nextafter(w, 0.0f), 0.5f)}, 4));
  EXPECT_TRUE(reachesOutermostCells({vertexAt(0.5f, 0.5f, std::nextafter(1 - w, 1.0f))}, 4));
  EXPECT_FALSE(reachesOutermostCells({}, 4));
}

TEST(CubeMargin, AMarginOfSeveralCellsIsMeasuredFromEachFace) {
  const float w = 1.0f / 64;
  // 2.5 / 64 = 0.0390625 is exact in float too, as is its distance from 1.
  EXPECT_FALSE(comesWithinCells({vertexAt(2.5f * w, 0.5f, 1 - 2.5f * w)}, 6, 2.5));
  EXPECT_TRUE(comesWithinCells({vertexAt(std::nextafter(2.5f * w, 0.0f), 0.5f, 0.5f)}, 6, 2.5));
  EXPECT_TRUE(comesWithinCells({vertexAt(0.5f, std::nextafter(1 - 2.5f * w, 1.0f), 0.5f)}, 6, 2.5));
  // One cell is the outermost cells.
  EXPECT_TRUE(comesWithinCells({vertexAt(0.5f, std::nextafter(w, 0.0f), 0.5f)}, 6, 1));
  EXPECT_FALSE(comesWithinCells({vertexAt(0.5f, w, 0.5f)}, 6, 1));
}

TEST(CubeMargin, TheSoundSolveMarginIsTheMeasuredOne) {
  const std::pair<int, double> margins[] = {{1, 1}, {4, 1}, {5, 1.4}, {6, 2.5}, {7, 3.4}, {8, 5}, {9, 8}, {10, 11}, {14, 23}};
  for (const auto& [depth, cells] : margins) EXPECT_DOUBLE_EQ(soundSolveMargin(depth), cells) << depth;
  // The scales it advises.
  EXPECT_DOUBLE_EQ(smallestScaleWithMargin(5, soundSolveMargin(5)), 1.0959);
  // Five of the 64 cells are given up: 1 / (1 - 5 / 64) = 1.08475, rounded up to 1.0848.
  EXPECT_DOUBLE_EQ(smallestScaleWithMargin(6, soundSolveMargin(6)), 1.0848);
  EXPECT_DOUBLE_EQ(smallestScaleWithMargin(7, soundSolveMargin(7)), 1.0562);
  EXPECT_DOUBLE_EQ(smallestScaleWithMargin(8, soundSolveMargin(8)), 1.0407);
  EXPECT_DOUBLE_EQ(smallestScaleWithMargin(9, soundSolveMargin(9)), 1.0323);
  // The default --scale 1.1 leaves the margin from depth 5 on, not at 4.
  for (int depth = 4; depth <= 14; ++depth)
    EXPECT_EQ(smallestScaleWithMargin(depth, soundSolveMargin(depth)) <= 1.1, depth >= 5) << depth;
  // Four cells on each side use up all eight of depth 3, so no scale fits and the result is 0.
  EXPECT_EQ(smallestScaleWithMargin(3, 4), 0);
}

TEST(CubeMargin, TheSuggestedScaleFitsAMeshClearOfTheOutermostCells) {
  // With one or two cells along an edge every cell is an outermost one, hence 0 for no scale.
  EXPECT_EQ(smallestScaleClearOfOutermostCells(0), 0);
  EXPECT_EQ(smallestScaleClearOfOutermostCells(1), 0);
  // The bound 1 / (1 - 2 / 4) is exactly 2, and the result still lies one step of 0.0001 above it.
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(2), 2.0001);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(4), 1.1429);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(6), 1.0323);
  EXPECT_DOUBLE_EQ(smallestScaleClearOfOutermostCells(8), 1.0079);
  // The scale reaches the run as a float option; two ten-thousandths less
  // (below the bound) leave the fitted mesh in the outermost cells.
  const std::vector<MeshVertex> box = {vertexAt(-3, 2, 5), vertexAt(1, 2.5f, 5.5f), vertexAt(-1, 3, 6)};
  // The box is longest in x, from -3 to 1, so that axis decides the fit and comes nearest to the
  // faces.
  for (int depth = 2; depth <= 14; ++depth) {
    const double clear = smallestScaleClearOfOutermostCells(depth);
    for (const double scale : {clear, clear - 2e-4}) {
      // The fit moves the vertices in place, so each scale starts from a fresh copy.
      std::vector<MeshVertex> fitted = box;
      Point3<double> corner;
      double edge = 0;
      fitToUnitCube(fitted, static_cast<double>(static_cast<float>(scale)), corner, edge);
      EXPECT_EQ(reachesOutermostCells(fitted, depth), scale != clear) << depth << " " << scale;
    }
  }
}

TEST(CubeMargin, TheAdvisedScaleFitsAMeshWithTheSoundSolveMargin) {
  const std::vector<MeshVertex> box = {vertexAt(-3, 2, 5), vertexAt(1, 2.5f, 5.5f), vertexAt(-1, 3, 6)};
  for (int depth = 2; depth <= 14; ++depth) {
    const double margin = soundSolveMargin(depth);
    const double advised = smallestScaleWithMargin(depth, margin);
    // The comparison below uses the unrounded double, so only the first of the two scales is
    // expected to keep the margin.
    for (const double scale : {advised, advised - 2e-4}) {
      std::vector<MeshVertex> fitted = box;
      Point3<double> corner;
      double edge = 0;
      fitToUnitCube(fitted, static_cast<double>(static_cast<float>(scale)), corner, edge);
      EXPECT_EQ(comesWithinCells(fitted, depth, margin), scale != advised) << depth << " " << scale;
    }
  }
}
