// A function made of polynomial pieces of one degree, sorted by start with no
// two sharing a start. The value at x is the sum of the pieces whose start
// lies strictly below x, so a piece switches its polynomial on to the right
// of its start and never off; a function of compact support ends with
// pieces that cancel the earlier ones. B-splines are built from the box
// function by repeated averaging over a window.
//
// The piece array comes from malloc and realloc and belongs to its object;
// every operation makes a new array.
#ifndef VELMORA_GEOMETRY_PIECEWISEPOLYNOMIAL_H
#define VELMORA_GEOMETRY_PIECEWISEPOLYNOMIAL_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "geometry/AllocationFailure.h"
#include "geometry/Polynomial.h"
#include "geometry/PolynomialPiece.h"

// The degree of a derivative: one lower, but never below 0 (the derivative
// of a degree-0 function is degree 0 with zero coefficients).
constexpr int derivativeDegree(int degree) { return degree > 0 ? degree - 1 : 0; }

template <int Degree>
class PiecewisePolynomial {
 public:
  using Piece = PolynomialPiece<Degree>;

  PiecewisePolynomial() = default;
  ~PiecewisePolynomial() { release(); }

  PiecewisePolynomial(const PiecewisePolynomial& other) { copyFrom(other); }
  PiecewisePolynomial& operator=(const PiecewisePolynomial& other) {
    if (this != &other) {
      release();
      copyFrom(other);
    }
    return *this;
  }
  PiecewisePolynomial(PiecewisePolynomial&& other) noexcept : count_(other.count_), pieces_(other.pieces_) {
    other.count_ = 0;
    other.pieces_ = nullptr;
  }
  PiecewisePolynomial& operator=(PiecewisePolynomial&& other) noexcept {
    if (this != &other) {
      release();
      count_ = other.count_;
      pieces_ = other.pieces_;
      other.count_ = 0;
      other.pieces_ = nullptr;
    }
    return *this;
  }

  std::uint64_t count() const { return count_; }
  const Piece* pieces() const { return pieces_; }
  const Piece& operator[](std::uint64_t i) const { return pieces_[i]; }

  // The sum of the pieces with start < x, in order, each by Horner's rule.
  double operator()(double x) const {
    double sum = 0.0;
    for (std::uint64_t i = 0; i < count_ && pieces_[i].start < x; ++i) sum += pieces_[i].polynomial(x);
    return sum;
  }

