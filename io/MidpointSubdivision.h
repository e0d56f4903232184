// One-to-four midpoint subdivision of a triangle mesh.
#ifndef VELMORA_IO_MIDPOINTSUBDIVISION_H
#define VELMORA_IO_MIDPOINTSUBDIVISION_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"

// One pass: every edge gets one new vertex, the float average of its two
// vertices in all six fields (the normal is not renormalised), and every
// triangle (v0, v1, v2) becomes its central triangle (m01, m12, m20) in place
// followed, at the end of the array, by (m20, v0, m01), (m01, v1, m12) and
// (m12, v2, m20). The midpoints follow the old vertices in the order the
// triangles (edges 0-1, 1-2, 2-0) first meet them; orientation is kept.
// Every triangle index must lie inside the vertex array.
//
// A pass that would make more vertices or triangles than a 32-bit index can
// count prints a message on standard error and ends the process with
// status 1, before the mesh is changed.
//
// With `positions` (one per vertex, or empty), each midpoint gets the double
// average of its edge's two positions there too.
void subdivideMidpoints(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        std::vector<Point3<double>>* positions = nullptr);

// True when `passes` passes over the mesh make no more vertices or
// triangles than a 32-bit index can count (each pass adds one vertex per
// edge and makes four triangles of each); else prints a message on standard
// error naming the first pass that would not fit, and returns false. Costs
// one sort of the edges, so that a run is refused before the first pass.
bool subdivisionsFit(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles, int passes);

// Ends the process with status 1 and a message naming `what` when `count`
// exceeds the largest 32-bit signed integer.
void requireSubdivisionCountFits(std::int64_t count, const char* what);

#endif
