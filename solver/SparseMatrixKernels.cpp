// The colour-triple kernels of SparseMatrix: products, the diagonal list and
// Gauss-Seidel relaxation. Each line's entries are read once per call (once
// per sweep), the three channels summed side by side in the matrix's real
// type, every sum starting from 0 and taking the entries in stored order.
//
// The three channels of a triple are held packed where the machine has
// SSE2 (every x86-64 machine): one packed multiplication and addition per
// entry instead of three of each. The lanes round exactly as the scalar
// operations do (no fused multiply-add, no reordering), so the results are
// bit for bit those of three separate sums. With a short loop body the
// processor also overlaps a row's independent loads and products with the
// previous row's chain of additions.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "solver/SparseMatrix.h"

namespace {

// A colour triple in registers: zero, load and store, the product of a
// scalar and a triple, and channel-wise sums and differences.
template <class Real>
struct Packed {
  Real x = 0, y = 0, z = 0;

  static Packed load(const Point3<Real>& p) { return Packed{p.x, p.y, p.z}; }
  void store(Point3<Real>& p) const { p = Point3<Real>(x, y, z); }
  friend Packed operator*(Real v, const Packed& a) { return Packed{v * a.x, v * a.y, v * a.z}; }
  friend Packed operator*(const Packed& a, Real v) { return Packed{a.x * v, a.y * v, a.z * v}; }
  friend Packed operator+(const Packed& a, const Packed& b) { return Packed{a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Packed operator-(const Packed& a, const Packed& b) { return Packed{a.x - b.x, a.y - b.y, a.z - b.z}; }
};

#if defined(__SSE2__)
// A triple is read and written as (x, y) and z, the same two pieces both
// ways, so that a load of a triple just stored is forwarded from the store;
// nothing is read or written past the triple, which may end its array.
template <>
struct Packed<float> {
  __m128 v = _mm_setzero_ps();  // (x, y, z, 0)

  static Packed load(const Point3<float>& p) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&p.x)));
    return Packed{_mm_movelh_ps(xy, _mm_load_ss(&p.z))};
  }
  void store(Point3<float>& p) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&p.x), _mm_castps_si128(v));
    _mm_store_ss(&p.z, _mm_movehl_ps(v, v));
  }
  friend Packed operator*(float s, const Packed& a) { return Packed{_mm_mul_ps(_mm_set1_ps(s), a.v)}; }
  friend Packed operator*(const Packed& a, float s) { return Packed{_mm_mul_ps(a.v, _mm_set1_ps(s))}; }
  friend Packed operator+(const Packed& a, const Packed& b) { return Packed{_mm_add_ps(a.v, b.v)}; }
  friend Packed operator-(const Packed& a, const Packed& b) { return Packed{_mm_sub_ps(a.v, b.v)}; }
};

template <>
struct Packed<double> {
  __m128d xy = _mm_setzero_pd();
  double z = 0;

  static Packed load(const Point3<double>& p) { return Packed{_mm_loadu_pd(&p.x), p.z}; }
  void store(Point3<double>& p) const {
    _mm_storeu_pd(&p.x, xy);
    p.z = z;
  }
  friend Packed operator*(double s, const Packed& a) { return Packed{_mm_mul_pd(_mm_set1_pd(s), a.xy), s * a.z}; }
  friend Packed operator*(const Packed& a, double s) { return Packed{_mm_mul_pd(a.xy, _mm_set1_pd(s)), a.z * s}; }
  friend Packed operator+(const Packed& a, const Packed& b) { return Packed{_mm_add_pd(a.xy, b.xy), a.z + b.z}; }
  friend Packed operator-(const Packed& a, const Packed& b) { return Packed{_mm_sub_pd(a.xy, b.xy), a.z - b.z}; }
};
#endif

// The three channel sums of v * x[c] over one line, from 0, in entry order.
template <class Real>
inline Packed<Real> lineProduct(const SparseEntry<Real>* line, std::int32_t size, const Point3<Real>* x) {
  Packed<Real> sum;
  for (std::int32_t k = 0; k < size; ++k) sum = sum + line[k].value * Packed<Real>::load(x[line[k].column]);
  return sum;
}

// y[c] += v * xi for every entry (c, v) of one line.
template <class Real>
inline void scatterLine(const SparseEntry<Real>* line, std::int32_t size, const Point3<Real>& xi, Point3<Real>* y) {
  const Packed<Real> p = Packed<Real>::load(xi);
  for (std::int32_t k = 0; k < size; ++k) {
    Point3<Real>& yc = y[line[k].column];
    (Packed<Real>::load(yc) + line[k].value * p).store(yc);
  }
}

// 1 / a when relax is exactly 1; otherwise 1 / (a * relax), the product
// formed in double and rounded to the real type before the reciprocal.
template <class Real>
inline Real relaxedReciprocal(Real a, double relax) {
  if (relax == 1.0) return Real(1) / a;
  return Real(1) / static_cast<Real>(static_cast<double>(a) * relax);
}

}  // namespace

