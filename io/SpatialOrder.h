// A visiting order of the mesh's triangles that keeps neighbours together:
// by the Morton code (bits of x, y and z interleaved) of their centroids in
// the unit cube, so that the per-triangle scan lookups walk the scans'
// memory in step with the surface instead of in file order.
#ifndef VELMORA_IO_SPATIALORDER_H
#define VELMORA_IO_SPATIALORDER_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"

// The order in which a per-triangle pass visits the triangles.
enum class TriangleOrder { spatial, file };

// Every triangle index once: for `spatial` by Morton code, ties (equal
// codes) in index order, centroid coordinates outside [0, 1] or not
// numbers counting as the nearest bound (0 for a non-number); for `file`
// in index order.
std::vector<std::uint32_t> visitingOrder(const std::vector<MeshVertex>& vertices,
                                         const std::vector<Triangle>& triangles, TriangleOrder order);

#endif
