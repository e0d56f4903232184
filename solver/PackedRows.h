// Rows of small records of varying length, each written once, packed into
// large shared chunks: no heap block per row and no copying as the store
// grows. For the temporary products of the coarse-matrix set-up.
#ifndef VELMORA_SOLVER_PACKEDROWS_H
#define VELMORA_SOLVER_PACKEDROWS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "geometry/AllocationFailure.h"

template <class T, std::size_t ChunkSize = 65536>
class PackedRows {
  static_assert(std::is_trivially_copyable<T>::value, "rows are copied as bytes");

 public:
  // rowCount empty rows.
  explicit PackedRows(std::size_t rowCount) : rows_(rowCount) {}

  // Stores n items (0 <= n <= ChunkSize) as row i, replacing what the row
  // referred to (the storage of an earlier version is not reused).
  void setRow(std::size_t i, const T* items, std::int32_t n) {
    Row& row = rows_[i];
    row.size = n;
    row.items = nullptr;
    if (n <= 0) return;
    const std::size_t count = static_cast<std::size_t>(n);
    if (chunks_.empty() || used_ + count > ChunkSize) {
      T* chunk = new (std::nothrow) T[ChunkSize];
      if (chunk == nullptr) failAllocation("a chunk of packed rows", ChunkSize, sizeof(T));
      chunks_.emplace_back(chunk);
      used_ = 0;
    }
    T* target = chunks_.back().get() + used_;
    std::memcpy(static_cast<void*>(target), items, count * sizeof(T));
    used_ += count;
    row.items = target;
  }

  std::size_t rowCount() const { return rows_.size(); }
  const T* row(std::size_t i) const { return rows_[i].items; }
  std::int32_t rowSize(std::size_t i) const { return rows_[i].size; }

 private:
  struct Row {
    const T* items = nullptr;
    std::int32_t size = 0;
  };
  std::vector<Row> rows_;
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t used_ = 0;
};

#endif
