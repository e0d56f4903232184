// The transfer between the basis functions of two consecutive depths of the
// colour octree: one row per function of the coarser depth, holding the
// functions of the finer depth it refines into with their two-scale
// weights. Restriction of a fine vector r is matrix r (multiplyInto);
// prolongation of a coarse vector x adds matrix^T x into the fine vector
// (addTransposedProduct).
#ifndef VELMORA_SOLVER_RESTRICTIONOPERATOR_H
#define VELMORA_SOLVER_RESTRICTIONOPERATOR_H

#include <cstdint>

#include "solver/SparseMatrix.h"

template <class Real>
struct RestrictionOperator {
  // The number of functions of the finer depth (the columns).
  std::int32_t fineCount = 0;
  // The number of functions of the coarser depth (the rows).
  std::int32_t coarseCount = 0;
  // Row-major; copying the record copies the matrix deeply.
  SparseMatrix<Real> matrix;
};

#endif
