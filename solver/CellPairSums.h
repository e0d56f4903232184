// Sums over a cell's points of the products of every pair of its
// functions, from rows of CellFunctionRows. sums[a][b] (b >= a, both
// below the count of functions) gains, point by point in order, the
// point's product of functions a and b: each sum keeps its order, and only
// independent sums share a vector (the lanes are four neighbouring b of
// one a). Tiles of R rows a by C vectors of b stay in registers over a run
// of points; sums of the padding columns and of b below a are formed too
// and left unused.
#ifndef VELMORA_SOLVER_CELLPAIRSUMS_H
#define VELMORA_SOLVER_CELLPAIRSUMS_H

#include <cstddef>

#include "solver/DoubleLanes.h"

// Inlined throughout: no 32-byte vector crosses a call (see DoubleLanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int Width>
struct CellPairSums {
  using V = lanes::Double4;
  static constexpr int W = lanes::width;
  static_assert(Width % W == 0, "rows are whole vectors");

  using Sums = double[Width][Width];

  // Value rows (Width doubles per point, at stride): += v_a v_b.
  template <bool wide, int R, int C>
  static inline __attribute__((always_inline)) void valueTile(const double* rows, std::size_t stride,
                                                              std::size_t count, int a0, int b0, Sums& sums) {
    V acc[R][C];
    lanes::loadBlock(acc, &sums[a0][b0], Width);
    for (std::size_t q = 0; q < count; ++q) {
      const double* row = rows + q * stride;
      V b[C];
      for (int c = 0; c < C; ++c) b[c] = lanes::load(row + b0 + W * c);
      for (int r = 0; r < R; ++r) {
        const V a = lanes::broadcastFrom<wide>(row + a0 + r);
        for (int c = 0; c < C; ++c) acc[r][c] += a * b[c];
      }
    }
    lanes::storeBlock(acc, &sums[a0][b0], Width);
  }

  // Gradient rows (parts x, y, z of Width doubles each): += (ax bx + ay by)
  // + az bz.
  template <bool wide, int R, int C>
  static inline __attribute__((always_inline)) void gradientTile(const double* rows, std::size_t stride,
                                                                 std::size_t count, int a0, int b0, Sums& sums) {
    V acc[R][C];
    lanes::loadBlock(acc, &sums[a0][b0], Width);
    for (std::size_t q = 0; q < count; ++q) {
      const double* x = rows + q * stride;
      const double* y = x + Width;
      const double* z = y + Width;
      V bx[C], by[C], bz[C];
      for (int c = 0; c < C; ++c) {
        bx[c] = lanes::load(x + b0 + W * c);
        by[c] = lanes::load(y + b0 + W * c);
        bz[c] = lanes::load(z + b0 + W * c);
      }
      for (int r = 0; r < R; ++r) {
        const V ax = lanes::broadcastFrom<wide>(x + a0 + r);
        const V ay = lanes::broadcastFrom<wide>(y + a0 + r);
        const V az = lanes::broadcastFrom<wide>(z + a0 + r);
        for (int c = 0; c < C; ++c) acc[r][c] += (ax * bx[c] + ay * by[c]) + az * bz[c];
      }
    }
    lanes::storeBlock(acc, &sums[a0][b0], Width);
  }

  // Every pair a <= b below `functions` of count rows, added to sums. The
  // wide form may only be inlined into code compiled for AVX2.
  template <bool wide, bool gradient>
  static inline __attribute__((always_inline)) void add(const double* rows, std::size_t stride, std::size_t count,
                                                        int functions, Sums& sums) {
    const int end = lanes::roundUp(functions);
    for (int a0 = 0; a0 < functions; a0 += W) {
      int b0 = a0;
      for (; b0 + 2 * W <= end; b0 += 2 * W) tile<wide, gradient, W, 2>(rows, stride, count, a0, b0, sums);
      if (b0 < end) tile<wide, gradient, W, 1>(rows, stride, count, a0, b0, sums);
    }
  }

  // Zeroes the sums that add fills for `functions` functions.
  static void clear(int functions, Sums& sums) {
    const int end = lanes::roundUp(functions);
    for (int a = 0; a < end; ++a)
      for (int b = 0; b < end; ++b) sums[a][b] = 0;
  }

 private:
  template <bool wide, bool gradient, int R, int C>
  static inline __attribute__((always_inline)) void tile(const double* rows, std::size_t stride, std::size_t count,
                                                         int a0, int b0, Sums& sums) {
    if (gradient)
      gradientTile<wide, R, C>(rows, stride, count, a0, b0, sums);
    else
      valueTile<wide, R, C>(rows, stride, count, a0, b0, sums);
  }
};

#pragma GCC diagnostic pop

#endif
