// The Galerkin coarse matrix C = R A R^T of one depth from the matrix of the
// next finer depth and the restriction between them.
//
// No search and no sorting: every function gets a position code from its
// cell (a coarse function from its own cell, a fine function from its
// parent's), and a product entry finds its place in the fixed window of its
// row by one subtraction of codes. The codes repeat over the tree, but
// their difference is unique for cells at most Degree cells apart per
// axis, which holds for every pair that meets in the products: the finer
// matrix may only couple functions whose cells lie at most Degree cells
// apart on every axis, and then so does the coarse one.
#include <cstring>
#include <vector>

#include "solver/ColorOctree.h"
#include "solver/PackedRows.h"

namespace {

// The window of one product row: slot 9(dx+1) + 3(dy+1) + (dz+1) (degree 1)
// or 25(dx+2) + 5(dy+2) + (dz+2) (degree 2) for the function whose cell
// lies at offset (dx, dy, dz) from the cell that gives the row its code.
template <int Degree>
struct CodeWindow {
  static constexpr int span = 2 * Degree + 1;  // 3 or 5
  static constexpr int slots = span * span * span;  // 27 or 125
  static constexpr int centre = slots / 2;  // 13 or 62

  static std::int32_t code(int x, int y, int z) { return span * span * x + span * y + z; }
};

// Slots that hold {-1, 0} until a product reaches them; each row's result
// is taken out in slot order and the touched slots are emptied again.
template <int Degree, class Real>
class ProductWindow {
 public:
  using Entry = SparseEntry<Real>;
  static constexpr int slots = CodeWindow<Degree>::slots;

  ProductWindow() {
    for (Entry& slot : slots_) slot = Entry{Entry::kEmpty, 0};
  }

  // Adds value to the function `column` at the slot base + code.
  void add(std::int32_t slot, std::int32_t column, Real value) {
    Entry& entry = slots_[slot];
    entry.column = column;
    entry.value += value;
  }

  // Moves the reached slots, in slot order, to `out` (room for every slot)
  // and empties the window; returns their count.
  std::int32_t take(Entry* out) {
    std::int32_t n = 0;
    for (Entry& slot : slots_) {
      if (slot.column == Entry::kEmpty) continue;
      out[n++] = slot;
      slot = Entry{Entry::kEmpty, 0};
    }
    return n;
  }

 private:
  Entry slots_[slots];
};

}  // namespace

