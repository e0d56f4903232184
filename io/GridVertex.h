// One vertex of a range grid, and its transformation into another frame.
#ifndef VELMORA_IO_GRIDVERTEX_H
#define VELMORA_IO_GRIDVERTEX_H

#include "geometry/Point3.h"
#include "geometry/TransformPoint.h"
#include "geometry/XForm.h"

// Nine floats: x, y, z, nx, ny, nz, red, green, blue. Colours are on the
// 0 to 255 scale.
struct GridVertex {
  Point3<float> position;
  Point3<float> normal;
  Point3<float> color;
};

static_assert(sizeof(GridVertex) == 9 * sizeof(float), "GridVertex is nine packed floats");

// The vertex carried by the transform: the position by transformPoint, the
// normal by the upper-left 3 x 3 block R (elements rounded to float, float
// arithmetic, component i = (R(i, 0) nx + R(i, 1) ny) + R(i, 2) nz, not
// renormalised); the colour unchanged.
template <class Real>
GridVertex transformGridVertex(const GridVertex& vertex, const XForm4x4<Real>& transform) {
  GridVertex result = vertex;
  result.position = transformPoint(transform, vertex.position);
  for (int i = 0; i < 3; i++) {
    float component = transformElement<float>(transform, i, 0) * vertex.normal.x +
                      transformElement<float>(transform, i, 1) * vertex.normal.y;
    component += transformElement<float>(transform, i, 2) * vertex.normal.z;
    result.normal[i] = component;
  }
  return result;
}

#endif
