// Clean-up of a scan mesh once read: faces without area, and vertices whose
// positions cannot be used.
#ifndef VELMORA_IO_SCANMESHCLEANUP_H
#define VELMORA_IO_SCANMESHCLEANUP_H

#include "io/ScanMesh.h"

// Drops the triangles without area, from the last to the first, each
// replaced by the current last one; an area that is not a number keeps its
// triangle. The vertices stay.
//
// The cut is relative to the scan's size M, the largest magnitude of its
// finite vertex coordinates. For M of 2^-10 or more (every scan of ordinary
// size) a triangle goes when its doubled area (doubledTriangleArea) is below
// 1e-15. A smaller scan is measured as if scaled by the power of two 2^k
// that brings M into [2^-10, 2^-9) (exact in float, so the float products
// of the area cannot underflow): a triangle goes when its doubled area is
// below 1e-15 / 4^k, between 1e-9 M^2 and 4e-9 M^2.
void removeDegenerateTriangles(ScanMesh& scan);

// Leaves out the vertices whose position is not finite (a coordinate stored
// beyond the float range reads as an infinity), with every triangle that
// uses one; the other triangles keep their order. When there are any, prints
// once on standard error "Scan mesh %s: %d vertices with a position that is
// not finite (or beyond the float range) are left out, with the %d
// triangles that use them\n" with the file name. The vertices stay in the
// array (the kd-tree passes over them, and no triangle refers to them).
// Returns the number of such vertices.
int leaveOutNonFiniteVertices(ScanMesh& scan, const char* fileName);

#endif
