// An array that grows by whole chunks, so that growing never copies and
// never holds more than one chunk beyond its size, and that hands its
// contents over to an exactly sized std::vector chunk by chunk, releasing
// each chunk as it goes. For long outputs of unknown length.
#ifndef VELMORA_SOLVER_CHUNKEDARRAY_H
#define VELMORA_SOLVER_CHUNKEDARRAY_H

#include <cstddef>
#include <memory>
#include <vector>

template <class T, std::size_t ChunkSize = 65536>
class ChunkedArray {
 public:
  std::size_t size() const { return size_; }

  void push_back(const T& value) {
    if (size_ == chunks_.size() * ChunkSize) chunks_.emplace_back(new T[ChunkSize]);
    chunks_.back()[size_ % ChunkSize] = value;
    ++size_;
  }

  // Replaces target by the contents and leaves this array empty.
  void moveInto(std::vector<T>& target) {
    target.clear();
    target.shrink_to_fit();
    target.reserve(size_);
    for (std::unique_ptr<T[]>& chunk : chunks_) {
      const std::size_t count = size_ - target.size() < ChunkSize ? size_ - target.size() : ChunkSize;
      target.insert(target.end(), chunk.get(), chunk.get() + count);
      chunk.reset();
    }
    chunks_.clear();
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> chunks_;
  std::size_t size_ = 0;
};

#endif
