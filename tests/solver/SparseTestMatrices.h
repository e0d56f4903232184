// Small builders for the sparse matrix tests: a matrix from its lines and a
// vector of colour triples from a list.
#ifndef VELMORA_TESTS_SOLVER_SPARSETESTMATRICES_H
#define VELMORA_TESTS_SOLVER_SPARSETESTMATRICES_H

#include <cstdint>
#include <utility>
#include <vector>

#include "solver/SparseMatrix.h"

namespace sparsetest {

// Lines of (column, value) pairs.
using Lines = std::vector<std::vector<std::pair<std::int32_t, double>>>;

template <class Real>
SparseMatrix<Real> makeMatrix(const Lines& lines, bool rowMajor = true) {
  SparseMatrix<Real> m;
  m.resize(static_cast<std::int32_t>(lines.size()), rowMajor);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    m.setRowSize(static_cast<std::int32_t>(i), static_cast<std::int32_t>(lines[i].size()));
    for (std::size_t k = 0; k < lines[i].size(); ++k)
      m.entries[i][k] = SparseEntry<Real>{lines[i][k].first, static_cast<Real>(lines[i][k].second)};
  }
  return m;
}

template <class Real>
DenseVector<Point3<Real>> makeVector(const std::vector<Point3<double>>& values) {
  DenseVector<Point3<Real>> v(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) v[i] = values[i].as<Real>();
  return v;
}

// The same matrix with its lines swapped between rows and columns: the
// transpose of the stored layout, in ascending line order.
template <class Real>
Lines transposedLines(const SparseMatrix<Real>& m, std::int32_t otherCount) {
  Lines lines(static_cast<std::size_t>(otherCount));
  for (std::int32_t i = 0; i < m.lineCount; ++i)
    for (std::int32_t k = 0; k < m.lineSizes[i]; ++k)
      lines[static_cast<std::size_t>(m.entries[i][k].column)].push_back({i, static_cast<double>(m.entries[i][k].value)});
  return lines;
}

}  // namespace sparsetest

#endif
