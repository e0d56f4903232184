// The values or gradients of all Degree + 1 cubed functions of a cell at a
// run of its points, one row per function with the points side by side
// (function n's value at point q at n stride + q), so that a kernel can
// read one function at one point as a single number. Rows are formed four
// points at a time straight from the run's factors, without transposes;
// the product of the x and y factors is formed once per (i, j) and used
// for the Degree + 1 functions along z. Every value is the same expression
// as for one function at one point: (Y X) Z for the value and ((Y X') Z,
// (Y' X) Z, (Y X) Z') for the gradient.
#ifndef VELMORA_SOLVER_CELLFUNCTIONTABLE_H
#define VELMORA_SOLVER_CELLFUNCTIONTABLE_H

#include <cstddef>

#include "solver/CellBasis.h"
#include "solver/DoubleLanes.h"

// Inlined throughout: no 32-byte vector crosses a call (see DoubleLanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int Degree>
struct CellFunctionTable {
  static constexpr int K = Degree + 1;
  static constexpr int N = K * K * K;

  // Points are formed four at a time: columns up to count rounded up to a
  // multiple of 4 are written, and the run's factors are read that far.

  // Row n: the value of cell function n = K^2 i + K j + k at the run's
  // points 0 .. count - 1.
  template <class L, std::size_t Run>
  static inline __attribute__((always_inline)) void values(const RunFactors<Degree, Run>& factors,
                                                           std::size_t count, double* rows, std::size_t stride) {
    using V = typename L::V;
    for (std::size_t q = 0; q < count; q += lanes::width) {
      V Z[K];
      for (int k = 0; k < K; ++k) Z[k] = L::load(factors.value[2][k] + q);
      for (int i = 0; i < K; ++i) {
        const V X = L::load(factors.value[0][i] + q);
        for (int j = 0; j < K; ++j) {
          const V YX = L::load(factors.value[1][j] + q) * X;
          double* row = rows + static_cast<std::size_t>(K * K * i + K * j) * stride + q;
          for (int k = 0; k < K; ++k) L::store(row + static_cast<std::size_t>(k) * stride, YX * Z[k]);
        }
      }
    }
  }

  // Rows n, N + n and 2 N + n: the x, y and z components of the gradient
  // of cell function n at the run's points 0 .. count - 1.
  template <class L, std::size_t Run>
  static inline __attribute__((always_inline)) void gradients(const RunFactors<Degree, Run>& factors,
                                                              std::size_t count, double* rows,
                                                              std::size_t stride) {
    using V = typename L::V;
    const std::size_t part = static_cast<std::size_t>(N) * stride;
    for (std::size_t q = 0; q < count; q += lanes::width) {
      V Z[K], dZ[K];
      for (int k = 0; k < K; ++k) {
        Z[k] = L::load(factors.value[2][k] + q);
        dZ[k] = L::load(factors.slope[2][k] + q);
      }
      for (int i = 0; i < K; ++i) {
        const V X = L::load(factors.value[0][i] + q);
        const V dX = L::load(factors.slope[0][i] + q);
        for (int j = 0; j < K; ++j) {
          const V Y = L::load(factors.value[1][j] + q);
          const V dY = L::load(factors.slope[1][j] + q);
          const V YdX = Y * dX, dYX = dY * X, YX = Y * X;
          double* row = rows + static_cast<std::size_t>(K * K * i + K * j) * stride + q;
          for (int k = 0; k < K; ++k) {
            double* at = row + static_cast<std::size_t>(k) * stride;
            L::store(at, YdX * Z[k]);
            L::store(at + part, dYX * Z[k]);
            L::store(at + 2 * part, YX * dZ[k]);
          }
        }
      }
    }
  }
};

#pragma GCC diagnostic pop

#endif
