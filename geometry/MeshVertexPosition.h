// The position fields of a mesh vertex as a point.
#ifndef VELMORA_GEOMETRY_MESHVERTEXPOSITION_H
#define VELMORA_GEOMETRY_MESHVERTEXPOSITION_H

#include "geometry/MeshTypes.h"

inline Point3<float> positionOf(const MeshVertex& vertex) {
  return Point3<float>(vertex[0], vertex[1], vertex[2]);
}

#endif
