// The polynomial that a 1-D basis function is on one cell of its depth.
#ifndef VELMORA_SOLVER_CELLPOLYNOMIAL_H
#define VELMORA_SOLVER_CELLPOLYNOMIAL_H

#include <cstdint>

#include "geometry/PiecewisePolynomial.h"
#include "geometry/Polynomial.h"

// The coefficient-wise sum, from zero and in piece order, of the first
// `count` pieces of f: on a cell whose lower end is the start of piece
// count - 1, these are exactly the pieces in force. For the basis function
// at offset o from the cell (o in 0..1 for corner functions, -1..1 for
// centre functions) count is 2 - o.
template <int Degree>
Polynomial<Degree> cellPolynomial(const PiecewisePolynomial<Degree>& f, int count) {
  Polynomial<Degree> sum;
  if (count <= 0) return sum;
  const std::uint64_t wanted = static_cast<std::uint64_t>(count);
  const std::uint64_t n = wanted < f.count() ? wanted : f.count();
  for (std::uint64_t i = 0; i < n; ++i) sum += f[i].polynomial;
  return sum;
}

#endif
