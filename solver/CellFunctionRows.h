// The values and gradients of a cell's basis functions at a run of its
// points, one row per point: the row of point q holds the cell's existing
// functions side by side (function a at column a), so that kernels can
// take the values of several functions at one point as one vector.
//
// The 1-D factors of the run's points are kept in a table of fixed stride
// (RunFactors). Four points at a time, the products of the x and y factors
// are formed once per (i, j) and shared by the Degree + 1 functions along
// z; then four functions are formed side by side over the four points and
// the 4 x 4 results are transposed into the rows. Every value is the same
// expression as for one function at one point.
#ifndef VELMORA_SOLVER_CELLFUNCTIONROWS_H
#define VELMORA_SOLVER_CELLFUNCTIONROWS_H

#include <cstddef>

#include "solver/CellBasis.h"
#include "solver/DoubleLanes.h"

// Inlined throughout: no 32-byte vector crosses a call (see DoubleLanes.h).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

template <int Degree>
struct CellFunctionRows {
  static constexpr int K = Degree + 1;
  static constexpr int N = K * K * K;
  // Padded width of one row of function values.
  static constexpr int width = lanes::roundUp(N);

  // The places of the cell's existing functions in the product and factor
  // tables: for column a (active function n = K^2 i + K j + k), ij[a] =
  // K i + j and k[a] = k. Columns from `functions` up to the next multiple
  // of 4 repeat the last function.
  struct Columns {
    int ij[width];
    int k[width];
    int functions = 0;

    void set(const int* active, int count) {
      functions = count;
      for (int a = 0; a < lanes::roundUp(count); ++a) {
        const int n = active[a < count ? a : count - 1];
        ij[a] = n / K;
        k[a] = n % K;
      }
    }
  };

  // Rows are written four points at a time: rows up to count rounded up
  // to a multiple of 4 are written, and the factors (and root and normals)
  // are read that far, so they need that room.

  // Row q, column a: B = (by bx) bz for function a at run point q, times
  // root[q] when root is given.
  template <class L, std::size_t Run>
  static inline __attribute__((always_inline)) void values(const RunFactors<Degree, Run>& factors,
                                                           const Columns& columns, std::size_t count,
                                                           const double* root, double* rows, std::size_t stride) {
    using V = typename L::V;
    alignas(32) double yx[K * K][W];
    for (std::size_t q = 0; q < count; q += W) {
      for (int i = 0; i < K; ++i) {
        const V X = L::load(factors.value[0][i] + q);
        for (int j = 0; j < K; ++j) L::store(yx[K * i + j], L::load(factors.value[1][j] + q) * X);
      }
      for (int a0 = 0; a0 < columns.functions; a0 += W) {
        V out[W];
        for (int f = 0; f < W; ++f) {
          out[f] = L::load(yx[columns.ij[a0 + f]]) * L::load(factors.value[2][columns.k[a0 + f]] + q);
          if (root) out[f] = out[f] * L::load(root + q);
        }
        L::storeTransposed(out, rows + q * stride + a0, stride);
      }
    }
  }

  // The tangential gradients times sqrt(w): with the gradient g = ((by
  // b'x) bz, (b'y bx) bz, (by bx) b'z) of function a at run point q, the
  // unit normal n and s = (g.x n.x + g.y n.y) + g.z n.z, component c is
  // (g_c + (-(n_c s))) root, into columns a of the three row parts x, y, z
  // (at rows, rows + width, rows + 2 width of each row).
  template <class L, std::size_t Run>
  static inline __attribute__((always_inline)) void tangentialGradients(const RunFactors<Degree, Run>& factors,
                                                                        const Columns& columns, std::size_t count,
                                                                        const double* const (&normal)[3],
                                                                        const double* root, double* rows,
                                                                        std::size_t stride) {
    using V = typename L::V;
    // Per (i, j): by b'x, b'y bx and by bx.
    alignas(32) double products[K * K][3][W];
    for (std::size_t q = 0; q < count; q += W) {
      for (int i = 0; i < K; ++i) {
        const V X = L::load(factors.value[0][i] + q);
        const V dX = L::load(factors.slope[0][i] + q);
        for (int j = 0; j < K; ++j) {
          const V Y = L::load(factors.value[1][j] + q);
          const V dY = L::load(factors.slope[1][j] + q);
          double(&p)[3][W] = products[K * i + j];
          L::store(p[0], Y * dX);
          L::store(p[1], dY * X);
          L::store(p[2], Y * X);
        }
      }
      const V nx = L::load(normal[0] + q), ny = L::load(normal[1] + q), nz = L::load(normal[2] + q);
      const V r = L::load(root + q);
      double* row = rows + q * stride;
      // With every cell function there, the places are known at compile time.
      if (columns.functions == N) {
#pragma GCC unroll 8
        for (int a0 = 0; a0 < N; a0 += W) {
          int ij[W], k[W];
          for (int f = 0; f < W; ++f) {
            const int n = a0 + f < N ? a0 + f : N - 1;
            ij[f] = n / K;
            k[f] = n % K;
          }
          tangentialGroup<L>(factors, products, ij, k, q, nx, ny, nz, r, row + a0, stride);
        }
      } else {
        for (int a0 = 0; a0 < columns.functions; a0 += W)
          tangentialGroup<L>(factors, products, columns.ij + a0, columns.k + a0, q, nx, ny, nz, r, row + a0, stride);
      }
    }
  }

 private:
  static constexpr int W = lanes::width;

  // Four functions (products of (i, j) = ij[f], factor k[f] along z) at
  // run points q .. q + 3, transposed into the rows at row.
  template <class L, std::size_t Run>
  static inline __attribute__((always_inline)) void tangentialGroup(const RunFactors<Degree, Run>& factors,
                                                                    const double (&products)[K * K][3][W],
                                                                    const int* ij, const int* k, std::size_t q,
                                                                    typename L::V nx, typename L::V ny,
                                                                    typename L::V nz, typename L::V r, double* row,
                                                                    std::size_t stride) {
    using V = typename L::V;
    V gx[W], gy[W], gz[W];
    for (int f = 0; f < W; ++f) {
      const double(&p)[3][W] = products[ij[f]];
      const V Z = L::load(factors.value[2][k[f]] + q);
      const V x = L::load(p[0]) * Z;
      const V y = L::load(p[1]) * Z;
      const V z = L::load(p[2]) * L::load(factors.slope[2][k[f]] + q);
      const V s = (x * nx + y * ny) + z * nz;
      gx[f] = (x + (-(nx * s))) * r;
      gy[f] = (y + (-(ny * s))) * r;
      gz[f] = (z + (-(nz * s))) * r;
    }
    L::storeTransposed(gx, row, stride);
    L::storeTransposed(gy, row + width, stride);
    L::storeTransposed(gz, row + 2 * width, stride);
  }
};

#pragma GCC diagnostic pop

#endif
