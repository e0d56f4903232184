// Peak heap measurement for the benchmarks: a program that includes this
// header once (in its one source file) counts every operator new and delete.
// heapInUse() is the bytes allocated now; startPeak() and peakSince() give the
// peak reached above a starting point.
#ifndef VELMORA_BENCH_COUNTEDHEAP_H
#define VELMORA_BENCH_COUNTEDHEAP_H

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace countedheap {

inline std::atomic<std::size_t> bytesInUse{0};
inline std::atomic<std::size_t> bytesPeak{0};

// Every allocation carries its size in a header in front of the block.
constexpr std::size_t kHeader = alignof(std::max_align_t);

inline void* allocate(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = bytesInUse += size;
  std::size_t peak = bytesPeak.load();
  while (now > peak && !bytesPeak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

inline void release(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  bytesInUse -= *static_cast<std::size_t*>(block);
  std::free(block);
}

inline std::size_t heapInUse() { return bytesInUse.load(); }
// Restarts the peak at the bytes in use now, and returns them.
inline std::size_t startPeak() {
  bytesPeak = bytesInUse.load();
  return bytesPeak.load();
}
// The highest bytes in use since startPeak, above `start`.
inline std::size_t peakSince(std::size_t start) { return bytesPeak.load() - start; }

}  // namespace countedheap

void* operator new(std::size_t size) { return countedheap::allocate(size); }
void* operator new[](std::size_t size) { return countedheap::allocate(size); }
void operator delete(void* pointer) noexcept { countedheap::release(pointer); }
void operator delete[](void* pointer) noexcept { countedheap::release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { countedheap::release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { countedheap::release(pointer); }

#endif
