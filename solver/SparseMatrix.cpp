// Storage of SparseMatrix: the line arrays, line blocks, deep copies and
// compaction. The kernels are in SparseMatrixKernels.cpp.
#include "solver/SparseMatrix.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "geometry/AllocationFailure.h"

namespace {

// count zeroed elements from the general heap; count must be positive.
template <class T>
T* allocateZeroed(std::int32_t count, const char* what) {
  // calloc's zero bytes give an Entry column 0 and value 0, so a fresh slot counts as an entry of
  // column 0, not as an empty slot, until it is written.
  void* block = std::calloc(static_cast<std::size_t>(count), sizeof(T));
  if (block == nullptr) failAllocation(what, static_cast<std::size_t>(count), sizeof(T));
  return static_cast<T*>(block);
}

}  // namespace

// The in-class member defaults are in place before the body runs, so the assignment starts from a
// matrix without lines and has nothing to free.
template <class Real>
SparseMatrix<Real>::SparseMatrix(const SparseMatrix& other) {
  *this = other;
}

template <class Real>
SparseMatrix<Real>::SparseMatrix(SparseMatrix&& other) noexcept {
  *this = std::move(other);
}

template <class Real>
SparseMatrix<Real>& SparseMatrix<Real>::operator=(const SparseMatrix& other) {
  // Without this test resize would free the very lines that are about to be copied.
  if (this == &other) return *this;
  resize(other.lineCount, other.rowMajor);
  for (std::int32_t i = 0; i < lineCount; ++i) {
    setRowSize(i, other.lineSizes[i]);
    // Empty lines hold a null pointer, which memcpy must not be given even for zero bytes.
    if (lineSizes[i] > 0)
      std::memcpy(entries[i], other.entries[i], static_cast<std::size_t>(lineSizes[i]) * sizeof(Entry));
  }
  return *this;
}

template <class Real>
SparseMatrix<Real>& SparseMatrix<Real>::operator=(SparseMatrix&& other) noexcept {
  if (this == &other) return *this;
  // This matrix's own blocks must go before its pointers are overwritten, or they would leak.
  release();
  rowMajor = other.rowMajor;
  lineCount = other.lineCount;
  lineSizes = other.lineSizes;
  entries = other.entries;
  // The source becomes an empty row-major matrix, so its destructor does not free the blocks that
  // now belong here.
  other.rowMajor = true;
  other.lineCount = 0;
  other.lineSizes = nullptr;
  other.entries = nullptr;
  return *this;
}

template <class Real>
SparseMatrix<Real>::~SparseMatrix() {
  release();
  rowMajor = true;
}

template <class Real>
void SparseMatrix<Real>::release() {
  // A line's size tells whether it owns a block, so the sizes are freed only after the loop. The
  // count ends at 0, which makes a second call harmless.
  if (lineCount > 0) {
    for (std::int32_t i = 0; i < lineCount; ++i)
      if (lineSizes[i] > 0) std::free(entries[i]);
    std::free(lineSizes);
    std::free(entries);
  }
  lineSizes = nullptr;
  entries = nullptr;
  lineCount = 0;
}

template <class Real>
void SparseMatrix<Real>::resize(std::int32_t count, bool rowMajorLayout) {
  rowMajor = rowMajorLayout;
  release();
  if (count <= 0) return;
  lineSizes = allocateZeroed<std::int32_t>(count, "the line sizes of a sparse matrix");
  entries = allocateZeroed<Entry*>(count, "the line table of a sparse matrix");
  lineCount = count;
}

template <class Real>
void SparseMatrix<Real>::setRowSize(std::int32_t i, std::int32_t size) {
  if (i < 0 || i >= lineCount) return;
  // The old entries are not carried over, even when the size stays the same.
  if (lineSizes[i] > 0) std::free(entries[i]);
  entries[i] = nullptr;
  lineSizes[i] = 0;
  if (size <= 0) return;
  entries[i] = allocateZeroed<Entry>(size, "a sparse matrix line");
  lineSizes[i] = size;
}

// Counts first, then copies into a block of exactly the kept size. Columns 4, -1, 7 give kept = 2
// and become 4, 7; a line of only -1 ends with a null block and size 0.
template <class Real>
void SparseMatrix<Real>::compactLines() {
  for (std::int32_t i = 0; i < lineCount; ++i) {
    const std::int32_t size = lineSizes[i];
    const Entry* slots = entries[i];
    std::int32_t kept = 0;
    for (std::int32_t k = 0; k < size; ++k)
      if (slots[k].column != Entry::kEmpty) ++kept;
    // Full lines, and lines of size 0, keep their block untouched.
    if (kept == size) continue;
    Entry* compacted = kept > 0 ? allocateZeroed<Entry>(kept, "a sparse matrix line") : nullptr;
    std::int32_t next = 0;
    for (std::int32_t k = 0; k < size; ++k)
      if (slots[k].column != Entry::kEmpty) compacted[next++] = slots[k];
    std::free(entries[i]);
    entries[i] = compacted;
    lineSizes[i] = kept;
  }
}

// Empty slots count too until compactLines drops them: columns 4, -1, 7 count as 3 before and 2
// after. The sum is 64-bit because many 32-bit sizes may exceed that range.
template <class Real>
std::int64_t SparseMatrix<Real>::entryCount() const {
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < lineCount; ++i) total += lineSizes[i];
  return total;
}

template class SparseMatrix<float>;
template class SparseMatrix<double>;
