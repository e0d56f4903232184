// The 1-D factors of the finest basis functions that are not zero on one
// finest cell of a colour octree: per axis, the Degree + 1 functions at the
// cell's block offsets (0, 1 for corner functions; -1, 0, 1 for centre
// functions), each as the one polynomial it is on that cell, with its
// derivative. A function of the cell is the product of one factor per axis;
// its value at p is (X * Y) * Z.
#ifndef VELMORA_SOLVER_CELLBASIS_H
#define VELMORA_SOLVER_CELLBASIS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/FunctionData.h"
#include "geometry/Polynomial.h"
#include "solver/CellPolynomial.h"

template <int Degree>
struct CellBasis {
  // Factors per axis and the block offset of the first one.
  static constexpr int width = Degree + 1;
  static constexpr int low = Degree == 1 ? 0 : -1;

  using Value = Polynomial<Degree>;
  using Slope = Polynomial<derivativeDegree(Degree)>;

  // Whether the factor at local index k (offset low + k) along an axis is a
  // function of the depth at all: positions 0 .. 2^depth for corner
  // functions, 0 .. 2^depth - 1 for centre functions. Factors outside are
  // zero polynomials.
  bool inRange[3][width] = {};
  Value value[3][width];
  Slope slope[3][width];

  // The factors of the cell with index cell[axis] at the given depth. A
  // function's polynomial on the cell is the sum, from zero and in piece
  // order, of its first 2 - offset pieces; its derivative has the
  // coefficients (j + 1) c_(j+1).
  void setCell(const FunctionData<Degree, double>& data, std::int32_t depth, const int (&cell)[3]) {
    const std::int32_t first = data.depthStart(depth);
    const std::int32_t last = data.depthFunctionCount(depth) - 1;
    for (int axis = 0; axis < 3; ++axis) {
      for (int k = 0; k < width; ++k) {
        const int offset = low + k;
        const std::int32_t t = cell[axis] + offset;
        inRange[axis][k] = t >= 0 && t <= last;
        Value& v = value[axis][k];
        Slope& s = slope[axis][k];
        v = Value();
        s = Slope();
        if (!inRange[axis][k]) continue;
        v = cellPolynomial(data.functions[static_cast<std::size_t>(first + t)], 2 - offset);
        for (int j = 0; j < Degree; ++j) s[j] = static_cast<double>(j + 1) * v[j + 1];
      }
    }
  }

  // Factor k along the axis at the n coordinates x, into out (Horner's rule:
  // c1 x + c0, or (c2 x + c1) x + c0).
  inline __attribute__((always_inline)) void values(int axis, int k, const double* x, std::size_t n,
                                                    double* out) const {
    const Value& v = value[axis][k];
    for (std::size_t p = 0; p < n; ++p) out[p] = v(x[p]);
  }

  // Its derivative at the same coordinates (c1, or e1 x + e0).
  inline __attribute__((always_inline)) void slopes(int axis, int k, const double* x, std::size_t n,
                                                    double* out) const {
    const Slope& s = slope[axis][k];
    for (std::size_t p = 0; p < n; ++p) out[p] = s(x[p]);
  }
};

// The 1-D factors (and derivatives) of a cell at up to Run points:
// value[axis][k][q] for point q of the run.
template <int Degree, std::size_t Run>
struct RunFactors {
  static constexpr int K = Degree + 1;
  static_assert(Run % 4 == 0, "runs are whole vectors of four points");

  alignas(32) double value[3][K][Run];
  alignas(32) double slope[3][K][Run];

  // The factors at points from .. from + n - 1, slopes only withSlopes.
  // Inlined, so that it takes the vector width of the code that calls it.
  inline __attribute__((always_inline)) void evaluate(const CellBasis<Degree>& basis,
                                                      const std::vector<double> (&position)[3], std::size_t from,
                                                      std::size_t n, bool withSlopes) {
    for (int axis = 0; axis < 3; ++axis)
      for (int k = 0; k < K; ++k) {
        basis.values(axis, k, position[axis].data() + from, n, value[axis][k]);
        if (withSlopes) basis.slopes(axis, k, position[axis].data() + from, n, slope[axis][k]);
      }
  }
};

#endif
