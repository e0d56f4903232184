// A pool that hands out runs of consecutive, constructed elements from large
// blocks and releases them only all together. Octree nodes take their groups
// of eight children from it, so growing a tree costs one allocation per
// block and releasing it costs one per block, without walking the tree.
#ifndef VELMORA_GEOMETRY_ALLOCATOR_H
#define VELMORA_GEOMETRY_ALLOCATOR_H

#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "geometry/AllocationFailure.h"

template <class Element>
class Allocator {
 public:
  // Elements per block; 0 until setBlockSize is called.
  std::int32_t blockSize = 0;
  // Index into blocks of the block now being handed out; -1 when none has
  // been started since the last setBlockSize.
  std::int32_t currentBlock = 0;
  // Elements not yet handed out in the current block.
  std::int32_t freeInBlock = 0;
  // Every block, each an array of blockSize constructed elements.
  std::vector<Element*> blocks;

  Allocator() = default;
  ~Allocator() { freeAllBlocks(); }
  Allocator(const Allocator&) = delete;
  Allocator& operator=(const Allocator&) = delete;

  // Destroys every block with its elements; all counters become 0.
  void freeAllBlocks() {
    for (Element* block : blocks) delete[] block;
    blocks.clear();
    blockSize = 0;
    currentBlock = 0;
    freeInBlock = 0;
  }

  // Releases everything and starts over with blocks of the given size.
  void setBlockSize(std::int32_t size) {
    freeAllBlocks();
    blockSize = size;
    currentBlock = -1;
    freeInBlock = 0;
  }

  // count consecutive constructed elements, or null (after a message on
  // standard error) when count exceeds the block size; a count below 1 also
  // gives null. The elements left at the end of a block too short for the
  // request are abandoned. Ends the process when a block cannot be had.
  Element* allocateElements(std::int32_t count) {
    if (count > blockSize) {
      std::fprintf(stderr, "Allocator Error, elements bigger than block-size: %d>%d\n", count, blockSize);
      return nullptr;
    }
    if (count < 1) return nullptr;
    if (freeInBlock < count) {
      if (currentBlock + 1 >= static_cast<std::int32_t>(blocks.size())) {
        Element* block = new (std::nothrow) Element[static_cast<std::size_t>(blockSize)];
        if (!block) failAllocation(kAllocationFailedMessage);
        blocks.push_back(block);
      }
      ++currentBlock;
      freeInBlock = blockSize;
    }
    Element* result = blocks[static_cast<std::size_t>(currentBlock)] + (blockSize - freeInBlock);
    freeInBlock -= count;
    return result;
  }
};

#endif
