// The finest-depth system matrix of the colour octree.
//
// Rows start in slot form: one slot per node of the row owner's
// neighbourhood, so that every entry a cell touches is found by its slot
// number. Each finest node that owns a function integrates the products of
// its cell's functions over its points into the upper triangle of a cell
// block, all in double; the block is scattered into both mirror entries,
// and at the end the empty slots are dropped.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "console/MemoryUsage.h"
#include "console/ProgressBar.h"
#include "solver/CellBasis.h"
#include "solver/CellPoints.h"
#include "solver/ColorOctree.h"
#include "solver/NodesAtDepth.h"

namespace {

enum class MatrixTerms { value, gradient, both };

// Slot numbers of the rows of one build: the neighbour-block order of the
// 3x3x3 (Degree 1) or 5x5x5 (Degree 2) neighbourhood of a row's owner.
template <int Degree>
struct RowSlots {
  static constexpr int K = Degree + 1;
  static constexpr int low = Degree == 1 ? 0 : -1;
  static constexpr int width = Degree == 1 ? 3 : 5;
  static constexpr int centre = width * width * width / 2;

  static constexpr int slotOf(int dx, int dy, int dz) { return centre + width * width * dx + width * dy + dz; }
  // The slot, in a cell's own row, of the owner of cell function n.
  static constexpr int cellSlot(int n) { return slotOf(n / (K * K) + low, (n / K) % K + low, n % K + low); }
};

// The work arrays of one builder call, sized for the largest cell: the
// points, the 1-D factors (and derivatives) per axis and local index, and
// per point one row of the cell functions' values (or tangential
// gradients, x, y and z rows) over the cell's existing functions.
template <int Degree, class Real, MatrixTerms terms>
class CellIntegrator {
 public:
  static constexpr bool withValue = terms != MatrixTerms::gradient;
  static constexpr bool withGradient = terms != MatrixTerms::value;
  static constexpr int K = Degree + 1;
  static constexpr int N = K * K * K;
  // Row stride of the per-point tables (even, for paired loads).
  static constexpr int S = (N + 1) & ~1;
  using Tree = ColorOctree<Degree, Real>;

  CellIntegrator(const Tree& tree, std::int32_t largestItemCount, double vWeight, double gWeight)
      : points(tree, largestItemCount, withGradient),
        factors_(points.weight.size(), withGradient),
        vWeight_(vWeight),
        gWeight_(gWeight) {
    const std::size_t capacity = points.weight.size();
    if (withValue) values_.resize(capacity * S);
    if (withGradient) gradients_.resize(capacity * 3 * S);
  }

  // The cell block of node (owner of row f) over the cell functions whose
  // slots in row f are not empty: entries [n][m], m >= n, of those. Returns
  // false, leaving the block as it is, when the node has no point of
  // non-zero weight: its block is all zeros.
  bool integrate(const Tree& tree, const OctNode<Real>& node, const SparseEntry<Real>* ownRow, ProgressBar* bar) {
    const std::size_t count = points.gather(node, bar, true);
    if (count == 0) return false;

    using Slots = RowSlots<Degree>;
    int active[N];
    int functions = 0;
    for (int n = 0; n < N; ++n)
      if (ownRow[Slots::cellSlot(n)].column != SparseEntry<Real>::kEmpty) active[functions++] = n;

    std::memset(block, 0, sizeof(block));

    const int cell[3] = {node.cellIndex(0), node.cellIndex(1), node.cellIndex(2)};
    basis_.setCell(tree.functionData, node.depth, cell);
    double* root = points.weight.data();
    for (std::size_t p = 0; p < count; ++p) root[p] = std::sqrt(root[p]);
    factors_.evaluate(basis_, points.position, count);

    if (withValue) fillValues(active, functions, count);
    if (withGradient) fillGradients(active, functions, count);

    double valueSums[N][S];
    double gradientSums[N][S];
    if (withValue) sumValueProducts(functions, count, valueSums);
    if (withGradient) sumGradientProducts(functions, count, gradientSums);
    for (int a = 0; a < functions; ++a)
      for (int b = a; b < functions; ++b) {
        double& entry = block[active[a]][active[b]];
        if (terms == MatrixTerms::value)
          entry = valueSums[a][b];
        else if (terms == MatrixTerms::gradient)
          entry = gradientSums[a][b];
        else
          entry = vWeight_ * valueSums[a][b] + gWeight_ * gradientSums[a][b];
      }
    return true;
  }

  CellPoints<Degree, Real> points;
  typename Tree::CellBlock block;

