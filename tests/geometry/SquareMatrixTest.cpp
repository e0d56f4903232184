/*
 * Exercises small fixed-size matrices through algebraic identities: determinants under column
 * swaps and zero rows, minors against determinants of smaller matrices, inverses multiplied back
 * to the identity, and products with known results. The helpers build a repeatable sample matrix
 * and an identity, which the tests then alter or combine. Element access is by (row, column) while
 * the flat storage runs down the columns, and several tests depend on keeping the two apart.
 */
#include "geometry/SquareMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/XForm.h"

namespace {

// A well-conditioned matrix with distinct entries (column-major fill).
template <class Real, int N>
SquareMatrix<Real, N> sampleMatrix() {
  SquareMatrix<Real, N> m;
  for (int c = 0; c < N; c++)
    for (int r = 0; r < N; r++) m(r, c) = static_cast<Real>((r == c ? N + 2 : 0) + std::sin(1.0 + 7 * r + 3 * c));
  return m;
}

template <class Real, int N>
void expectIdentity(const SquareMatrix<Real, N>& m, double tolerance) {
  for (int r = 0; r < N; r++)
    for (int c = 0; c < N; c++) EXPECT_NEAR(m(r, c), r == c ? 1 : 0, tolerance) << r << "," << c;
}

template <class Real, int N>
SquareMatrix<Real, N> identity() {
  // Starting from a filled matrix shows that makeIdentity also clears the off-diagonal elements
  // rather than relying on zeroed storage.
  SquareMatrix<Real, N> m = sampleMatrix<Real, N>();
  m.makeIdentity();
  return m;
}

template <class Real, int N>
void checkDeterminantRules() {
  const SquareMatrix<Real, N> id = identity<Real, N>();
  EXPECT_EQ(id.cofactorDeterminant(), 1);
  SquareMatrix<Real, N> m = sampleMatrix<Real, N>(), swapped = m, zeroRow = m;
  // Exchanging the first and last columns must flip the sign of the determinant and keep its size.
  // The tolerance is relative because the same check also runs in float.
  for (int r = 0; r < N; r++) std::swap(swapped(r, 0), swapped(r, N - 1));
  EXPECT_NEAR(swapped.cofactorDeterminant(), -m.cofactorDeterminant(), 1e-4 * std::fabs(m.cofactorDeterminant()));
  for (int c = 0; c < N; c++) zeroRow(0, c) = 0;
  // Exact zero is expected: every product in the expansion contains one factor from the zero row.
  EXPECT_EQ(zeroRow.cofactorDeterminant(), 0);
}

}  // namespace

TEST(SquareMatrix, StoresColumnByColumnAndStartsAtZero) {
  XForm4x4<double> t;
  for (double e : t.elements) EXPECT_EQ(e, 0.0);
  t.makeIdentity();
  t(0, 3) = 1;
  t(1, 3) = 2;
  t(2, 3) = 3;
  // Row 0 of column 3 is stored at 3 * 4 + 0 = 12, so the translation occupies elements 12 to 14.
  EXPECT_EQ(t.elements[12], 1);
  EXPECT_EQ(t.elements[13], 2);
  EXPECT_EQ(t.elements[14], 3);
  EXPECT_EQ(t.elements[5], 1);
}

TEST(SquareMatrix, DeterminantFollowsTheCofactorRules) {
  checkDeterminantRules<double, 3>();
  checkDeterminantRules<double, 4>();
  checkDeterminantRules<float, 4>();
  checkDeterminantRules<double, 6>();
  // Triangular matrices: the product of the diagonal.
  SquareMatrix<double, 6> upper;
  double product = 1;
  for (int c = 0; c < 6; c++) {
    for (int r = 0; r <= c; r++) upper(r, c) = r == c ? c + 2.0 : 0.5 * (r - c);
    product *= c + 2.0;
  }
  // The diagonal is 2, 3, 4, 5, 6, 7, so the product is 5040. The other entries are multiples of
  // one half, which keeps the arithmetic exact and allows an equality check.
  EXPECT_EQ(upper.cofactorDeterminant(), product);
  SquareMatrix<double, 3> known;
  const double rows[3][3] = {{2, -3, 1}, {2, 0, -1}, {1, 4, 5}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) known(r, c) = rows[r][c];
  // Expanding along the first row: 2 * (0 + 4) + 3 * (10 + 1) + 1 * (8 - 0) = 8 + 33 + 8 = 49.
  EXPECT_EQ(known.cofactorDeterminant(), 49);
}

TEST(SquareMatrix, MinorDropsOneColumnAndOneRow) {
  SquareMatrix<double, 4> m;
  for (int i = 0; i < 16; i++) m.elements[i] = (i * 7) % 11 - 4;
  // Without column 1 and row 2 the elements left, in storage order.
  SquareMatrix<double, 3> rest;
  // With index = row + 4 * column, column 1 removes 4 to 7 and row 2 removes 2, 10 and 14.
  const int kept[9] = {0, 1, 3, 8, 9, 11, 12, 13, 15};
  for (int i = 0; i < 9; i++) rest.elements[i] = m.elements[kept[i]];
  // minorDeterminant takes the column first and the row second, the reverse of the element
  // operator.
  EXPECT_EQ(m.minorDeterminant(1, 2), rest.cofactorDeterminant());
  EXPECT_NE(rest.cofactorDeterminant(), 0);
}

