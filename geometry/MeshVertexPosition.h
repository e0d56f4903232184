// The position fields of a mesh vertex as a point.
#ifndef VELMORA_GEOMETRY_MESHVERTEXPOSITION_H
#define VELMORA_GEOMETRY_MESHVERTEXPOSITION_H

#include <cmath>

#include "geometry/MeshTypes.h"

inline Point3<float> positionOf(const MeshVertex& vertex) {
  return Point3<float>(vertex[0], vertex[1], vertex[2]);
}

// Whether x, y and z are all finite.
inline bool positionFinite(const MeshVertex& vertex) {
  return std::isfinite(vertex[0]) && std::isfinite(vertex[1]) && std::isfinite(vertex[2]);
}

#endif
