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
//
// A few cells further in, the basis is complete but the default solve (one
// cycle) converges slowly: the colours are still off by several levels
// there, and more cycles or a wider margin bring them right.
#ifndef VELMORA_APP_CUBEMARGIN_H
#define VELMORA_APP_CUBEMARGIN_H

#include <vector>

#include "geometry/MeshTypes.h"

// Whether a vertex position lies within `cells` finest cells of a face of
// the unit cube at the given depth: some coordinate below cells / 2^depth
// or above 1 - cells / 2^depth (formed in float).
bool comesWithinCells(const std::vector<MeshVertex>& vertices, int depth, double cells);

// Whether a vertex position lies in an outermost cell of the given depth
// (within one cell of a face).
bool reachesOutermostCells(const std::vector<MeshVertex>& vertices, int depth);

// The margin, in finest cells, that the default solve needs between the
// mesh and the cube's faces to colour it within two levels, as measured on
// a cube of six flat faces fitted closer and closer to the faces: 1.4
// cells at depth 5, 2.5 at 6, 3.4 at 7, 5 at 8, 8 at 9, and on from there
// by 3 cells per depth (not measured); one cell (the outermost ones) below
// depth 5.
double soundSolveMargin(int depth);

// The smallest scale option of four decimals above the bound that fits a
// mesh into the unit cube with `cells` finest cells to spare on every
// side: the mesh's largest extent becomes 1 / scale, centred, which leaves
// that margin when scale >= 2^depth / (2^depth - 2 cells). 0 when no scale
// does (2 cells at least 2^depth).
double smallestScaleWithMargin(int depth, double cells);

// The same for the outermost cells alone (one cell).
double smallestScaleClearOfOutermostCells(int depth);

// When the vertices reach the outermost cells, or come within the sound
// solve's margin of the faces, prints a warning on standard error naming
// --scale and the smallest value that gives that margin at this depth
// (and, for the margin, --cycles).
void warnIfCloseToCubeFaces(const std::vector<MeshVertex>& vertices, int depth, double scale);

#endif
