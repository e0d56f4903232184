/*
 * Measures how near the vertices come to the unit cube's faces, in cells of the finest grid, and
 * turns a wanted margin into a scale. The warning tests the one-cell margin first, then the wider
 * one for that depth. It only prints: the mesh stays as it is and the caller gets no result.
 */
#include "app/CubeMargin.h"

#include <cmath>
#include <cstdio>

bool comesWithinCells(const std::vector<MeshVertex>& vertices, int depth, double cells) {
  // At depth 8 with 5 cells this is 5 / 256 = 0.01953125. A coordinate that is not a number fails
  // both comparisons below, so it never counts as close.
  const float width = static_cast<float>(cells) * std::ldexp(1.0f, -depth);
  const float last = 1.0f - width;
  for (const MeshVertex& v : vertices)
    for (int axis = 0; axis < 3; ++axis)
      if (v[axis] < width || v[axis] > last) return true;
  return false;
}

bool reachesOutermostCells(const std::vector<MeshVertex>& vertices, int depth) {
  return comesWithinCells(vertices, depth, 1);
}

double soundSolveMargin(int depth) {
  switch (depth) {
    case 5: return 1.4;
    case 6: return 2.5;
    case 7: return 3.4;
    case 8: return 5;
    case 9: return 8;
    default: return depth < 5 ? 1 : 5 + 3 * (depth - 8);
  }
}

double smallestScaleWithMargin(int depth, double cells) {
  const double count = std::ldexp(1.0, depth);
  // Keeps the divisor below positive: at depth 1 one cell per side already fills the grid.
  if (!(2 * cells < count)) return 0;
  // Depth 5 with 1.4 cells gives 32 / 29.2 = 1.09589, returned as 1.0959.
  const double exact = count / (count - 2 * cells);
  // The first four-decimal value above the bound, so that the float fit
  // stays clear of it.
  return (std::floor(exact * 1e4) + 1) / 1e4;
}

double smallestScaleClearOfOutermostCells(int depth) { return smallestScaleWithMargin(depth, 1); }

void warnIfCloseToCubeFaces(const std::vector<MeshVertex>& vertices, int depth, double scale) {
  const double margin = soundSolveMargin(depth);
  const double advised = smallestScaleWithMargin(depth, margin);
  if (reachesOutermostCells(vertices, depth)) {
    std::fprintf(stderr,
                 "Warning: the fitted mesh reaches the outermost cells of the depth %d grid, where the basis cannot "
                 "represent its colour; the colours may be wrong over the whole mesh (--scale %g).\n",
                 depth, scale);
    if (advised > 0)
      std::fprintf(stderr, "         Use --scale %.4f or more at --depth %d, or --primal.\n", advised, depth);
    else
      std::fprintf(stderr, "         No --scale avoids it at --depth %d; use a greater --depth or --primal.\n", depth);
  } else if (comesWithinCells(vertices, depth, margin)) {
    // Not reached below depth 5, where the margin is the one cell already tested; from depth 5 on,
    // advised is above 0.
    std::fprintf(stderr,
                 "Warning: the fitted mesh comes within %g cells of the faces of the depth %d grid, where the solve "
                 "converges slowly; the colours may be wrong over the whole mesh (--scale %g).\n",
                 margin, depth, scale);
    std::fprintf(stderr, "         Use --scale %.4f or more at --depth %d, more --cycles, or --primal.\n", advised,
                 depth);
  }
}
