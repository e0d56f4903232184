// Random points on mesh triangles for the Monte-Carlo surface samples.
#ifndef VELMORA_GEOMETRY_RANDOMSURFACEPOINTS_H
#define VELMORA_GEOMETRY_RANDOMSURFACEPOINTS_H

#include <vector>

#include "geometry/MeshTypes.h"

// Writes into `sample` a random point of the triangle A, B, C and the normal
// (B - A) x (C - A), whose length is the triangle's doubled area. Consumes
// exactly four draws of platform::rand(). The point may lie outside the
// triangle by up to 1/32767 of an edge. Position and normal are always
// single-precision values, also in a double sample.
template <class Real>
void randomPointOnTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                           SurfaceSample<Real>& sample);

// randomPointOnTriangle on the corners V[t0], V[t1], V[t2]; the indices must
// lie inside `vertices`.
template <class Real>
void randomTriangleSample(const std::vector<MeshVertex>& vertices, const Triangle& t,
                          SurfaceSample<Real>& sample);

#endif
