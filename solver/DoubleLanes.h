// Four doubles side by side for the cell kernels. Every operation acts on
// each lane on its own, with the plain IEEE double operation (no fused
// multiply-add), so a lane gives exactly the bits of the scalar code it
// stands for. Two forms, one interface: Wide is one 256-bit compiler
// vector, for kernels compiled for AVX2 (chosen at run time with
// hasWideLanes); Narrow is a pair of 128-bit vectors, which every x86-64
// machine runs. Kernels take the form as a template parameter L.
#ifndef VELMORA_SOLVER_DOUBLELANES_H
#define VELMORA_SOLVER_DOUBLELANES_H

#include <cstddef>

// The helpers below are always inlined, so the 32-byte vectors never cross
// a call boundary and the ABI note on them does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

#define VELMORA_LANES_INLINE inline __attribute__((always_inline))

namespace lanes {

constexpr int width = 4;

// Loads and stores need only double alignment.
typedef double Double4 __attribute__((vector_size(32), aligned(8), may_alias));
typedef double Double2 __attribute__((vector_size(16), aligned(8), may_alias));
typedef long long Index4 __attribute__((vector_size(32)));
typedef long long Index2 __attribute__((vector_size(16)));

// Lanes picked from a and b (b's lanes numbered after a's), as g++ and
// clang each spell it.
template <int i0, int i1, int i2, int i3>
VELMORA_LANES_INLINE Double4 pick(Double4 a, Double4 b) {
#if defined(__clang__)
  return __builtin_shufflevector(a, b, i0, i1, i2, i3);
#else
  return __builtin_shuffle(a, b, Index4{i0, i1, i2, i3});
#endif
}
template <int i0, int i1>
VELMORA_LANES_INLINE Double2 pick(Double2 a, Double2 b) {
#if defined(__clang__)
  return __builtin_shufflevector(a, b, i0, i1);
#else
  return __builtin_shuffle(a, b, Index2{i0, i1});
#endif
}

// One 256-bit vector; only for code compiled for AVX2.
struct Wide {
  using V = Double4;
  static VELMORA_LANES_INLINE V load(const double* p) { return *reinterpret_cast<const V*>(p); }
  static VELMORA_LANES_INLINE void store(double* p, V v) { *reinterpret_cast<V*>(p) = v; }
  // *p in every lane. It reads a whole vector from p (so p[1] to p[3] must
  // be readable too) and keeps its first lane, which g++ turns into the
  // one-instruction broadcast from memory; from a scalar it builds the
  // vector with two shuffles.
  static VELMORA_LANES_INLINE V broadcast(const double* p) {
    const V v = load(p);
    return pick<0, 0, 0, 0>(v, v);
  }
  // m[f] holds function f at four points; row l (at out + l stride) gets
  // the four functions at point l.
  static VELMORA_LANES_INLINE void storeTransposed(const V (&m)[width], double* out, std::size_t stride) {
    const V t0 = pick<0, 4, 2, 6>(m[0], m[1]);
    const V t1 = pick<1, 5, 3, 7>(m[0], m[1]);
    const V t2 = pick<0, 4, 2, 6>(m[2], m[3]);
    const V t3 = pick<1, 5, 3, 7>(m[2], m[3]);
    store(out, pick<0, 1, 4, 5>(t0, t2));
    store(out + stride, pick<0, 1, 4, 5>(t1, t3));
    store(out + 2 * stride, pick<2, 3, 6, 7>(t0, t2));
    store(out + 3 * stride, pick<2, 3, 6, 7>(t1, t3));
  }
};

// Lanes 0, 1 in lo and 2, 3 in hi.
struct Halves {
  Double2 lo, hi;
};
VELMORA_LANES_INLINE Halves operator+(Halves a, Halves b) { return {a.lo + b.lo, a.hi + b.hi}; }
VELMORA_LANES_INLINE Halves operator*(Halves a, Halves b) { return {a.lo * b.lo, a.hi * b.hi}; }
VELMORA_LANES_INLINE Halves operator-(Halves a) { return {-a.lo, -a.hi}; }
VELMORA_LANES_INLINE Halves& operator+=(Halves& a, Halves b) { return a = a + b; }

// Two 128-bit vectors; any x86-64 machine.
struct Narrow {
  using V = Halves;
  static VELMORA_LANES_INLINE Double2 load2(const double* p) { return *reinterpret_cast<const Double2*>(p); }
  static VELMORA_LANES_INLINE void store2(double* p, Double2 v) { *reinterpret_cast<Double2*>(p) = v; }
  static VELMORA_LANES_INLINE V load(const double* p) { return {load2(p), load2(p + 2)}; }
  static VELMORA_LANES_INLINE void store(double* p, V v) {
    store2(p, v.lo);
    store2(p + 2, v.hi);
  }
  static VELMORA_LANES_INLINE V broadcast(const double* p) {
    const Double2 x = {*p, *p};
    return {x, x};
  }
  static VELMORA_LANES_INLINE void storeTransposed(const V (&m)[width], double* out, std::size_t stride) {
    store2(out, pick<0, 2>(m[0].lo, m[1].lo));
    store2(out + 2, pick<0, 2>(m[2].lo, m[3].lo));
    store2(out + stride, pick<1, 3>(m[0].lo, m[1].lo));
    store2(out + stride + 2, pick<1, 3>(m[2].lo, m[3].lo));
    store2(out + 2 * stride, pick<0, 2>(m[0].hi, m[1].hi));
    store2(out + 2 * stride + 2, pick<0, 2>(m[2].hi, m[3].hi));
    store2(out + 3 * stride, pick<1, 3>(m[0].hi, m[1].hi));
    store2(out + 3 * stride + 2, pick<1, 3>(m[2].hi, m[3].hi));
  }
};

// R x C vectors: vector c of row r at base + r * rowStride + c * width.
template <class L, int R, int C>
VELMORA_LANES_INLINE void loadBlock(typename L::V (&v)[R][C], const double* base, int rowStride) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) v[r][c] = L::load(base + r * rowStride + c * width);
}
template <class L, int R, int C>
VELMORA_LANES_INLINE void storeBlock(const typename L::V (&v)[R][C], double* base, int rowStride) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) L::store(base + r * rowStride + c * width, v[r][c]);
}

// Cleared, the kernels take their portable form even where AVX2 is there
// (both forms give the same bits); read when a builder starts.
inline bool& wideLanesAllowed() {
  static bool allowed = true;
  return allowed;
}

// Whether the kernels take their AVX2 form: the machine has it and it is
// allowed.
inline bool hasWideLanes() {
  static const bool machine = __builtin_cpu_supports("avx2");
  return machine && wideLanesAllowed();
}

// The number of lanes' worth of doubles that holds n: n rounded up to a
// multiple of width.
constexpr int roundUp(int n) { return (n + width - 1) / width * width; }

}  // namespace lanes

#undef VELMORA_LANES_INLINE

#pragma GCC diagnostic pop

#endif
