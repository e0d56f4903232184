// Sums over a cell's points of the products of every pair of its
// functions, from rows of CellFunctionRows. sums[a][b] (b >= a, both
// below the count of functions) gains, point by point in order, the
// point's product of functions a and b: each sum keeps its order, and only
// independent sums share a vector (the lanes are four neighbouring b of
// one a). Tiles of four rows a by one or two vectors of b stay in
// registers over a run of points; sums of the padding columns and of b
// below a are formed too and left unused.
#ifndef VELMORA_SOLVER_CELLPAIRSUMS_H
#define VELMORA_SOLVER_CELLPAIRSUMS_H

#include <cstddef>

#include "solver/DoubleLanes.h"

// Inlined throughout: no 32-byte vector crosses a call (see DoubleLanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int Width>
struct CellPairSums {
  static constexpr int W = lanes::width;
  static_assert(Width % W == 0, "rows are whole vectors");

  using Sums = double[Width][Width];

  // Value rows (Width doubles per point, at stride): += v_a v_b.
  template <class L, int R, int C>
  static inline __attribute__((always_inline)) void valueTile(const double* rows, std::size_t stride,
                                                              std::size_t count, int a0, int b0, Sums& sums) {
    using V = typename L::V;
    V acc[R][C];
    lanes::loadBlock<L>(acc, &sums[a0][b0], Width);
    for (std::size_t q = 0; q < count; ++q) {
      const double* row = rows + q * stride;
      V b[C];
      for (int c = 0; c < C; ++c) b[c] = L::load(row + b0 + W * c);
      for (int r = 0; r < R; ++r) {
        const V a = L::broadcast(row + a0 + r);
        for (int c = 0; c < C; ++c) acc[r][c] += a * b[c];
      }
    }
    lanes::storeBlock<L>(acc, &sums[a0][b0], Width);
  }

  // Gradient rows (parts x, y, z of Width doubles each): += (ax bx + ay by)
  // + az bz.
  template <class L, int R, int C>
  static inline __attribute__((always_inline)) void gradientTile(const double* rows, std::size_t stride,
                                                                 std::size_t count, int a0, int b0, Sums& sums) {
    using V = typename L::V;
    V acc[R][C];
    lanes::loadBlock<L>(acc, &sums[a0][b0], Width);
    for (std::size_t q = 0; q < count; ++q) {
      const double* x = rows + q * stride;
      const double* y = x + Width;
      const double* z = y + Width;
      V bx[C], by[C], bz[C];
      for (int c = 0; c < C; ++c) {
        bx[c] = L::load(x + b0 + W * c);
        by[c] = L::load(y + b0 + W * c);
        bz[c] = L::load(z + b0 + W * c);
      }
      for (int r = 0; r < R; ++r) {
        const V ax = L::broadcast(x + a0 + r);
        const V ay = L::broadcast(y + a0 + r);
        const V az = L::broadcast(z + a0 + r);
        for (int c = 0; c < C; ++c) acc[r][c] += (ax * bx[c] + ay * by[c]) + az * bz[c];
      }
    }
    lanes::storeBlock<L>(acc, &sums[a0][b0], Width);
  }

  // Every pair a <= b below `functions` of count rows, added to sums, with
  // the lanes L (lanes::Wide only in code compiled for AVX2).
  template <class L, bool gradient>
  static inline __attribute__((always_inline)) void add(const double* rows, std::size_t stride, std::size_t count,
                                                        int functions, Sums& sums) {
    const int end = lanes::roundUp(functions);
    for (int a0 = 0; a0 < functions; a0 += W) {
      int b0 = a0;
      for (; b0 + 2 * W <= end; b0 += 2 * W) tile<L, gradient, W, 2>(rows, stride, count, a0, b0, sums);
      if (b0 < end) tile<L, gradient, W, 1>(rows, stride, count, a0, b0, sums);
    }
  }

  // Zeroes the sums that add fills for `functions` functions.
  static void clear(int functions, Sums& sums) {
    const int end = lanes::roundUp(functions);
    for (int a = 0; a < end; ++a)
      for (int b = 0; b < end; ++b) sums[a][b] = 0;
  }

 private:
  template <class L, bool gradient, int R, int C>
  static inline __attribute__((always_inline)) void tile(const double* rows, std::size_t stride, std::size_t count,
                                                         int a0, int b0, Sums& sums) {
    if (gradient)
      gradientTile<L, R, C>(rows, stride, count, a0, b0, sums);
    else
      valueTile<L, R, C>(rows, stride, count, a0, b0, sums);
  }
};

#pragma GCC diagnostic pop

#endif