 private:
  // V_n = ((by bx) bz) sqrt(w) per point and existing function.
  void fillValues(const int* active, int functions, std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      double* v = values_.data() + p * S;
      const double root = points.weight[p];
      for (int a = 0; a < functions; ++a) {
        const int n = active[a];
        const double bx = factors_.value[0][n / (K * K)][p];
        const double by = factors_.value[1][(n / K) % K][p];
        const double bz = factors_.value[2][n % K][p];
        v[a] = ((by * bx) * bz) * root;
      }
    }
  }

  // G_n = (g + (-(n s))) sqrt(w) per point and existing function, with g
  // the gradient of the function and s = g . n the part along the unit
  // normal n.
  void fillGradients(const int* active, int functions, std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      double* gx = gradients_.data() + p * 3 * S;
      double* gy = gx + S;
      double* gz = gy + S;
      const double root = points.weight[p];
      const double nx = points.normal[0][p], ny = points.normal[1][p], nz = points.normal[2][p];
      for (int a = 0; a < functions; ++a) {
        const int n = active[a];
        const int i = n / (K * K), j = (n / K) % K, k = n % K;
        const double bx = factors_.value[0][i][p], by = factors_.value[1][j][p], bz = factors_.value[2][k][p];
        const double dx = factors_.slope[0][i][p], dy = factors_.slope[1][j][p], dz = factors_.slope[2][k][p];
        const double x = (by * dx) * bz;
        const double y = (dy * bx) * bz;
        const double z = (by * bx) * dz;
        const double s = (x * nx + y * ny) + z * nz;
        gx[a] = (x + (-(nx * s))) * root;
        gy[a] = (y + (-(ny * s))) * root;
        gz[a] = (z + (-(nz * s))) * root;
      }
    }
  }

  // Every sum runs over the points in order from 0; the pairs of one point
  // are independent, so the loop over the second function vectorises.
  void sumValueProducts(int functions, std::size_t count, double (&sums)[N][S]) const {
    for (int a = 0; a < functions; ++a)
      for (int b = 0; b < S; ++b) sums[a][b] = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const double* v = values_.data() + p * S;
      for (int a = 0; a < functions; ++a) {
        const double va = v[a];
        double* row = sums[a];
        for (int b = a; b < functions; ++b) row[b] += va * v[b];
      }
    }
  }

  // Each point's dot product is summed x, y, z before it is added.
  void sumGradientProducts(int functions, std::size_t count, double (&sums)[N][S]) const {
    for (int a = 0; a < functions; ++a)
      for (int b = 0; b < S; ++b) sums[a][b] = 0;
    for (std::size_t p = 0; p < count; ++p) {
      const double* gx = gradients_.data() + p * 3 * S;
      const double* gy = gx + S;
      const double* gz = gy + S;
      for (int a = 0; a < functions; ++a) {
        const double ax = gx[a], ay = gy[a], az = gz[a];
        double* row = sums[a];
        for (int b = a; b < functions; ++b) row[b] += (ax * gx[b] + ay * gy[b]) + az * gz[b];
      }
    }
  }

  CellBasis<Degree> basis_;
  CellFactorTables<Degree> factors_;
  std::vector<double> values_;
  std::vector<double> gradients_;
  double vWeight_;
  double gWeight_;
};

template <MatrixTerms terms, int Degree, class Real>
int assembleMatrix(ColorOctree<Degree, Real>& tree, std::int32_t depth, SparseMatrix<Real>& matrix, double vWeight,
                   double gWeight, bool progress) {
  using Tree = ColorOctree<Degree, Real>;
  const std::int32_t D = Tree::finestDepth(depth);
  const std::int32_t largestItemCount = tree.initMatrixRows(D, matrix);
  std::unique_ptr<CellIntegrator<Degree, Real, terms>> integrator =
      std::make_unique<CellIntegrator<Degree, Real, terms>>(tree, largestItemCount, vWeight, gWeight);

  std::unique_ptr<ProgressBar> bar;
  if (progress) {
    const std::size_t items = tree.usePointSamples ? tree.samples.size() : tree.triangles.size();
    bar = std::make_unique<ProgressBar>(20, items, "Setting Matrix");
  }
  if (matrix.lineCount > 0) {
    forEachNodeAtDepth(tree.root, D, [&](OctNode<Real>& node) {
      const std::int32_t f = node.data.functionIndex;
      if (f == -1) return;
      // A zero block would add +0 to values that start at +0 and so are
      // never -0: it changes no bit and is not scattered.
      if (integrator->integrate(tree, node, matrix.entries[f], bar.get()))
        Tree::addCellMatrix(matrix, integrator->block, f);
    });
  }
  if (bar) {
    bar->finish();
    bar.reset();
  }
  measureMemoryMB<Degree, Real>();
  Tree::compactMatrixRows(matrix);
  measureMemoryMB<Degree, Real>();
  integrator.reset();
  return 1;
}

}  // namespace

