// How close the fitted mesh comes to the faces of the unit cube, for the
// centre-function builds.
//
// Their basis functions sit at the centres of the cells of the unit cube,
// the outermost cells included, and none sits outside it. On an outermost
// cell of the finest depth, [0, w] along an axis with w = 1 / 2^depth, only
// the functions of that cell and the next one are left; with t = x / w they
// are -t^2 + t + 1/2 and t^2 / 2, which sum to 1 - (1 - t)^2 / 2 and have
// no combination that is constant. A surface reaching into those cells
// therefore gets colours the basis cannot match, and the solve, which
// couples every function, spreads the mismatch over the whole mesh. A
// vertex exactly on the inner face of an outermost cell is clear of it: the
// missing function vanishes there.
#ifndef VELMORA_APP_CUBEMARGIN_H
#define VELMORA_APP_CUBEMARGIN_H

#include <vector>

#include "geometry/MeshTypes.h"

// Whether a vertex position lies in an outermost cell of the given depth:
// some coordinate below 1 / 2^depth or above 1 - 1 / 2^depth.
bool reachesOutermostCells(const std::vector<MeshVertex>& vertices, int depth);

// The smallest scale option of four decimals above the bound that fits a
// mesh into the unit cube clear of the outermost cells of the given depth:
// the mesh's largest extent becomes 1 / scale, centred, which leaves one
// cell on both sides when scale >= 2^depth / (2^depth - 2). 0 when no scale
// does (depth below 2, where every cell is an outermost one).
double smallestScaleClearOfOutermostCells(int depth);

// When the vertices reach the outermost cells, prints a warning on standard
// error naming --scale and the smallest value that avoids it at this depth.
void warnIfOutermostCellsReached(const std::vector<MeshVertex>& vertices, int depth, double scale);

#endif
