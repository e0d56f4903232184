// Four doubles side by side for the cell kernels, as a compiler vector:
// every operation acts on each lane on its own, with the plain IEEE
// double operation (no fused multiply-add), so a lane gives exactly the
// bits of the scalar code it stands for. Default code packs the four
// lanes into two 128-bit registers; kernels compiled for AVX2 (chosen at
// run time with hasWideLanes) use one 256-bit register.
#ifndef VELMORA_SOLVER_DOUBLELANES_H
#define VELMORA_SOLVER_DOUBLELANES_H


// The helpers below are always inlined, so the 32-byte vectors never cross
// a call boundary and the ABI note on them does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace lanes {

constexpr int width = 4;

// Loads and stores need only double alignment.
typedef double Double4 __attribute__((vector_size(32), aligned(8), may_alias));

inline __attribute__((always_inline)) Double4 load(const double* p) { return *reinterpret_cast<const Double4*>(p); }
inline __attribute__((always_inline)) void store(double* p, Double4 v) { *reinterpret_cast<Double4*>(p) = v; }
inline __attribute__((always_inline)) Double4 broadcast(double x) { return Double4{x, x, x, x}; }

// *p in every lane. The wide form reads a whole vector from p (so p[1]
// to p[3] must be readable too) and keeps its first lane, which g++ turns
// into the one-instruction broadcast from memory; from a scalar it builds
// the vector with two shuffles.
template <bool wide>
inline __attribute__((always_inline)) Double4 broadcastFrom(const double* p) {
  if constexpr (wide) {
    typedef long long Lane4 __attribute__((vector_size(32)));
    return __builtin_shuffle(load(p), Lane4{0, 0, 0, 0});
  } else {
    return broadcast(*p);
  }
}

// R x C vectors: vector c of row r at base + r * rowStride + c * width.
template <int R, int C>
inline __attribute__((always_inline)) void loadBlock(Double4 (&v)[R][C], const double* base, int rowStride) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) v[r][c] = load(base + r * rowStride + c * width);
}
template <int R, int C>
inline __attribute__((always_inline)) void storeBlock(const Double4 (&v)[R][C], double* base, int rowStride) {
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) store(base + r * rowStride + c * width, v[r][c]);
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

#pragma GCC diagnostic pop

#endif