  // Replaces the pieces by the n given ones: they are sorted in place by
  // start (qsort; equal starts in no defined order), and each piece whose
  // start equals that of the last piece kept (compared exactly; a start that
  // is not a number equals nothing) is added into it.
  void setPieces(Piece* given, std::uint64_t n) {
    release();
    if (n == 0) return;
    pieces_ = allocatePieces(n);
    std::qsort(given, n, sizeof(Piece), Piece::compareStart);
    std::uint64_t kept = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
      if (kept == 0 || !(given[i].start == pieces_[kept - 1].start)) {
        pieces_[kept++] = given[i];
      } else {
        pieces_[kept - 1].polynomial += given[i].polynomial;
      }
    }
    count_ = kept;
    if (kept < n) {
      if (Piece* shrunk = static_cast<Piece*>(std::realloc(pieces_, kept * sizeof(Piece)))) pieces_ = shrunk;
    }
  }

  // Assigns a function of one degree lower: the same starts and
  // coefficients, the top coefficient 0.
  void assignRaised(const PiecewisePolynomial<derivativeDegree(Degree)>& lower) {
    static_assert(Degree > 0, "raising needs a lower degree");
    release();
    if (lower.count() == 0) return;
    pieces_ = allocatePieces(lower.count());
    count_ = lower.count();
    for (std::uint64_t i = 0; i < count_; ++i) {
      for (int k = 0; k < Degree; ++k) pieces_[i].polynomial[k] = lower[i].polynomial[k];
      pieces_[i].start = lower[i].start;
    }
  }

  PiecewisePolynomial operator*(double s) const {
    PiecewisePolynomial result(*this);
    for (std::uint64_t i = 0; i < count_; ++i)
      for (int k = 0; k <= Degree; ++k) result.pieces_[i].polynomial[k] *= s;
    return result;
  }

  PiecewisePolynomial operator/(double s) const {
    PiecewisePolynomial result(*this);
    for (std::uint64_t i = 0; i < count_; ++i)
      for (int k = 0; k <= Degree; ++k) result.pieces_[i].polynomial[k] /= s;
    return result;
  }

  // f(x / s) for s > 0: coefficient k times (1/s)^k (1/s formed once, its
  // powers by repeated multiplication), every start times s.
  PiecewisePolynomial dilated(double s) const {
    PiecewisePolynomial result(*this);
    const double inverse = 1.0 / s;
    for (std::uint64_t i = 0; i < count_; ++i) {
      double power = inverse;
      for (int k = 1; k <= Degree; ++k) {
        result.pieces_[i].polynomial[k] *= power;
        power *= inverse;
      }
      result.pieces_[i].start *= s;
    }
    return result;
  }

  // f(x - t): every polynomial translated by t, every start plus t.
  PiecewisePolynomial translated(double t) const {
    PiecewisePolynomial result(*this);
    for (std::uint64_t i = 0; i < count_; ++i) {
      result.pieces_[i].polynomial = pieces_[i].polynomial.translated(t);
      result.pieces_[i].start += t;
    }
    return result;
  }

  // The derivative, starts kept: coefficient k - 1 of a piece is k c_k.
  PiecewisePolynomial<derivativeDegree(Degree)> differentiated() const {
    PiecewisePolynomial<derivativeDegree(Degree)> result;
    if (count_ == 0) return result;
    result.pieces_ = PiecewisePolynomial<derivativeDegree(Degree)>::allocatePieces(count_);
    result.count_ = count_;
    for (std::uint64_t i = 0; i < count_; ++i) {
      for (int k = 1; k <= Degree; ++k)
        result.pieces_[i].polynomial[k - 1] = static_cast<double>(k) * pieces_[i].polynomial[k];
      result.pieces_[i].start = pieces_[i].start;
    }
    return result;
  }

  // g(x) = (1 / 2r) times the integral of f from x - r to x + r, one degree
  // higher. Per piece (polynomial P, start s), A is the antiderivative of P
  // that vanishes at s; it enters as A(x + r) from s - r and leaves as
  // -A(x - r) from s + r.
  PiecewisePolynomial<Degree + 1> boxAverage(double r) const {
    using Raised = PolynomialPiece<Degree + 1>;
    Raised* averaged = count_ ? PiecewisePolynomial<Degree + 1>::allocatePieces(2 * count_) : nullptr;
    for (std::uint64_t i = 0; i < count_; ++i) {
      const double s = pieces_[i].start;
      Polynomial<Degree + 1> antiderivative = pieces_[i].polynomial.antiderivative();
      antiderivative[0] = -antiderivative(s);
      averaged[2 * i].polynomial = antiderivative.translated(-r);
      averaged[2 * i].start = s - r;
      averaged[2 * i + 1].polynomial = -antiderivative.translated(r);
      averaged[2 * i + 1].start = s + r;
    }
    PiecewisePolynomial<Degree + 1> result;
    result.setPieces(averaged, 2 * count_);
    std::free(averaged);
    return result / (2 * r);
  }

  // The integral from a to b (the negative when a > b): over the pieces
  // with start < b, each from the larger of a and its start up to b.
  double definiteIntegral(double a, double b) const {
    double sign = 1.0;
    if (a > b) {
      const double swap = a;
      a = b;
      b = swap;
      sign = -1.0;
    }
    double sum = 0.0;
    for (std::uint64_t i = 0; i < count_ && b > pieces_[i].start; ++i) {
      const double lower = a < pieces_[i].start ? pieces_[i].start : a;
      sum += pieces_[i].polynomial.definiteIntegral(lower, b);
    }
    return sign * sum;
  }

  // 1 on (-r, r], 0 elsewhere: the pieces {1 from -r} and {-1 from r}.
  static PiecewisePolynomial boxFunction(double r) {
    static_assert(Degree == 0, "the box function has degree 0");
    Piece box[2];
    box[0].polynomial[0] = 1.0;
    box[0].start = -r;
    box[1].polynomial[0] = -1.0;
    box[1].start = r;
    PiecewisePolynomial result;
    result.setPieces(box, 2);
    return result;
  }

  // The cardinal B-spline of this degree: the box of half-width 0.5
  // averaged Degree - 1 times with radius 0.5, then once with radius r.
  // With r = 0.5: the hat 1 - |x| on [-1, 1] (degree 1), the quadratic
  // B-spline on [-1.5, 1.5] (degree 2).
  static PiecewisePolynomial cardinalBSpline(double r) {
    static_assert(Degree >= 1, "B-splines start at degree 1");
    if constexpr (Degree == 1) {
      return PiecewisePolynomial<0>::boxFunction(0.5).boxAverage(r);
    } else {
      return PiecewisePolynomial<Degree - 1>::cardinalBSpline(0.5).boxAverage(r);
    }
  }

  // The first and the last start (0 when there are no pieces).
  double firstStart() const { return count_ ? pieces_[0].start : 0.0; }
  double lastStart() const { return count_ ? pieces_[count_ - 1].start : 0.0; }

 private:
  template <int>
  friend class PiecewisePolynomial;
  template <int D1, int D2>
  friend PiecewisePolynomial<D1 + D2> operator*(const PiecewisePolynomial<D1>&, const PiecewisePolynomial<D2>&);

  static Piece* allocatePieces(std::uint64_t n) {
    Piece* pieces = static_cast<Piece*>(std::calloc(n, sizeof(Piece)));
    if (!pieces) failAllocation(kAllocationFailedMessage);
    return pieces;
  }

  void copyFrom(const PiecewisePolynomial& other) {
    if (other.count_ == 0) return;
    pieces_ = allocatePieces(other.count_);
    std::memcpy(static_cast<void*>(pieces_), other.pieces_, other.count_ * sizeof(Piece));
    count_ = other.count_;
  }

  void release() {
    std::free(pieces_);
    pieces_ = nullptr;
    count_ = 0;
  }

  std::uint64_t count_ = 0;
  Piece* pieces_ = nullptr;
};

// The product function: one piece per pair (i of f major, j of g minor),
// the product of their polynomials from the larger start, then sorted and
// merged.
template <int D1, int D2>
PiecewisePolynomial<D1 + D2> operator*(const PiecewisePolynomial<D1>& f, const PiecewisePolynomial<D2>& g) {
  PiecewisePolynomial<D1 + D2> result;
  const std::uint64_t n = f.count() * g.count();
  if (n == 0) return result;
  PolynomialPiece<D1 + D2>* products = PiecewisePolynomial<D1 + D2>::allocatePieces(n);
  for (std::uint64_t i = 0; i < f.count(); ++i)
    for (std::uint64_t j = 0; j < g.count(); ++j) products[i * g.count() + j] = f[i] * g[j];
  result.setPieces(products, n);
  std::free(products);
  return result;
}

#endif
