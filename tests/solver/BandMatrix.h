// A symmetric positive definite stand-in for the colour system matrix on a
// finished colour octree, for tests and benchmarks: it couples exactly the
// finest functions whose cells lie at most Degree cells apart per axis
// (the neighbourhood of the assembled matrix), with the B-spline volume
// stencil massWeight (M x M x M) + (K x M x M + M x K x M + M x M x K) of
// the 1-D mass M and stiffness K of the degree (unit cell size). As a
// principal submatrix of a positive semidefinite operator (definite for
// massWeight > 0) it keeps that property, and it is bit-symmetric.
#ifndef VELMORA_TESTS_SOLVER_BANDMATRIX_H
#define VELMORA_TESTS_SOLVER_BANDMATRIX_H

#include <cstdint>

#include "solver/ColorOctree.h"
#include "solver/SparseMatrix.h"

namespace bandmatrix {

template <int Degree>
struct BandStencil;
template <>
struct BandStencil<1> {
  static constexpr double mass[3] = {1.0 / 6, 2.0 / 3, 1.0 / 6};
  static constexpr double stiffness[3] = {-1, 2, -1};
};
template <>
struct BandStencil<2> {
  static constexpr double mass[5] = {1.0 / 120, 13.0 / 60, 11.0 / 20, 13.0 / 60, 1.0 / 120};
  static constexpr double stiffness[5] = {-1.0 / 6, -1.0 / 3, 1, -1.0 / 3, -1.0 / 6};
};

// The matrix on the finest functions of a finished tree: row-major, each
// row's entries in offset order (x first), found through the tree's
// neighbour cache of width 2 Degree + 1.
template <int Degree, class Real>
SparseMatrix<Real> bandMatrix(ColorOctree<Degree, Real>& tree, double massWeight) {
  using Node = OctNode<Real>;
  using Stencil = BandStencil<Degree>;
  const std::int32_t D = static_cast<std::int32_t>(tree.functionCount.size()) - 1;
  SparseMatrix<Real> A;
  A.resize(tree.functionCount.back());
  SparseEntry<Real> row[125];
  for (Node* node = &tree.root; node; node = Node::nextInPreorder(&tree.root, node)) {
    if (node->depth != D || node->data.functionIndex == -1) continue;
    int n = 0;
    auto addRow = [&](const auto& block) {
      for (int dx = -Degree; dx <= Degree; ++dx)
        for (int dy = -Degree; dy <= Degree; ++dy)
          for (int dz = -Degree; dz <= Degree; ++dz) {
            const Node* m = block.at(dx, dy, dz);
            if (!m || m->data.functionIndex == -1) continue;
            const double* M = Stencil::mass;
            const double* K = Stencil::stiffness;
            const int i = dx + Degree, j = dy + Degree, k = dz + Degree;
            const double value =
                massWeight * M[i] * M[j] * M[k] + (K[i] * M[j] * M[k] + M[i] * K[j] * M[k] + M[i] * M[j] * K[k]);
            row[n++] = SparseEntry<Real>{m->data.functionIndex, static_cast<Real>(value)};
          }
    };
    if constexpr (Degree == 1)
      addRow(tree.neighborCache3.findNeighbors(node));
    else
      addRow(tree.neighborCache5.findNeighbors(node));
    const std::int32_t f = node->data.functionIndex;
    A.setRowSize(f, n);
    for (int k = 0; k < n; ++k) A.entries[f][k] = row[k];
  }
  return A;
}

}  // namespace bandmatrix

#endif
