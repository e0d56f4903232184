// Rows of small records of varying length, each written once, packed into
// large shared chunks: no heap block per row and no copying as the store
// grows. Rows that are no longer needed can be released; a chunk goes back
// to the heap once every row in it is released. For the temporary products
// of the coarse-matrix set-up.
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

// Chunks are small (4096 items) so that the rows still held, which may lie
// anywhere in the store, keep few chunks alive.
template <class T, std::size_t ChunkSize = 4096>
class PackedRows {
  static_assert(std::is_trivially_copyable<T>::value, "rows are copied as bytes");

 public:
  // rowCount empty rows.
  explicit PackedRows(std::size_t rowCount) : rows_(rowCount) {}

  // Stores n items (0 <= n <= ChunkSize) as row i, replacing what the row
  // referred to (the storage of an earlier version is not reused).
  void setRow(std::size_t i, const T* items, std::int32_t n) {
    releaseRow(i);
    Row& row = rows_[i];
    row.size = n;
    if (n <= 0) return;
    const std::size_t count = static_cast<std::size_t>(n);
    if (chunks_.empty() || used_ + count > ChunkSize) {
      T* chunk = new (std::nothrow) T[ChunkSize];
      if (chunk == nullptr) failAllocation("a chunk of packed rows", ChunkSize, sizeof(T));
      if (!chunks_.empty()) releaseChunkIfUnused(chunks_.size() - 1, true);
      chunks_.push_back(Chunk{std::unique_ptr<T[]>(chunk), 0});
      used_ = 0;
    }
    Chunk& chunk = chunks_.back();
    T* target = chunk.items.get() + used_;
    std::memcpy(static_cast<void*>(target), items, count * sizeof(T));
    used_ += count;
    ++chunk.liveRows;
    row.items = target;
    row.chunk = static_cast<std::uint32_t>(chunks_.size() - 1);
  }

  // Row i becomes empty; its chunk is freed when no row in it is left and
  // no further row will be written into it.
  void releaseRow(std::size_t i) {
    Row& row = rows_[i];
    if (row.items != nullptr) {
      --chunks_[row.chunk].liveRows;
      releaseChunkIfUnused(row.chunk, row.chunk + 1 < chunks_.size());
    }
    row = Row{};
  }

  std::size_t rowCount() const { return rows_.size(); }
  const T* row(std::size_t i) const { return rows_[i].items; }
  std::int32_t rowSize(std::size_t i) const { return rows_[i].size; }
  // Chunks held now (each ChunkSize items).
  std::size_t chunksHeld() const {
    std::size_t held = 0;
    for (const Chunk& chunk : chunks_) held += chunk.items != nullptr;
    return held;
  }

 private:
  struct Row {
    const T* items = nullptr;
    std::int32_t size = 0;
    std::uint32_t chunk = 0;
  };
  struct Chunk {
    std::unique_ptr<T[]> items;
    std::size_t liveRows;
  };

  // Frees chunk c when it holds no row and is full (closed to new rows).
  void releaseChunkIfUnused(std::size_t c, bool closed) {
    if (closed && chunks_[c].liveRows == 0) chunks_[c].items.reset();
  }

  std::vector<Row> rows_;
  std::vector<Chunk> chunks_;
  std::size_t used_ = 0;
};

#endif
