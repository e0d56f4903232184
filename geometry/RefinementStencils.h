// The two-scale relation of the one-dimensional B-splines: a function of one
// depth is a fixed combination of the functions of the next finer depth.
// Coarse function c (corner index for degree 1, centre index for degree 2)
// is the sum over k = 0 .. Degree + 1 of w_k times fine function 2c - 1 + k,
// with the binomial weights w_k = 2 C(Degree + 1, k) / 2^(Degree + 1):
// 1/2, 1, 1/2 for degree 1 and 1/4, 3/4, 3/4, 1/4 for degree 2.
//
// The table holds one row per kind of coarse position: row 0 the first
// coarse function at the lower domain boundary, the last row the last one at
// the upper boundary, the rows between (row Degree among them) interior
// rows equal to the binomial weights. At a boundary the weight of the fine
// function that would lie beyond the domain is dropped for corner functions
// (degree 1) and added to its neighbour inside the domain for centre
// functions (degree 2, whose boundary functions are mirrored).
#ifndef VELMORA_GEOMETRY_REFINEMENTSTENCILS_H
#define VELMORA_GEOMETRY_REFINEMENTSTENCILS_H

#include <cstdint>

template <int Degree, class Real>
struct RefinementStencilTable {
  static_assert(Degree == 1 || Degree == 2, "stencils of degree 1 and 2");
  static constexpr int rowCount = 2 * Degree + 1;  // 3 or 5
  static constexpr int rowLength = Degree + 2;     // weights of fine functions 2c - 1 .. 2c + Degree
  static constexpr int interiorRow = Degree;       // the row the multigrid transfer reads

  Real rows[rowCount][rowLength] = {};
};

// Fills the table and sets count to the number of fine functions of the test
// resolution of 8 fine cells: 9 corner functions (degree 1) or 8 centre
// functions (degree 2). Returns true.
template <int Degree, class Real>
bool buildRefinementStencils(RefinementStencilTable<Degree, Real>& table, std::int32_t& count) {
  using Table = RefinementStencilTable<Degree, Real>;
  constexpr int weightCount = Table::rowLength;

  // Binomial coefficients C(Degree + 1, k) from (1, 1) by adding shifted copies.
  int binomial[weightCount] = {1, 1};
  for (int n = 2; n < weightCount; ++n)
    for (int k = n; k > 0; --k) binomial[k] += binomial[k - 1];
  int sum = 0;
  for (int k = 0; k < weightCount; ++k) sum += binomial[k];
  double weights[weightCount];
  for (int k = 0; k < weightCount; ++k) weights[k] = (binomial[k] * 2.0) / sum;

  const bool mirrored = Degree == 2;
  for (int row = 0; row < Table::rowCount; ++row) {
    double values[weightCount] = {};
    for (int k = 0; k < weightCount; ++k) {
      int target = k;
      if (row == 0 && k == 0) target = mirrored ? 1 : -1;
      if (row == Table::rowCount - 1 && k == weightCount - 1) target = mirrored ? k - 1 : -1;
      if (target >= 0) values[target] += weights[k];
    }
    for (int k = 0; k < weightCount; ++k) table.rows[row][k] = static_cast<Real>(values[k]);
  }

  const int fineCells = 8;
  count = Degree == 1 ? fineCells + 1 : fineCells;
  return true;
}

#endif
