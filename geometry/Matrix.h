// The algebraic bases of the small dense matrices, and the matrix of
// elements itself.
#ifndef VELMORA_GEOMETRY_MATRIX_H
#define VELMORA_GEOMETRY_MATRIX_H

template <class Real, class T>
class VectorSpace {};

template <class Real, class T>
class InnerProductSpace : public VectorSpace<Real, T> {};

// The first base of every square matrix; it carries the family's two
// virtual operations.
template <class Real, class T>
class Algebra : public VectorSpace<Real, T> {
 public:
  // All elements 0 except the diagonal, which is 1.
  virtual void makeIdentity() = 0;
  // this <- this x b.
  virtual void multiplyInPlace(const T& b) = 0;

 protected:
  ~Algebra() = default;
};

// Columns x Rows elements, stored column by column: element (row r,
// column c) is elements[c * Rows + r]. All elements start at zero.
template <class Real, int Columns, int Rows>
class Matrix : public InnerProductSpace<Real, Matrix<Real, Columns, Rows>> {
 public:
  Real elements[Columns * Rows] = {};

  Real& operator()(int row, int column) { return elements[column * Rows + row]; }
  const Real& operator()(int row, int column) const { return elements[column * Rows + row]; }
};

#endif
