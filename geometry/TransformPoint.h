// Applying a 4 x 4 transform to a point.
#ifndef VELMORA_GEOMETRY_TRANSFORMPOINT_H
#define VELMORA_GEOMETRY_TRANSFORMPOINT_H

#include <type_traits>

#include "geometry/FloatRounding.h"
#include "geometry/Point3.h"
#include "geometry/XForm.h"

// A transform element in the arithmetic type of the point (rounded when a
// double element meets a float point).
template <class Arithmetic, class Real>
Arithmetic transformElement(const XForm4x4<Real>& transform, int row, int column) {
  if constexpr (std::is_same<Real, double>::value && std::is_same<Arithmetic, float>::value)
    return roundToFloat(transform(row, column));
  else
    return static_cast<Arithmetic>(transform(row, column));
}

// Rows 0 to 2 of the transform applied to (x, y, z, 1), in the point's
// arithmetic: q_i = T(i, 3) + ((T(i, 0) x + T(i, 1) y) + T(i, 2) z). Each q_i
// is then divided by w = ((1 + T(3, 0)) + T(3, 1)) + T(3, 2), the same for
// every point; w is 1 for every transform with the bottom row (0, 0, 0, 1),
// and not a number for a transform of non-numbers (the inverse of a
// singular one).
//
// With a float point this is the scan geometry's transformation of points in
// both real types: the transform's elements are rounded to float and the
// arithmetic is float.
template <class Arithmetic, class Real>
Point3<Arithmetic> transformPoint(const XForm4x4<Real>& transform, const Point3<Arithmetic>& point) {
  Point3<Arithmetic> result;
  for (int i = 0; i < 3; i++) {
    Arithmetic linear = transformElement<Arithmetic>(transform, i, 0) * point.x +
                        transformElement<Arithmetic>(transform, i, 1) * point.y;
    linear += transformElement<Arithmetic>(transform, i, 2) * point.z;
    result[i] = transformElement<Arithmetic>(transform, i, 3) + linear;
  }
  Arithmetic w = Arithmetic(1) + transformElement<Arithmetic>(transform, 3, 0);
  w += transformElement<Arithmetic>(transform, 3, 1);
  w += transformElement<Arithmetic>(transform, 3, 2);
  for (int i = 0; i < 3; i++) result[i] /= w;
  return result;
}

#endif
