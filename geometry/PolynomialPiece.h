// One piece of a piecewise polynomial: a polynomial that is switched on to
// the right of its start abscissa.
#ifndef VELMORA_GEOMETRY_POLYNOMIALPIECE_H
#define VELMORA_GEOMETRY_POLYNOMIALPIECE_H

#include <type_traits>

#include "geometry/Polynomial.h"

template <int Degree>
struct PolynomialPiece {
  Polynomial<Degree> polynomial;
  double start = 0.0;

  // Sort order by start for qsort: -1, 1 or 0 by the sign of the difference
  // of the starts (0 also when it is not a number).
  static int compareStart(const void* a, const void* b) {
    const double difference = static_cast<const PolynomialPiece*>(a)->start -
                              static_cast<const PolynomialPiece*>(b)->start;
    if (difference < 0) return -1;
    if (difference > 0) return 1;
    return 0;
  }

  // The product of the polynomials, starting at the larger start.
  template <int OtherDegree>
  PolynomialPiece<Degree + OtherDegree> operator*(const PolynomialPiece<OtherDegree>& other) const {
    PolynomialPiece<Degree + OtherDegree> result;
    result.polynomial = polynomial * other.polynomial;
    result.start = start < other.start ? other.start : start;
    return result;
  }
};

static_assert(std::is_trivially_copyable<PolynomialPiece<2>>::value, "pieces are sorted with qsort");

#endif
