// The per-depth systems of a multigrid solve over depths 0..D and the two
// halves of a V-cycle on them. Depth D is the caller's system (matrix,
// right-hand side, solution); the coarser matrices, right-hand sides and
// solutions, the restriction records of depths 1..D and the diagonal lists
// belong to the levels and live as long as they do. The sweeps reach every
// depth through the same arrays, so they treat the caller's system and the
// coarse ones alike. Nothing here depends on the basis degree.
#ifndef VELMORA_SOLVER_MULTIGRIDLEVELS_H
#define VELMORA_SOLVER_MULTIGRIDLEVELS_H

#include <cstdint>
#include <vector>

#include "geometry/Point3.h"
#include "solver/DenseVector.h"
#include "solver/RestrictionOperator.h"
#include "solver/SparseMatrix.h"

template <class Real>
class MultigridLevels {
 public:
  using Matrix = SparseMatrix<Real>;
  using Vector = DenseVector<Point3<Real>>;
  using DiagonalList = typename Matrix::DiagonalList;

  // Levels 0..finestDepth (>= 0) over the caller's finest system, which
  // must outlive them. The owned matrices start empty, the owned vectors
  // and diagonal lists empty.
  MultigridLevels(std::int32_t finestDepth, const Matrix& finestMatrix, const Vector& finestRhs,
                  Vector& finestSolution);
  MultigridLevels(const MultigridLevels&) = delete;
  MultigridLevels& operator=(const MultigridLevels&) = delete;

  std::int32_t finestDepth() const { return static_cast<std::int32_t>(matrices.size()) - 1; }

  // One half of a V-cycle over depths top down to low: at every depth
  // below top the solution starts at zero; ceil(f) Gauss-Seidel sweeps,
  // where f starts at iters and is multiplied by iMultiplier per depth
  // (set to 1 when it becomes exactly 0 and iters is not 0; no sweeps
  // while f is not positive); then the residual is restricted into the
  // next coarser right-hand side (except at low). Prints a "B" (iters 0)
  // or "R" line per depth when bit 1 of flags is set.
  void downSweep(std::int32_t low, std::int32_t top, std::uint64_t iters, float relax, std::int32_t flags,
                 double& relaxTime, double& transferTime, float iMultiplier);
  // The other half, depths low up to top: the coarser solution is
  // prolonged and added in (except at depth 0), then ceil(iters *
  // iMultiplier^(top - d)) sweeps (none when that is not positive). Prints
  // a "P" line per depth when bit 1 of flags is set.
  void upSweep(std::int32_t low, std::int32_t top, std::uint64_t iters, float relax, std::int32_t flags,
               double& relaxTime, double& transferTime, float iMultiplier);

  // The gradient fit leaves the constant colour free: in exact arithmetic
  // its matrices hold the constant vector in their null space, and where
  // the restrictions carry the constant of every depth exactly to the
  // constant of the next finer one, the constant's quotient S = 1^T M 1
  // (the sum of all entries) is the same at every depth. Float sums leave
  // S as rounding noise instead, which can be negative or differ widely
  // from depth to depth. Both break the solve along the constant: with S
  // negative, Gauss-Seidel multiplies the constant component by about
  // 1 + 2 |S| / trace per sweep; and a coarse correction scales the
  // constant component of the finer error by 1 - S(finer) / S(coarse),
  // which grows it over the cycles when S(coarse) is less than half of
  // S(finer). A matrix in either state is steadied: the last non-zero
  // diagonal entry of each row gets (S' - S) / n added (n the rows), which
  // makes its sum S'. Every other matrix keeps its bits.
  //
  // With constantCarriedExactly (corner functions), from the depth below
  // the finest one to depth 1 (depth 0 holds only the root's function and
  // does not carry the constant): a coarse matrix whose S is below half of
  // the finer depth's (that of the finest matrix taken as |S|, that of a
  // steadied one as steadied) gets S' = max(-S, twice the finer S), so
  // that every coarse correction shrinks the constant component to between
  // 0 and 1/2 of itself (with a negative finest S, grows it by at most
  // 1/2). Otherwise, and at depth 0, only a coarse matrix with S < 0
  // whose longest relaxation, ceil(iters * iMultiplier^(finest - d))
  // sweeps, reaches trace / |S|, where the constant grows within one
  // relaxation, gets S' = |S|. Call before the diagonal lists are taken.
  void steadyConstantComponents(std::uint64_t iters, float iMultiplier, bool constantCarriedExactly = false);

  // The Gauss-Seidel sweeps for a sweep factor: its ceiling for a positive
  // factor, saturated at the largest count (also for infinity); 0 for a
  // factor that is 0, negative or not a number.
  static std::uint64_t sweepCount(float factor);
  // Sum over the elements of ((0 + red^2) + green^2) + blue^2, each formed
  // in Real and added to a double total.
  static double squaredNorm(const Vector& v);

  // Indexed by depth 0..D; entry D refers to the caller's objects.
  std::vector<const Matrix*> matrices;
  std::vector<const Vector*> rightHandSides;
  std::vector<Vector*> solutions;
  // Entry d (1..D) carries depth d to depth d - 1; entry 0 is unused.
  std::vector<RestrictionOperator<Real>> restrictions;
  std::vector<DiagonalList> diagonals;
  // Owned systems of depths 0..D - 1, referred to by the arrays above.
  std::vector<Matrix> coarseMatrices;
  std::vector<Vector> coarseRightHandSides;
  std::vector<Vector> coarseSolutions;

 private:
  // iters * iMultiplier^steps, multiplied out in float one step at a time.
  static float sweepFactor(std::uint64_t iters, float iMultiplier, std::int32_t steps);
  // b[d] - M[d] x[d], a new vector.
  Vector residual(std::int32_t d) const;
};

extern template class MultigridLevels<float>;
extern template class MultigridLevels<double>;

#endif
