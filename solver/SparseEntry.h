// One stored entry of a sparse matrix line: the index of the other
// coordinate (the column of a row, or the row of a column) and its value.
#ifndef VELMORA_SOLVER_SPARSEENTRY_H
#define VELMORA_SOLVER_SPARSEENTRY_H

#include <cstdint>

template <class Real>
struct SparseEntry {
  // -1 marks an empty slot: a reserved place in a line that holds no entry.
  static constexpr std::int32_t kEmpty = -1;

  std::int32_t column = 0;
  Real value = 0;

  friend bool operator==(const SparseEntry& a, const SparseEntry& b) {
    return a.column == b.column && a.value == b.value;
  }
  friend bool operator!=(const SparseEntry& a, const SparseEntry& b) { return !(a == b); }
};

#endif
