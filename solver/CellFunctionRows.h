// The values and gradients of a cell's basis functions at a run of its
// points, one row per point: the row of point q holds the cell's existing
// functions side by side (function a at column a), so that kernels can
// take the values of several functions at one point as one vector. Four
// functions are formed side by side over four points at a time, each from
// its three factors (and derivatives) read straight from the per-point
// factor tables, and the 4 x 4 results are transposed into the rows; every
// value is the same expression as for one function at one point.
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

  // Local indices along x, y and z of cell function n = K^2 i + K j + k.
  static constexpr int xIndex(int n) { return n / (K * K); }
  static constexpr int yIndex(int n) { return (n / K) % K; }
  static constexpr int zIndex(int n) { return n % K; }

  // Rows are written four points at a time: rows up to count rounded up
  // to a multiple of 4 are written, and the factor tables (and root and
  // normals) are read that far, so they need that room. Columns from
  // `functions` up to the next multiple of 4 repeat the last function.

  // Row q, column a: B = (by bx) bz for function active[a] at point from +
  // q, times root[from + q] when root is given.
  template <class L>
  static inline __attribute__((always_inline)) void values(const CellFactorTables<Degree>& factors,
                                                           const int* active, int functions, std::size_t from,
                                                           std::size_t count, const double* root, double* rows,
                                                           std::size_t stride) {
    for (int a0 = 0; a0 < functions; a0 += W) {
      FactorColumns c[W];
      columns(factors, active, functions, a0, false, c);
      for (std::size_t q = 0; q < count; q += W) {
        using V = typename L::V;
        V out[W];
        for (int f = 0; f < W; ++f) {
          const Factors<L> t(c[f], from + q, false);
          out[f] = (t.by * t.bx) * t.bz;
          if (root) out[f] = out[f] * L::load(root + from + q);
        }
        L::storeTransposed(out, rows + q * stride + a0, stride);
      }
    }
  }

  // The tangential gradients times sqrt(w): with the gradient g = ((by
  // b'x) bz, (b'y bx) bz, (by bx) b'z) of function active[a] at point
  // from + q, the unit normal n and s = (g.x n.x + g.y n.y) + g.z n.z,
  // component c is (g_c + (-(n_c s))) root, into columns a of the three
  // row parts x, y, z (at rows, rows + width, rows + 2 width of each row).
  template <class L>
  static inline __attribute__((always_inline)) void tangentialGradients(const CellFactorTables<Degree>& factors,
                                                                        const int* active, int functions,
                                                                        std::size_t from, std::size_t count,
                                                                        const double* const (&normal)[3],
                                                                        const double* root, double* rows,
                                                                        std::size_t stride) {
    for (int a0 = 0; a0 < functions; a0 += W) {
      FactorColumns c[W];
      columns(factors, active, functions, a0, true, c);
      for (std::size_t q = 0; q < count; q += W) {
        using V = typename L::V;
        const std::size_t p = from + q;
        const V nx = L::load(normal[0] + p), ny = L::load(normal[1] + p), nz = L::load(normal[2] + p);
        const V r = L::load(root + p);
        V gx[W], gy[W], gz[W];
        for (int f = 0; f < W; ++f) {
          const Factors<L> t(c[f], p, true);
          const V x = (t.by * t.dx) * t.bz;
          const V y = (t.dy * t.bx) * t.bz;
          const V z = (t.by * t.bx) * t.dz;
          const V s = (x * nx + y * ny) + z * nz;
          gx[f] = (x + (-(nx * s))) * r;
          gy[f] = (y + (-(ny * s))) * r;
          gz[f] = (z + (-(nz * s))) * r;
        }
        double* row = rows + q * stride + a0;
        L::storeTransposed(gx, row, stride);
        L::storeTransposed(gy, row + width, stride);
        L::storeTransposed(gz, row + 2 * width, stride);
      }
    }
  }

 private:
  static constexpr int W = lanes::width;

  // Where the factors (and derivatives) of cell function n are.
  struct FactorColumns {
    const double* value[3];
    const double* slope[3];
    inline __attribute__((always_inline)) void set(const CellFactorTables<Degree>& factors, int n, bool slopes) {
      const int index[3] = {xIndex(n), yIndex(n), zIndex(n)};
      for (int axis = 0; axis < 3; ++axis) {
        value[axis] = factors.value[axis][index[axis]].data();
        slope[axis] = slopes ? factors.slope[axis][index[axis]].data() : nullptr;
      }
    }
  };

  // The columns of the four functions from a0 (the last function standing
  // in past `functions`).
  static inline __attribute__((always_inline)) void columns(const CellFactorTables<Degree>& factors,
                                                            const int* active, int functions, int a0, bool slopes,
                                                            FactorColumns (&out)[W]) {
    for (int f = 0; f < W; ++f) out[f].set(factors, active[a0 + f < functions ? a0 + f : functions - 1], slopes);
  }

  // The factors (and derivatives) of a function at points p .. p + 3.
  template <class L>
  struct Factors {
    using V = typename L::V;
    V bx, by, bz, dx, dy, dz;
    inline __attribute__((always_inline)) Factors(const FactorColumns& c, std::size_t p, bool slopes) {
      bx = L::load(c.value[0] + p);
      by = L::load(c.value[1] + p);
      bz = L::load(c.value[2] + p);
      if (slopes) {
        dx = L::load(c.slope[0] + p);
        dy = L::load(c.slope[1] + p);
        dz = L::load(c.slope[2] + p);
      }
    }
  };
};

#pragma GCC diagnostic pop

#endif
