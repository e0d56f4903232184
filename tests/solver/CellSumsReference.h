// The finest-depth matrix and right-hand sides of a tree summed the plain
// scalar way, one cell function (or pair) and one point at a time, in the
// order of operations the builders promise: points in item order (a
// triangle's rule points in rule order), each sum from 0 point by point,
// cells in pre-order, float builds rounding each cell's contribution to
// float as it is added. The builders' results must match these bit for
// bit.
#ifndef VELMORA_TESTS_SOLVER_CELLSUMSREFERENCE_H
#define VELMORA_TESTS_SOLVER_CELLSUMSREFERENCE_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/LinearColorField.h"
#include "solver/CellBasis.h"
#include "solver/ColorOctree.h"
#include "solver/DoubleLanes.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/ColorSystemTestSupport.h"

namespace cellreference {

// A sample tree whose cells hold dozens of samples each (counts of every
// remainder by 4, most above the kernels' runs of 32 points), with random
// fields.
template <int Degree, class Real>
struct DenseSampleScene {
  using Tree = ColorOctree<Degree, Real>;
  std::unique_ptr<Tree> tree;
  std::vector<LinearColorField<Real>> fields;
  DenseSampleScene(int D, int seed) {
    platform::srand(static_cast<std::uint32_t>(seed));
    std::vector<SurfaceSample<Real>> samples;
    std::vector<std::int32_t> sources;
    systemtest::boxSamples(3000, 0.3, 0.55, samples, sources);
    tree = systemtest::sampleTree<Tree>(samples, sources, D, 0.0);
    fields = systemtest::randomFields<Real>(static_cast<std::size_t>(sources.back()) + 1);
  }
};

// Runs body once with the kernels' AVX2 form (where the machine has it)
// and once with their portable form.
template <class Body>
void inBothKernelForms(Body body) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide kernels" : "portable kernels");
    lanes::wideLanesAllowed() = wide;
    body();
  }
  lanes::wideLanesAllowed() = true;
}

enum class Terms { value, gradient, both };

using systemtest::Point;

// The node's points (systemtest::nodePoints: samples of weight 0 left out,
// which adds nothing to any sum) with a sample's unit normal as the
// builders form it, its normal times 1 / weight.
template <class Tree, class Node>
std::vector<Point> points(const Tree& tree, const Node& node) {
  std::vector<Point> out = systemtest::nodePoints(tree, node);
  if (tree.usePointSamples) {
    std::size_t next = 0;
    for (std::int32_t item = node.data.itemStart; item < node.data.itemEnd; ++item) {
      const Point3<double> n = tree.samples[static_cast<std::size_t>(item)].normal.template as<double>();
      if (n.x == 0 && n.y == 0 && n.z == 0) continue;
      Point& p = out[next++];
      p.unitNormal = n * (1.0 / p.weight);
    }
  }
  return out;
}

// The 1-D factors X, Y, Z and derivatives of cell function (i, j, k) at a
// point.
template <int Degree>
struct Factors {
  double f[3], d[3];
  Factors(const CellBasis<Degree>& basis, const int (&index)[3], const Point& p) {
    for (int axis = 0; axis < 3; ++axis) {
      f[axis] = basis.value[axis][index[axis]](p.position[axis]);
      d[axis] = basis.slope[axis][index[axis]](p.position[axis]);
    }
  }
  double value() const { return (f[0] * f[1]) * f[2]; }
  double gradient(int axis) const {
    if (axis == 0) return (d[0] * f[1]) * f[2];
    if (axis == 1) return (d[1] * f[0]) * f[2];
    return (f[1] * f[0]) * d[2];
  }
};

template <int Degree>
void cellIndices(int n, int (&index)[3]) {
  constexpr int K = Degree + 1;
  index[0] = n / (K * K);
  index[1] = (n / K) % K;
  index[2] = n % K;
}

