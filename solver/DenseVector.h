// A dense array of solver values: colour triples (unknowns, right-hand sides,
// residuals), the diagonal list of a matrix, or scalar weights.
//
// Resizing keeps the storage when the count does not change and always
// clears every element to zero bytes, so per-depth vectors can be reused
// across cycles without reallocating.
#ifndef VELMORA_SOLVER_DENSEVECTOR_H
#define VELMORA_SOLVER_DENSEVECTOR_H

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "geometry/AllocationFailure.h"

template <class T>
class DenseVector {
  static_assert(std::is_trivially_copyable<T>::value, "elements are cleared and copied as bytes");

 public:
  DenseVector() = default;
  explicit DenseVector(std::uint64_t count) { resize(count); }
  DenseVector(const DenseVector& other) { *this = other; }
  DenseVector(DenseVector&& other) noexcept : elements_(other.elements_), count_(other.count_) {
    other.elements_ = nullptr;
    other.count_ = 0;
  }
  ~DenseVector() { release(); }

  DenseVector& operator=(const DenseVector& other) {
    if (this != &other) {
      reallocate(other.count_);
      if (count_ != 0) std::memcpy(static_cast<void*>(elements_), other.elements_, bytes(count_));
    }
    return *this;
  }
  DenseVector& operator=(DenseVector&& other) noexcept {
    if (this != &other) {
      release();
      elements_ = other.elements_;
      count_ = other.count_;
      other.elements_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }

  // Holds count elements, all zero bytes; the storage is replaced only when
  // the count changes.
  void resize(std::uint64_t count) {
    reallocate(count);
    if (count_ != 0) std::memset(static_cast<void*>(elements_), 0, bytes(count_));
  }

  std::uint64_t size() const { return count_; }
  T* data() { return elements_; }
  const T* data() const { return elements_; }
  T& operator[](std::uint64_t i) { return elements_[i]; }
  const T& operator[](std::uint64_t i) const { return elements_[i]; }
  T* begin() { return elements_; }
  T* end() { return elements_ + count_; }
  const T* begin() const { return elements_; }
  const T* end() const { return elements_ + count_; }

  // A new vector of this vector's count: this[i] - other[i] per element
  // (channel by channel for colour triples). other must hold at least as
  // many elements as this vector.
  DenseVector subtract(const DenseVector& other) const {
    DenseVector difference;
    difference.reallocate(count_);
    const T* a = elements_;
    const T* b = other.elements_;
    T* d = difference.elements_;
    for (std::uint64_t i = 0; i < count_; ++i) d[i] = a[i] - b[i];
    return difference;
  }

 private:
  static std::size_t bytes(std::uint64_t count) { return static_cast<std::size_t>(count) * sizeof(T); }

  void release() {
    delete[] elements_;
    elements_ = nullptr;
    count_ = 0;
  }

  // Makes room for count elements, keeping the block when the count is the
  // same; the contents are left to the caller.
  void reallocate(std::uint64_t count) {
    if (count == count_) return;
    release();
    if (count == 0) return;
    elements_ = new (std::nothrow) T[static_cast<std::size_t>(count)];
    if (elements_ == nullptr) failAllocation("a dense vector", static_cast<std::size_t>(count), sizeof(T));
    count_ = count;
  }

  T* elements_ = nullptr;
  std::uint64_t count_ = 0;
};

#endif