template <class Real>
typename SparseMatrix<Real>::Vector SparseMatrix<Real>::multiply(const Vector& x) const {
  if (!rowMajor) {
    std::fprintf(stderr, "Unknown output matrix size for column-major matrix\n");
    std::exit(1);
  }
  Vector y(static_cast<std::uint64_t>(lineCount));
  const std::uint64_t n = x.size();
  const Point3<Real>* xs = x.data();
  for (std::int32_t i = 0; i < lineCount; ++i) {
    const Entry* line = entries[i];
    const std::int32_t size = lineSizes[i];
    Packed<Real> sum;
    for (std::int32_t k = 0; k < size; ++k) {
      // A negative column turns into a huge unsigned index, so one test
      // skips both -1 and columns at or beyond x's count.
      const std::uint64_t c = static_cast<std::uint64_t>(static_cast<std::int64_t>(line[k].column));
      if (c >= n) continue;
      sum = sum + line[k].value * Packed<Real>::load(xs[c]);
    }
    sum.store(y[static_cast<std::uint64_t>(i)]);
  }
  return y;
}

template <class Real>
void SparseMatrix<Real>::multiplyInto(const Vector& x, Vector& y) const {
  const Point3<Real>* xs = x.data();
  Point3<Real>* ys = y.data();
  if (rowMajor) {
    for (std::int32_t i = 0; i < lineCount; ++i) lineProduct(entries[i], lineSizes[i], xs).store(ys[i]);
  } else {
    for (std::int32_t i = 0; i < lineCount; ++i) scatterLine(entries[i], lineSizes[i], xs[i], ys);
  }
}

template <class Real>
void SparseMatrix<Real>::addTransposedProduct(const Vector& x, Vector& y) const {
  const Point3<Real>* xs = x.data();
  Point3<Real>* ys = y.data();
  if (rowMajor) {
    for (std::int32_t i = 0; i < lineCount; ++i) scatterLine(entries[i], lineSizes[i], xs[i], ys);
  } else {
    for (std::int32_t i = 0; i < lineCount; ++i)
      (Packed<Real>::load(ys[i]) + lineProduct(entries[i], lineSizes[i], xs)).store(ys[i]);
  }
}

template <class Real>
void SparseMatrix<Real>::getDiagonal(DiagonalList& list) const {
  list.resize(static_cast<std::uint64_t>(lineCount));
  for (std::int32_t i = 0; i < lineCount; ++i) {
    Entry& d = list[static_cast<std::uint64_t>(i)];
    const Entry* line = entries[i];
    const std::int32_t size = lineSizes[i];
    double magnitude = 0;
    for (std::int32_t k = 0; k < size; ++k) {
      if (line[k].column != i) continue;
      d.column = i;
      d.value = line[k].value;
      magnitude += std::fabs(static_cast<double>(line[k].value));
    }
    if (magnitude == 0) d.column = Entry::kEmpty;
  }
}

template <class Real>
std::uint64_t SparseMatrix<Real>::solveGaussSeidel(const DiagonalList& list, const Vector& b, std::uint64_t sweeps,
                                                   Vector& x, double relax) const {
  if (!rowMajor) return 0;
  const std::uint64_t rows = list.size() < x.size() ? list.size() : x.size();
  const Entry* diagonal = list.data();
  const Point3<Real>* bs = b.data();
  Point3<Real>* xs = x.data();
  for (std::uint64_t sweep = 0; sweep < sweeps; ++sweep) {
    for (std::uint64_t j = 0; j < rows; ++j) {
      const std::int32_t i = diagonal[j].column;
      if (i < 0) continue;
      const Packed<Real> s = lineProduct(entries[i], lineSizes[i], xs);
      const Real q = relaxedReciprocal(diagonal[j].value, relax);
      (Packed<Real>::load(xs[i]) + (Packed<Real>::load(bs[i]) - s) * q).store(xs[i]);
    }
  }
  return sweeps;
}

#define VELMORA_INSTANTIATE_SPARSE_KERNELS(Real)                                                                  \
  template SparseMatrix<Real>::Vector SparseMatrix<Real>::multiply(const Vector&) const;                         \
  template void SparseMatrix<Real>::multiplyInto(const Vector&, Vector&) const;                                 \
  template void SparseMatrix<Real>::addTransposedProduct(const Vector&, Vector&) const;                         \
  template void SparseMatrix<Real>::getDiagonal(DiagonalList&) const;                                           \
  template std::uint64_t SparseMatrix<Real>::solveGaussSeidel(const DiagonalList&, const Vector&, std::uint64_t, \
                                                              Vector&, double) const;

VELMORA_INSTANTIATE_SPARSE_KERNELS(float)
VELMORA_INSTANTIATE_SPARSE_KERNELS(double)
