// Doubled area of a triangle of the mesh.
#ifndef VELMORA_GEOMETRY_MESHTRIANGLEAREA_H
#define VELMORA_GEOMETRY_MESHTRIANGLEAREA_H

#include <vector>

#include "geometry/MeshTypes.h"

// Length of (V[t1] - V[t0]) x (V[t2] - V[t0]): differences, cross product and
// its squared length in single precision, the root in double. The indices of
// t must lie inside `vertices`.
double doubledTriangleArea(const std::vector<MeshVertex>& vertices, const Triangle& t);

#endif
