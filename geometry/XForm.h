// The transforms of the scan geometry: a 3 x 3 linear map (applied to
// normals) and a 4 x 4 homogeneous transform (translation in elements 12,
// 13, 14).
#ifndef VELMORA_GEOMETRY_XFORM_H
#define VELMORA_GEOMETRY_XFORM_H

#include <cmath>

#include "geometry/SquareMatrix.h"

template <class Real>
class XForm3x3 : public SquareMatrix<Real, 3> {
 public:
  XForm3x3() = default;
  XForm3x3(const SquareMatrix<Real, 3>& m) : SquareMatrix<Real, 3>(m) {}
};

template <class Real>
class XForm4x4 : public SquareMatrix<Real, 4> {
 public:
  XForm4x4() = default;
  XForm4x4(const SquareMatrix<Real, 4>& m) : SquareMatrix<Real, 4>(m) {}
};

// True when all sixteen elements are finite numbers.
template <class Real>
bool allElementsFinite(const XForm4x4<Real>& transform) {
  for (const Real element : transform.elements)
    if (!std::isfinite(element)) return false;
  return true;
}

#endif
