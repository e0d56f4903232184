// Area-stratified random samples of a triangle mesh's surface.
#ifndef VELMORA_IO_SURFACESAMPLING_H
#define VELMORA_IO_SURFACESAMPLING_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"

// Draws `count` random surface samples and returns the mesh's total doubled
// area. Sample k lies on the triangle whose share of the area, laid end to
// end in triangle order, contains the running target k * total / count (a
// target equal to a running sum stays in the earlier triangle), and
// sourceTriangles[k] is that triangle's index. Every normal is the
// triangle's orientation scaled to length total / count; a sample on a
// triangle of zero area gets the zero normal. Each sample takes four draws of
// platform::rand(). A mesh without triangles, or a count of 0 or less, gives
// no samples. Every triangle index must lie inside the vertex array.
template <class Real>
double sampleSurface(const std::vector<MeshVertex>& vertices,
                     const std::vector<Triangle>& triangles, std::int32_t count,
                     std::vector<SurfaceSample<Real>>& samples,
                     std::vector<std::int32_t>& sourceTriangles);

#endif
