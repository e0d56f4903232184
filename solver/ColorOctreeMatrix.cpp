// The finest-depth system matrix of the colour octree.
//
// Rows start in slot form: one slot per node of the row owner's
// neighbourhood, so that every entry a cell touches is found by its slot
// number. Each finest node that owns a function integrates the products of
// its cell's functions over its points into the upper triangle of a cell
// block, all in double; the block is scattered into both mirror entries,
// and at the end the empty slots are dropped.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "console/MemoryUsage.h"
#include "console/ProgressBar.h"
#include "geometry/AllocationFailure.h"
#include "solver/CellBasis.h"
#include "solver/CellFunctionRows.h"
#include "solver/CellPairSums.h"
#include "solver/CellPoints.h"
#include "solver/ColorOctree.h"
#include "solver/DoubleLanes.h"
#include "solver/NodesAtDepth.h"

// The cell kernels' 32-byte vectors live only inside inlined code (see
// DoubleLanes.h); the ABI note that g++ gives at their instantiation does
// not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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

// The work arrays of one builder call: the points, sized for the largest
// cell, and for one run of points at a time the 1-D factors (and
// derivatives) per axis and local index and the rows of the cell
// functions' values (or tangential gradients, x, y and z parts) over the
// cell's existing functions.
template <int Degree, class Real, MatrixTerms terms>
class CellIntegrator {
 public:
  static constexpr bool withValue = terms != MatrixTerms::gradient;
  static constexpr bool withGradient = terms != MatrixTerms::value;
  static constexpr int K = Degree + 1;
  static constexpr int N = K * K * K;
  using Rows = CellFunctionRows<Degree>;
  using PairSums = CellPairSums<Rows::width>;
  static constexpr int S = Rows::width;
  // Points per run: their rows stay in the first-level cache while the
  // pair sums sweep them.
  static constexpr std::size_t run = 32;
  using Tree = ColorOctree<Degree, Real>;

  CellIntegrator(const Tree& tree, std::int32_t largestItemCount, double vWeight, double gWeight)
      : points(tree, largestItemCount, withGradient),
        groups_(tree.triangleGroups),
        maskValues_(withValue && tree.triangleGroups.anyWithoutGroup()),
        vWeight_(vWeight),
        gWeight_(gWeight),
        wide_(lanes::hasWideLanes()) {
    if (maskValues_) valueRoot_.resize(points.weight.size());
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

    // Only the entries of pairs of existing functions are written below,
    // and only those are read by the scatter.
    const int cell[3] = {node.cellIndex(0), node.cellIndex(1), node.cellIndex(2)};
    basis_.setCell(tree.functionData, node.depth, cell);

    if (withValue) PairSums::clear(functions, valueSums_);
    if (withGradient) PairSums::clear(functions, gradientSums_);
    columns_.set(active, functions);
    if (wide_)
      sumWide(functions, count);
    else
      sumPortable(functions, count);

    for (int a = 0; a < functions; ++a)
      for (int b = a; b < functions; ++b) {
        double& entry = block[active[a]][active[b]];
        if (terms == MatrixTerms::value)
          entry = valueSums_[a][b];
        else if (terms == MatrixTerms::gradient)
          entry = gradientSums_[a][b];
        else
          entry = vWeight_ * valueSums_[a][b] + gWeight_ * gradientSums_[a][b];
      }
    return true;
  }

  CellPoints<Degree, Real> points;
  typename Tree::CellBlock block;

 private:
  // Every pair sum runs over the points in order from 0, one run of points
  // after the other. V_n = ((by bx) bz) sqrt(w); G_n as in
  // CellFunctionRows::tangentialGradients. The square roots of the
  // weights, then per run its factors, rows and sums. Points of a triangle
  // in no group have a value root of 0: they add nothing to the value sums.
  template <class L>
  inline __attribute__((always_inline)) void sumRuns(int functions, std::size_t count) {
    double* weight = points.weight.data();
    for (std::size_t p = 0; p < count; ++p) weight[p] = std::sqrt(weight[p]);
    const double* valueRoot = weight;
    if (maskValues_) {
      for (std::size_t p = 0; p < count; ++p)
        valueRoot_[p] = groups_.of(points.source[p]) == TriangleGroups::none ? 0.0 : weight[p];
      valueRoot = valueRoot_.data();
    }
    for (std::size_t from = 0; from < count; from += run) {
      const std::size_t n = count - from < run ? count - from : run;
      // Whole vectors of points: the point arrays have that room.
      const std::size_t whole = (n + lanes::width - 1) / lanes::width * lanes::width;
      factors_.evaluate(basis_, points.position, from, whole, withGradient);
      const double* root = points.weight.data() + from;
      if (withValue) {
        Rows::template values<L>(factors_, columns_, n, valueRoot + from, valueRows_, S);
        PairSums::template add<L, false>(valueRows_, S, n, functions, valueSums_);
      }
      if (withGradient) {
        const double* normal[3] = {points.normal[0].data() + from, points.normal[1].data() + from,
                                   points.normal[2].data() + from};
        Rows::template tangentialGradients<L>(factors_, columns_, n, normal, root, gradientRows_, 3 * S);
        PairSums::template add<L, true>(gradientRows_, 3 * S, n, functions, gradientSums_);
      }
    }
  }

  void sumPortable(int functions, std::size_t count) { sumRuns<lanes::Narrow>(functions, count); }
  __attribute__((target("avx2"))) void sumWide(int functions, std::size_t count) {
    sumRuns<lanes::Wide>(functions, count);
  }

  const TriangleGroups& groups_;
  const bool maskValues_;
  std::vector<double> valueRoot_;
  CellBasis<Degree> basis_;
  RunFactors<Degree, run> factors_;
  typename Rows::Columns columns_;
  // One vector more, for the whole-vector broadcasts past the last row.
  alignas(32) double valueRows_[run * S + lanes::width] = {};
  alignas(32) double gradientRows_[run * 3 * S + lanes::width] = {};
  alignas(32) typename PairSums::Sums valueSums_;
  alignas(32) typename PairSums::Sums gradientSums_;
  double vWeight_;
  double gWeight_;
  bool wide_;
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
    // Every slot is written below, so the block is not zeroed first.
    SparseEntry<Real>* row = static_cast<SparseEntry<Real>*>(std::malloc(rowSlotCount * sizeof(SparseEntry<Real>)));
    if (row == nullptr) failAllocation("a sparse matrix line", rowSlotCount, sizeof(SparseEntry<Real>));
    if (matrix.lineSizes[f] > 0) std::free(matrix.entries[f]);
    matrix.entries[f] = row;
    matrix.lineSizes[f] = rowSlotCount;
    Node* const* neighbors;
    if constexpr (Degree == 1)
      neighbors = neighborCache3.findNeighbors(&node).neighbors;
    else
      neighbors = neighborCache5.findNeighbors(&node).neighbors;
    for (int s = 0; s < rowSlotCount; ++s) {
      const Node* neighbor = neighbors[s];
      row[s].column = neighbor ? neighbor->data.functionIndex : SparseEntry<Real>::kEmpty;
      row[s].value = 0;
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
