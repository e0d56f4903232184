/*
 * Tests a mesh fitted to the unit cube for vertices in the outermost grid cells and, when it finds
 * one, tells the user which scale would avoid them. The warning function chains the other two: the
 * test decides whether anything is printed, and the scale bound picks the advice.
 */
#include "app/CubeMargin.h"

#include <cmath>
#include <cstdio>

bool reachesOutermostCells(const std::vector<MeshVertex>& vertices, int depth) {
  const float width = std::ldexp(1.0f, -depth);
  const float last = 1.0f - width;
  // The comparisons are strict, so at depth 3 a coordinate of exactly 0.125 or 0.875 does not
  // count.
  for (const MeshVertex& v : vertices)
    for (int axis = 0; axis < 3; ++axis)
      if (v[axis] < width || v[axis] > last) return true;
  return false;
}

double smallestScaleClearOfOutermostCells(int depth) {
  if (depth < 2) return 0;
  const double cells = std::ldexp(1.0, depth);
  // At depth 3 this is 8 / 6 = 1.33333, which becomes 1.3334. At depth 2 it is exactly 2, and the
  // added step still lifts it to 2.0001.
  const double exact = cells / (cells - 2);
  // The first four-decimal value above the bound, so that the float fit
  // stays clear of it.
  return (std::floor(exact * 1e4) + 1) / 1e4;
}

void warnIfOutermostCellsReached(const std::vector<MeshVertex>& vertices, int depth, double scale) {
  if (!reachesOutermostCells(vertices, depth)) return;
  std::fprintf(stderr,
               "Warning: the fitted mesh reaches the outermost cells of the depth %d grid, where the basis cannot "
               "represent its colour; the colours may be wrong over the whole mesh (--scale %g).\n",
               depth, scale);
  const double clear = smallestScaleClearOfOutermostCells(depth);
  if (clear > 0)
    std::fprintf(stderr,
                 "         Use --scale %.4f or more at --depth %d (a wider margin also helps the solve converge), "
                 "or --primal.\n",
                 clear, depth);
  else
    std::fprintf(stderr, "         No --scale avoids it at --depth %d; use a greater --depth or --primal.\n", depth);
}