template <int Degree, class Real>
void ColorOctree<Degree, Real>::setCoarseMatrix(const SparseMatrix<Real>& A, const RestrictionOperator<Real>& R,
                                                std::int32_t d, SparseMatrix<Real>& C) {
  using Entry = SparseEntry<Real>;
  using Codes = CodeWindow<Degree>;
  const std::int32_t fineCount = functionCount[static_cast<std::size_t>(d)];
  const std::int32_t coarseCount = functionCount[static_cast<std::size_t>(d - 1)];

  // Position codes: coarse functions from their own cells, fine functions
  // from their parents' cells.
  std::vector<std::int32_t> coarseCode(static_cast<std::size_t>(coarseCount));
  std::vector<std::int32_t> fineCode(static_cast<std::size_t>(fineCount));
  for (const Node* node = &root; node;) {
    const std::int32_t f = node->data.functionIndex;
    if (f != -1 && node->depth == d - 1)
      coarseCode[static_cast<std::size_t>(f)] = Codes::code(node->cellIndex(0), node->cellIndex(1), node->cellIndex(2));
    else if (f != -1 && node->depth == d)
      fineCode[static_cast<std::size_t>(f)] =
          Codes::code(node->cellIndex(0) >> 1, node->cellIndex(1) >> 1, node->cellIndex(2) >> 1);
    node = node->depth < d ? Node::nextInPreorder(&root, node) : Node::nextAfterSubtree(&root, node);
  }

  // R^T by counting and filling: row f lists {c, weight} for the coarse
  // rows c that hold f, in ascending c.
  std::vector<std::size_t> transposeStart(static_cast<std::size_t>(fineCount) + 1, 0);
  for (std::int32_t c = 0; c < R.matrix.lineCount; ++c)
    for (std::int32_t k = 0; k < R.matrix.lineSizes[c]; ++k) {
      const std::int32_t f = R.matrix.entries[c][k].column;
      if (f >= 0) ++transposeStart[static_cast<std::size_t>(f) + 1];
    }
  for (std::size_t f = 0; f < static_cast<std::size_t>(fineCount); ++f) transposeStart[f + 1] += transposeStart[f];
  std::vector<Entry> transpose(transposeStart.back());
  {
    std::vector<std::size_t> next(transposeStart.begin(), transposeStart.end() - 1);
    for (std::int32_t c = 0; c < R.matrix.lineCount; ++c)
      for (std::int32_t k = 0; k < R.matrix.lineSizes[c]; ++k) {
        const Entry& e = R.matrix.entries[c][k];
        if (e.column >= 0) transpose[next[static_cast<std::size_t>(e.column)]++] = Entry{c, e.value};
      }
  }

  ProductWindow<Degree, Real> window;
  Entry taken[ProductWindow<Degree, Real>::slots];

  // T = A R^T, one row per fine function, slots relative to the code of the
  // function's parent cell. A row is formed when the first coarse row that
  // reads it comes up, and released after the last one (the last entry of
  // its R^T row, which lists the coarse rows in ascending order): only the
  // rows of the coarse rows in progress are held at a time. Each row is the
  // same whenever it is formed.
  PackedRows<Entry> product(static_cast<std::size_t>(fineCount));
  std::vector<bool> formed(static_cast<std::size_t>(fineCount), false);
  const std::int32_t* codeOfCoarse = coarseCode.data();
  const auto formProductRow = [&](std::int32_t m) {
    const std::int32_t base = Codes::centre - fineCode[static_cast<std::size_t>(m)];
    const Entry* row = A.entries[m];
    for (std::int32_t k = 0; k < A.lineSizes[m]; ++k) {
      const std::int32_t col = row[k].column;
      const Real a = row[k].value;
      const Entry* t = transpose.data() + transposeStart[static_cast<std::size_t>(col)];
      const Entry* tEnd = transpose.data() + transposeStart[static_cast<std::size_t>(col) + 1];
      for (; t != tEnd; ++t) window.add(base + codeOfCoarse[t->column], t->column, a * t->value);
    }
    product.setRow(static_cast<std::size_t>(m), taken, window.take(taken));
    formed[static_cast<std::size_t>(m)] = true;
  };
  const auto lastReader = [&](std::size_t f) { return transpose[transposeStart[f + 1] - 1].column; };

  // C = R T, slots relative to the coarse function's own code.
  C.resize(coarseCount);
  for (std::int32_t k = 0; k < coarseCount; ++k) {
    const std::int32_t base = Codes::centre - codeOfCoarse[k];
    const Entry* row = R.matrix.entries[k];
    const std::int32_t size = R.matrix.lineSizes[k];
    for (std::int32_t j = 0; j < size; ++j)
      if (!formed[static_cast<std::size_t>(row[j].column)]) formProductRow(row[j].column);
    for (std::int32_t j = 0; j < size; ++j) {
      const std::size_t f = static_cast<std::size_t>(row[j].column);
      const Real r = row[j].value;
      const Entry* t = product.row(f);
      const Entry* tEnd = t + product.rowSize(f);
      for (; t != tEnd; ++t) window.add(base + codeOfCoarse[t->column], t->column, r * t->value);
    }
    for (std::int32_t j = 0; j < size; ++j) {
      const std::size_t f = static_cast<std::size_t>(row[j].column);
      if (lastReader(f) == k) product.releaseRow(f);
    }
    const std::int32_t n = window.take(taken);
    C.setRowSize(k, n);
    if (n > 0) std::memcpy(static_cast<void*>(C.entries[k]), taken, static_cast<std::size_t>(n) * sizeof(Entry));
  }
}

#define VELMORA_INSTANTIATE_COARSENING(Degree, Real)                                                            \
  template void ColorOctree<Degree, Real>::setCoarseMatrix(const SparseMatrix<Real>&, const RestrictionOperator<Real>&, \
                                                           std::int32_t, SparseMatrix<Real>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_COARSENING)