template <int Degree, class Real>
std::int32_t ColorOctree<Degree, Real>::initMatrixRows(std::int32_t D, SparseMatrix<Real>& matrix) {
  const bool known = D >= 0 && static_cast<std::size_t>(D) < functionCount.size() && D <= neighborCache3.depth &&
                     (Degree == 1 || D <= neighborCache5.depth);
  matrix.resize(known ? functionCount[static_cast<std::size_t>(D)] : 0, true);
  std::int32_t largest = 0;
  if (matrix.lineCount == 0) return largest;
  forEachNodeAtDepth(root, D, [&](Node& node) {
    const std::int32_t f = node.data.functionIndex;
    if (f == -1) return;
    matrix.setRowSize(f, rowSlotCount);
    SparseEntry<Real>* row = matrix.entries[f];
    Node* const* neighbors;
    if constexpr (Degree == 1)
      neighbors = neighborCache3.findNeighbors(&node).neighbors;
    else
      neighbors = neighborCache5.findNeighbors(&node).neighbors;
    for (int s = 0; s < rowSlotCount; ++s) {
      const Node* neighbor = neighbors[s];
      row[s].column = neighbor ? neighbor->data.functionIndex : SparseEntry<Real>::kEmpty;
    }
    const std::int32_t items = node.data.itemEnd - node.data.itemStart;
    if (items > largest) largest = items;
  });
  return largest;
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::addCellMatrix(SparseMatrix<Real>& matrix, const CellBlock& block, std::int32_t f) {
  using Slots = RowSlots<Degree>;
  using Entry = SparseEntry<Real>;
  const Entry* own = matrix.entries[f];
  int slot[cellFunctionCount];
  std::int32_t column[cellFunctionCount];
  for (int n = 0; n < cellFunctionCount; ++n) {
    slot[n] = Slots::cellSlot(n);
    column[n] = own[slot[n]].column;
  }
  for (int n = 0; n < cellFunctionCount; ++n) {
    if (column[n] == Entry::kEmpty) continue;
    Entry* rowN = matrix.entries[column[n]];
    for (int m = n; m < cellFunctionCount; ++m) {
      if (column[m] == Entry::kEmpty) continue;
      // Float builds: the entry is rounded to float and added in float.
      const Real value = static_cast<Real>(block[n][m]);
      const int offset = slot[m] - slot[n];
      rowN[ownRowSlot + offset].value += value;
      if (m != n) matrix.entries[column[m]][ownRowSlot - offset].value += value;
    }
  }
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::compactMatrixRows(SparseMatrix<Real>& matrix) {
  matrix.compactLines();
}

template <int Degree, class Real>
int ColorOctree<Degree, Real>::setValueMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, bool progress) {
  return assembleMatrix<MatrixTerms::value>(*this, depth, matrix, 1.0, 0.0, progress);
}

template <int Degree, class Real>
int ColorOctree<Degree, Real>::setGradientMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, bool progress) {
  return assembleMatrix<MatrixTerms::gradient>(*this, depth, matrix, 0.0, 1.0, progress);
}

template <int Degree, class Real>
int ColorOctree<Degree, Real>::setValueGradientMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, Real vWeight,
                                                      Real gWeight, bool progress) {
  return assembleMatrix<MatrixTerms::both>(*this, depth, matrix, static_cast<double>(vWeight),
                                           static_cast<double>(gWeight), progress);
}

#define VELMORA_INSTANTIATE_MATRIX(Degree, Real)                                                               \
  template int ColorOctree<Degree, Real>::setValueMatrix(std::int32_t, SparseMatrix<Real>&, bool);             \
  template int ColorOctree<Degree, Real>::setGradientMatrix(std::int32_t, SparseMatrix<Real>&, bool);          \
  template int ColorOctree<Degree, Real>::setValueGradientMatrix(std::int32_t, SparseMatrix<Real>&, Real, Real, \
                                                                 bool);                                        \
  template std::int32_t ColorOctree<Degree, Real>::initMatrixRows(std::int32_t, SparseMatrix<Real>&);          \
  template void ColorOctree<Degree, Real>::addCellMatrix(SparseMatrix<Real>&, const CellBlock&, std::int32_t); \
  template void ColorOctree<Degree, Real>::compactMatrixRows(SparseMatrix<Real>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_MATRIX)
