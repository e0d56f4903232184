// Barycentric coordinates of the projection of a point onto the plane of a
// triangle.
#ifndef VELMORA_IO_BARYCENTRIC_H
#define VELMORA_IO_BARYCENTRIC_H

#include <cmath>

#include "geometry/Point3.h"

// The formula below in the arithmetic of Real, from float points.
template <class Real>
void barycentricCoordinatesIn(const Point3<float>& p, const Point3<float>& a, const Point3<float>& b,
                              const Point3<float>& c, Real& w0, Real& w1, Real& w2) {
  const Point3<Real> e1 = b.as<Real>() - a.as<Real>();
  const Point3<Real> e2 = c.as<Real>() - a.as<Real>();
  const Point3<Real> n = cross(e1, e2);
  const Point3<Real> e2n = cross(e2, n);
  const Point3<Real> e1n = cross(e1, n);
  const Real inverse1 = Real(1) / dot(e1, e2n);
  const Real inverse2 = Real(1) / dot(e2, e1n);
  const Point3<Real> fromA = p.as<Real>() - a.as<Real>();
  w1 = dot(fromA, e2n * inverse1);
  w2 = dot(fromA, e1n * inverse2);
  w0 = Real(1) - w1 - w2;
}

// The weights (w0, w1, w2) of corners a, b, c whose combination is the foot of
// the perpendicular from p onto the triangle's plane; they sum to 1 (up to
// rounding) and are all non-negative exactly when the foot lies in the
// triangle. Computed in float: w1 = (p - a) . ((e2 x n) / (e1 . (e2 x n)))
// and w2 likewise, with e1 = b - a, e2 = c - a, n = e1 x e2. The divisors
// are the fourth power of the triangle's size, which underflows in float for
// edges below about 1e-9 (a scan of a small enough scene); where the float
// weights are not all finite the same formula is taken in double and its
// weights, rounded to float, are used when they are. A degenerate triangle
// gives infinities or NaN.
inline void barycentricCoordinates(const Point3<float>& p, const Point3<float>& a,
                                   const Point3<float>& b, const Point3<float>& c, float& w0,
                                   float& w1, float& w2) {
  barycentricCoordinatesIn(p, a, b, c, w0, w1, w2);
  if (std::isfinite(w0) && std::isfinite(w1) && std::isfinite(w2)) return;
  double d0, d1, d2;
  barycentricCoordinatesIn(p, a, b, c, d0, d1, d2);
  const float f0 = static_cast<float>(d0), f1 = static_cast<float>(d1), f2 = static_cast<float>(d2);
  if (!std::isfinite(f0) || !std::isfinite(f1) || !std::isfinite(f2)) return;
  w0 = f0, w1 = f1, w2 = f2;
}

#endif
