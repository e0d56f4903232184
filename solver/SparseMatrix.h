// A sparse matrix stored line by line (rows, or columns when rowMajor is
// false), each line its own heap block of entries, and the kernels of the
// colour solve on it. Every vector a kernel reads or writes holds colour
// triples; the three channels share one pass over each line.
//
// Layout invariants: a line of size n > 0 owns a block of exactly n entries;
// a line of size 0 owns nothing. Sizes and blocks change only through
// resize, setRowSize and compactLines; the entries of a line may be written
// freely (entries[i][k] for k below lineSizes[i]).
#ifndef VELMORA_SOLVER_SPARSEMATRIX_H
#define VELMORA_SOLVER_SPARSEMATRIX_H

#include <cstdint>

#include "geometry/Point3.h"
#include "solver/DenseVector.h"
#include "solver/SparseEntry.h"

template <class Real>
class SparseMatrix {
 public:
  using Entry = SparseEntry<Real>;
  using Vector = DenseVector<Point3<Real>>;
  using DiagonalList = DenseVector<Entry>;

  // true when the stored lines are rows, false when they are columns.
  bool rowMajor = true;
  // The number of stored lines.
  std::int32_t lineCount = 0;
  // lineCount entry counts, one per line; null when there are no lines.
  std::int32_t* lineSizes = nullptr;
  // lineCount line blocks; entries[i] is meaningful only when lineSizes[i] > 0.
  Entry** entries = nullptr;

  SparseMatrix() = default;
  SparseMatrix(const SparseMatrix& other);
  SparseMatrix(SparseMatrix&& other) noexcept;
  SparseMatrix& operator=(const SparseMatrix& other);
  SparseMatrix& operator=(SparseMatrix&& other) noexcept;
  ~SparseMatrix();

  // Releases every line, then holds count empty lines of the given layout.
  // A negative count gives no lines.
  void resize(std::int32_t count, bool rowMajorLayout = true);

  // Replaces line i by size zeroed entries (nothing for a size of 0 or
  // less, which leaves the line empty). An index outside the lines does
  // nothing.
  void setRowSize(std::int32_t i, std::int32_t size);

  // Drops the empty slots (column -1) of every line, keeping the other
  // entries in their order; a line left with no entry owns nothing.
  void compactLines();

  // The number of stored entries over all lines.
  std::int64_t entryCount() const;

  // M x as a new vector with one element per row. Entries whose column is
  // not an index of x (including -1) are skipped. Row-major only: on a
  // column-major matrix the process ends with a message and status 1.
  Vector multiply(const Vector& x) const;

  // y = M x. Row-major: every row of y is overwritten (y holds one element
  // per row). Column-major: the products are added into y, which the caller
  // passes zeroed. Every stored column must index x and y.
  void multiplyInto(const Vector& x, Vector& y) const;

  // y += M^T x. Every stored column must index x and y.
  void addTransposedProduct(const Vector& x, Vector& y) const;

  // Fills list with one entry per line, in line order: {i, a_ii}, or column
  // -1 when line i has no entry in its own column or only zero ones. When a
  // line holds its diagonal more than once, the last one gives the value.
  void getDiagonal(DiagonalList& list) const;

  // Gauss-Seidel relaxation of M x = b in place, rows in the order of the
  // diagonal list (rows with column -1 are skipped and keep their value):
  // x_i += (b_i - (M x)_i) / (relax * a_ii), with the current values of x.
  // Returns sweeps, or 0 (and relaxes nothing) on a column-major matrix.
  std::uint64_t solveGaussSeidel(const DiagonalList& list, const Vector& b, std::uint64_t sweeps, Vector& x,
                                 double relax) const;

 private:
  void release();
};

extern template class SparseMatrix<float>;
extern template class SparseMatrix<double>;

#endif