// The matrix of setValueMatrix, setGradientMatrix or
// setValueGradientMatrix (depth D = the finest depth).
template <Terms terms, int Degree, class Real>
SparseMatrix<Real> matrix(ColorOctree<Degree, Real>& tree, int D, double vWeight, double gWeight) {
  using Tree = ColorOctree<Degree, Real>;
  constexpr int N = Tree::cellFunctionCount;
  constexpr int low = Degree == 1 ? 0 : -1;
  constexpr int width = Degree == 1 ? 3 : 5;
  SparseMatrix<Real> m;
  tree.initMatrixRows(D, m);
  for (const OctNode<Real>* node = &tree.root; node; node = OctNode<Real>::nextInPreorder(&tree.root, node)) {
    const std::int32_t f = node->depth == D ? node->data.functionIndex : -1;
    if (f == -1) continue;
    CellBasis<Degree> basis;
    const int cell[3] = {node->cellIndex(0), node->cellIndex(1), node->cellIndex(2)};
    basis.setCell(tree.functionData, D, cell);
    const std::vector<Point> pts = points(tree, *node);
    // V_n and the tangential gradients G_n per point, with sqrt(w).
    std::vector<double> V[N], G[N][3];
    bool exists[N];
    for (int n = 0; n < N; ++n) {
      int index[3];
      cellIndices<Degree>(n, index);
      const int slot = width * width * width / 2 + width * width * (index[0] + low) + width * (index[1] + low) +
                       (index[2] + low);
      exists[n] = m.entries[f][slot].column != SparseEntry<Real>::kEmpty;
      for (const Point& p : pts) {
        const Factors<Degree> t(basis, index, p);
        const double root = std::sqrt(p.weight);
        V[n].push_back(t.value() * root);
        const double g[3] = {t.gradient(0), t.gradient(1), t.gradient(2)};
        const Point3<double>& u = p.unitNormal;
        const double s = (g[0] * u.x + g[1] * u.y) + g[2] * u.z;
        for (int axis = 0; axis < 3; ++axis) G[n][axis].push_back((g[axis] + (-(u[axis] * s))) * root);
      }
    }
    typename Tree::CellBlock block = {};
    for (int n = 0; n < N; ++n)
      for (int k = n; k < N; ++k) {
        if (!exists[n] || !exists[k]) continue;
        double value = 0, gradient = 0;
        for (std::size_t p = 0; p < pts.size(); ++p) {
          value += V[n][p] * V[k][p];
          gradient += (G[n][0][p] * G[k][0][p] + G[n][1][p] * G[k][1][p]) + G[n][2][p] * G[k][2][p];
        }
        block[n][k] = terms == Terms::value      ? value
                      : terms == Terms::gradient ? gradient
                                                 : vWeight * value + gWeight * gradient;
      }
    Tree::addCellMatrix(m, block, f);
  }
  Tree::compactMatrixRows(m);
  return m;
}

// The right-hand side of setValueConstraints, setGradientConstraints or
// setValueGradientConstraints (gradients taken from the fields).
template <Terms terms, int Degree, class Real>
std::vector<Point3<Real>> constraints(ColorOctree<Degree, Real>& tree, int D,
                                      const std::vector<LinearColorField<Real>>& fields, double vWeight,
                                      double gWeight) {
  constexpr int K = Degree + 1;
  constexpr int N = K * K * K;
  constexpr int low = Degree == 1 ? 0 : -1;
  std::vector<Point3<Real>> b(static_cast<std::size_t>(tree.functionCount[static_cast<std::size_t>(D)]));
  for (OctNode<Real>* node = &tree.root; node; node = OctNode<Real>::nextInPreorder(&tree.root, node)) {
    if (node->depth != D || node->data.functionIndex == -1) continue;
    const NeighborBlock3<Real>& neighbors = tree.neighborCache3.findNeighbors(node);
    CellBasis<Degree> basis;
    const int cell[3] = {node->cellIndex(0), node->cellIndex(1), node->cellIndex(2)};
    basis.setCell(tree.functionData, D, cell);
    const std::vector<Point> pts = points(tree, *node);
    double accumulator[N][3] = {};
    std::int32_t row[N];
    for (int n = 0; n < N; ++n) {
      int index[3];
      cellIndices<Degree>(n, index);
      row[n] = -1;
      if (!basis.inRange[0][index[0]] || !basis.inRange[1][index[1]] || !basis.inRange[2][index[2]]) continue;
      const OctNode<Real>* owner = neighbors.at(index[0] + low, index[1] + low, index[2] + low);
      if (!owner || owner->data.functionIndex == -1) continue;
      row[n] = owner->data.functionIndex;
      for (int j = 0; j < 3; ++j) {
        double value = 0, gradient = 0;
        for (const Point& p : pts) {
          const LinearColorField<Real>& field = fields[static_cast<std::size_t>(p.source)];
          const Factors<Degree> t(basis, index, p);
          value += t.value() * (p.weight * static_cast<double>(field.evaluate(p.position.template as<Real>())[j]));
          for (int axis = 0; axis < 3; ++axis)
            gradient += t.gradient(axis) * (p.weight * static_cast<double>(field.gradient[axis][j]));
        }
        accumulator[n][j] += terms == Terms::value      ? value
                             : terms == Terms::gradient ? gradient
                                                        : gWeight * gradient + vWeight * value;
      }
    }
    for (int n = 0; n < N; ++n)
      if (row[n] != -1)
        for (int j = 0; j < 3; ++j) b[static_cast<std::size_t>(row[n])][j] += static_cast<Real>(accumulator[n][j]);
  }
  return b;
}

}  // namespace cellreference

#endif
