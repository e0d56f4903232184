// Barycentric coordinates of the projection of a point onto the plane of a
// triangle.
#ifndef VELMORA_IO_BARYCENTRIC_H
#define VELMORA_IO_BARYCENTRIC_H

#include "geometry/Point3.h"

// The weights (w0, w1, w2) of corners a, b, c whose combination is the foot of
// the perpendicular from p onto the triangle's plane; they sum to 1 (up to
// rounding) and are all non-negative exactly when the foot lies in the
// triangle. A degenerate triangle gives infinities or NaN.
inline void barycentricCoordinates(const Point3<float>& p, const Point3<float>& a,
                                   const Point3<float>& b, const Point3<float>& c, float& w0,
                                   float& w1, float& w2) {
  const Point3<float> e1 = b - a;
  const Point3<float> e2 = c - a;
  const Point3<float> n = cross(e1, e2);
  const Point3<float> e2n = cross(e2, n);
  const Point3<float> e1n = cross(e1, n);
  const float inverse1 = 1.0f / dot(e1, e2n);
  const float inverse2 = 1.0f / dot(e2, e1n);
  const Point3<float> fromA = p - a;
  w1 = dot(fromA, e2n * inverse1);
  w2 = dot(fromA, e1n * inverse2);
  w0 = 1.0f - w1 - w2;
}

#endif