TEST(SquareMatrix, SinglePrecisionFourByFourTakesMinorsInDouble) {
  SquareMatrix<float, 4> m;
  SquareMatrix<double, 4> wide;
  // Products of two values near 2^24 need about 48 bits, which fit in a double but not in a float,
  // so the working precision shows in the result.
  const float values[16] = {16777215, 3, 16777213, 5, 1.1f, 16777211, 7, 2.2f,
                            16777209, 1.3f, 13, 16777207, 0.7f, 19, 3.3f, 23};
  for (int i = 0; i < 16; i++) {
    m.elements[i] = values[i];
    wide.elements[i] = values[i];
  }
  // Guards the test itself: if float arithmetic gave the same minors everywhere, the comparison
  // with the double matrix would prove nothing.
  bool singleWouldDiffer = false;
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++) {
      EXPECT_EQ(m.minorDeterminant(c, r), static_cast<float>(wide.minorDeterminant(c, r))) << c << r;
      SquareMatrix<float, 3> single;
      int next = 0;
      for (int cc = 0; cc < 4; cc++)
        for (int rr = 0; rr < 4; rr++)
          if (cc != c && rr != r) single.elements[next++] = m(rr, cc);
      singleWouldDiffer = singleWouldDiffer || single.cofactorDeterminant() != m.minorDeterminant(c, r);
    }
  EXPECT_TRUE(singleWouldDiffer);
}

TEST(SquareMatrix, AdjugateInverseUndoesTheMatrix) {
  SquareMatrix<double, 6> a = sampleMatrix<double, 6>(), product = a;
  // This forms the matrix times its inverse; the 4 x 4 cases below multiply in the other order, so
  // both sides are covered.
  product.multiplyInPlace(a.adjugateInverse());
  expectIdentity(product, 1e-13);

  XForm4x4<double> transform = sampleMatrix<double, 4>();
  XForm4x4<double> inverse = transform.adjugateInverse();
  inverse.multiplyInPlace(transform);
  expectIdentity(inverse, 1e-13);

  XForm4x4<float> single = sampleMatrix<float, 4>();
  XForm4x4<float> singleInverse = single.adjugateInverse();
  singleInverse.multiplyInPlace(single);
  expectIdentity(singleInverse, 1e-5);

  const SquareMatrix<double, 6> id = identity<double, 6>();
  const SquareMatrix<double, 6> idInverse = id.adjugateInverse();
  for (int i = 0; i < 36; i++) EXPECT_EQ(idInverse.elements[i], id.elements[i]);
}

TEST(SquareMatrix, SingularInverseIsNotFinite) {
  SquareMatrix<double, 4> m = sampleMatrix<double, 4>();
  // A zero row makes the matrix singular. The call still returns a matrix, so a caller has to
  // recognise the failure by its non-finite elements.
  for (int c = 0; c < 4; c++) m(3, c) = 0;
  const SquareMatrix<double, 4> inverse = m.adjugateInverse();
  bool anyNotFinite = false;
  for (double e : inverse.elements) anyNotFinite = anyNotFinite || !std::isfinite(e);
  EXPECT_TRUE(anyNotFinite);
}

TEST(SquareMatrix, MultiplyInPlaceFormsTheProduct) {
  SquareMatrix<double, 2> a, b;
  a(0, 0) = 1; a(0, 1) = 2; a(1, 0) = 3; a(1, 1) = 4;
  b(0, 0) = 5; b(0, 1) = 6; b(1, 0) = 7; b(1, 1) = 8;
  SquareMatrix<double, 2> ab = a;
  ab.multiplyInPlace(b);
  // The result is a times b: the first element is 1 * 5 + 2 * 7 = 19, whereas b times a would give
  // 5 * 1 + 6 * 3 = 23.
  EXPECT_EQ(ab(0, 0), 19); EXPECT_EQ(ab(0, 1), 22); EXPECT_EQ(ab(1, 0), 43); EXPECT_EQ(ab(1, 1), 50);
  // Squaring through the virtual interface, the factor being the matrix itself.
  Algebra<double, SquareMatrix<double, 2>>& algebra = a;
  // The factor is also the destination, so the product must not read elements it has already
  // overwritten: (0, 1) needs the old 1 in 1 * 2 + 2 * 4 = 10.
  algebra.multiplyInPlace(a);
  EXPECT_EQ(a(0, 0), 7); EXPECT_EQ(a(0, 1), 10); EXPECT_EQ(a(1, 0), 15); EXPECT_EQ(a(1, 1), 22);
  XForm3x3<float> r;
  r.makeIdentity();
  expectIdentity(r, 0);
}
