// The Galerkin product R A R^T of a fine matrix and a restriction, formed
// densely in double from their stored entries: the reference for the
// coarse matrices of the multigrid solve.
#ifndef VELMORA_TESTS_SOLVER_DENSEGALERKIN_H
#define VELMORA_TESTS_SOLVER_DENSEGALERKIN_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "solver/RestrictionOperator.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/MultigridTestSystems.h"

namespace multigridtest {

struct DenseGalerkin {
  Dense product;       // coarse count x coarse count
  double largest = 0;  // the largest magnitude of its entries
};

template <class Real>
DenseGalerkin denseGalerkin(const SparseMatrix<Real>& A, const RestrictionOperator<Real>& R) {
  const std::int32_t fineCount = R.fineCount, coarseCount = R.coarseCount;
  const Dense a = toDense(A, fineCount);
  Dense ra(static_cast<std::size_t>(coarseCount), std::vector<double>(static_cast<std::size_t>(fineCount), 0.0));
  for (std::int32_t k = 0; k < coarseCount; ++k)
    for (std::int32_t j = 0; j < R.matrix.lineSizes[k]; ++j) {
      const SparseEntry<Real>& e = R.matrix.entries[k][j];
      for (std::int32_t f = 0; f < fineCount; ++f) ra[k][f] += static_cast<double>(e.value) * a[e.column][f];
    }
  DenseGalerkin result;
  result.product.assign(static_cast<std::size_t>(coarseCount),
                        std::vector<double>(static_cast<std::size_t>(coarseCount), 0.0));
  for (std::int32_t k = 0; k < coarseCount; ++k)
    for (std::int32_t g = 0; g < coarseCount; ++g) {
      double& entry = result.product[k][g];
      for (std::int32_t j = 0; j < R.matrix.lineSizes[g]; ++j) {
        const SparseEntry<Real>& e = R.matrix.entries[g][j];
        entry += ra[k][e.column] * static_cast<double>(e.value);
      }
      result.largest = std::max(result.largest, std::fabs(entry));
    }
  return result;
}

}  // namespace multigridtest

#endif
