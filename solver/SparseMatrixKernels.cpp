// The colour-triple kernels of SparseMatrix: products, the diagonal list and
// Gauss-Seidel relaxation. Each line's entries are read once per call (once
// per sweep), the three channels summed side by side in the matrix's real
// type, every sum starting from 0 and taking the entries in stored order.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "solver/SparseMatrix.h"

namespace {

// The three channel sums of v * x[c] over one line, from 0, in entry order.
template <class Real>
inline Point3<Real> lineProduct(const SparseEntry<Real>* line, std::int32_t size, const Point3<Real>* x) {
  Real sx = 0, sy = 0, sz = 0;
  for (std::int32_t k = 0; k < size; ++k) {
    const Real v = line[k].value;
    const Point3<Real>& xc = x[line[k].column];
    sx += v * xc.x;
    sy += v * xc.y;
    sz += v * xc.z;
  }
  return Point3<Real>(sx, sy, sz);
}

// y[c] += v * xi for every entry (c, v) of one line.
template <class Real>
inline void scatterLine(const SparseEntry<Real>* line, std::int32_t size, const Point3<Real>& xi, Point3<Real>* y) {
  for (std::int32_t k = 0; k < size; ++k) {
    const Real v = line[k].value;
    Point3<Real>& yc = y[line[k].column];
    yc.x += v * xi.x;
    yc.y += v * xi.y;
    yc.z += v * xi.z;
  }
}

template <class Real>
inline void addInto(Point3<Real>& y, const Point3<Real>& s) {
  y.x += s.x;
  y.y += s.y;
  y.z += s.z;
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
    Real sx = 0, sy = 0, sz = 0;
    for (std::int32_t k = 0; k < size; ++k) {
      // A negative column turns into a huge unsigned index, so one test
      // skips both -1 and columns at or beyond x's count.
      const std::uint64_t c = static_cast<std::uint64_t>(static_cast<std::int64_t>(line[k].column));
      if (c >= n) continue;
      const Real v = line[k].value;
      sx += v * xs[c].x;
      sy += v * xs[c].y;
      sz += v * xs[c].z;
    }
    y[static_cast<std::uint64_t>(i)] = Point3<Real>(sx, sy, sz);
  }
  return y;
}

template <class Real>
void SparseMatrix<Real>::multiplyInto(const Vector& x, Vector& y) const {
  const Point3<Real>* xs = x.data();
  Point3<Real>* ys = y.data();
  if (rowMajor) {
    for (std::int32_t i = 0; i < lineCount; ++i) ys[i] = lineProduct(entries[i], lineSizes[i], xs);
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
    for (std::int32_t i = 0; i < lineCount; ++i) addInto(ys[i], lineProduct(entries[i], lineSizes[i], xs));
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
      const Point3<Real> s = lineProduct(entries[i], lineSizes[i], xs);
      const Real q = relaxedReciprocal(diagonal[j].value, relax);
      Point3<Real>& xi = xs[i];
      xi.x += (bs[i].x - s.x) * q;
      xi.y += (bs[i].y - s.y) * q;
      xi.z += (bs[i].z - s.z) * q;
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
