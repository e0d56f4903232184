// Fixed-size square matrices with determinants by cofactor expansion and
// the inverse by the adjugate.
#ifndef VELMORA_GEOMETRY_SQUAREMATRIX_H
#define VELMORA_GEOMETRY_SQUAREMATRIX_H

#include <type_traits>

#include "geometry/Matrix.h"

template <class Real, int N>
class SquareMatrix : public Algebra<Real, SquareMatrix<Real, N>>, public Matrix<Real, N, N> {
 public:
  using Matrix<Real, N, N>::operator();
  using Matrix<Real, N, N>::elements;

  void makeIdentity() override {
    for (Real& element : elements) element = 0;
    for (int i = 0; i < N; i++) (*this)(i, i) = 1;
  }

  void multiplyInPlace(const SquareMatrix& b) override {
    // The factors are read from copies, so b may also be this matrix.
    const SquareMatrix left = *this, right = b;
    for (int c = 0; c < N; c++)
      for (int i = 0; i < N; i++) {
        Real sum = 0;
        for (int k = 0; k < N; k++) sum += left(i, k) * right(k, c);
        (*this)(i, c) = sum;
      }
  }

  // Laplace expansion along row 0, no pivoting; a 2 x 2 matrix gives
  // (0 + m11 m00) + (0 - m10 m01).
  Real cofactorDeterminant() const {
    static_assert(N >= 2, "determinants are expanded down to 2 x 2");
    const SquareMatrix& m = *this;
    if constexpr (N == 2) {
      return (0 + m(1, 1) * m(0, 0)) + (0 - m(1, 0) * m(0, 1));
    } else {
      Real det = 0;
      for (int c = 0; c < N; c++) {
        Real term = m(0, c) * minorDeterminant(c, 0);
        det += (c % 2 == 0) ? term : (0 - term);
      }
      return det;
    }
  }

  // The determinant of the matrix left after removing column c and row r,
  // its elements kept in storage order. Single-precision 4 x 4 matrices take
  // it in double and round the result.
  Real minorDeterminant(int c, int r) const {
    using MinorReal = std::conditional_t<std::is_same<Real, float>::value && N == 4, double, Real>;
    SquareMatrix<MinorReal, N - 1> minor;
    int next = 0;
    for (int column = 0; column < N; column++) {
      if (column == c) continue;
      for (int row = 0; row < N; row++)
        if (row != r) minor.elements[next++] = static_cast<MinorReal>((*this)(row, column));
    }
    return static_cast<Real>(minor.cofactorDeterminant());
  }

  // Element (k, j) of the inverse is (-1)^(j + k) times the minor without
  // column k and row j, divided by the determinant. A singular matrix gives
  // infinities or non-numbers.
  SquareMatrix adjugateInverse() const {
    Real det = cofactorDeterminant();
    SquareMatrix inverse;
    for (int j = 0; j < N; j++)
      for (int k = 0; k < N; k++) {
        Real minor = minorDeterminant(k, j);
        inverse(k, j) = (((j + k) % 2 == 0) ? minor : -minor) / det;
      }
    return inverse;
  }
};

#endif
