// The V-cycle halves of the multigrid solve and their report lines.
#include "solver/MultigridLevels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/Platform.h"

namespace {

// The sweep count as the report prints it: the float ceiling truncated to
// int (x86 results for values out of range).
int printedSweeps(float factor) { return platform::truncateToInt32(static_cast<double>(std::ceil(factor))); }

void printIndent(std::int32_t depth) { std::printf("%*s", static_cast<int>(depth), ""); }

}  // namespace

// The pointer arrays are filled in depth order, owned systems first and the caller's last, so an
// index is a depth and finestDepth() can be read from their length. The pointers refer to elements
// of the coarse vectors, which get their final size in the initializers; growing one of those
// vectors later could move its elements and leave the pointers dangling. With finestDepth 0 the
// loop does not run and depth 0 is the caller's system.
template <class Real>
MultigridLevels<Real>::MultigridLevels(std::int32_t finestDepth, const Matrix& finestMatrix, const Vector& finestRhs,
                                       Vector& finestSolution)
    : restrictions(static_cast<std::size_t>(finestDepth) + 1),
      diagonals(static_cast<std::size_t>(finestDepth) + 1),
      coarseMatrices(static_cast<std::size_t>(finestDepth)),
      coarseRightHandSides(static_cast<std::size_t>(finestDepth)),
      coarseSolutions(static_cast<std::size_t>(finestDepth)) {
  for (std::int32_t d = 0; d < finestDepth; ++d) {
    matrices.push_back(&coarseMatrices[static_cast<std::size_t>(d)]);
    rightHandSides.push_back(&coarseRightHandSides[static_cast<std::size_t>(d)]);
    solutions.push_back(&coarseSolutions[static_cast<std::size_t>(d)]);
  }
  matrices.push_back(&finestMatrix);
  rightHandSides.push_back(&finestRhs);
  solutions.push_back(&finestSolution);
}

template <class Real>
std::uint64_t MultigridLevels<Real>::sweepCount(float factor) {
  // The negated test also catches NaN, for which every ordered comparison is false.
  if (!(factor > 0)) return 0;
  const float sweeps = std::ceil(factor);
  // 2^64 as a float; every float below it converts exactly.
  const float limit = 18446744073709551616.0f;
  // Converting an out-of-range float to an integer is undefined in C++, so the limit is tested
  // before the cast. An ordinary factor such as 2.25 gives 3.
  if (sweeps >= limit) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(sweeps);
}

template <class Real>
float MultigridLevels<Real>::sweepFactor(std::uint64_t iters, float iMultiplier, std::int32_t steps) {
  float factor = static_cast<float>(iters);
  for (std::int32_t j = 0; j < steps; ++j) factor *= iMultiplier;
  return factor;
}

namespace {

// The sum of all entries of a matrix and the sum of its diagonal entries,
// in double.
template <class Matrix>
void entrySums(const Matrix& M, double& sum, double& trace) {
  sum = trace = 0;
  for (std::int32_t i = 0; i < M.lineCount; ++i)
    for (std::int32_t k = 0; k < M.lineSizes[i]; ++k) {
      const double value = static_cast<double>(M.entries[i][k].value);
      sum += value;
      // A row that holds several entries for its own column contributes each of them to the trace.
      if (M.entries[i][k].column == i) trace += value;
    }
}

// Adds shift to the last non-zero diagonal entry of every row.
template <class Matrix, class Real>
void shiftDiagonal(Matrix& M, Real shift) {
  // Each row is searched from its end and left after the first match, so its sum rises by shift
  // once even when the diagonal column occurs twice. A row without a non-zero diagonal entry stays
  // as it is.
  for (std::int32_t i = 0; i < M.lineCount; ++i)
    for (std::int32_t k = M.lineSizes[i] - 1; k >= 0; --k) {
      auto& entry = M.entries[i][k];
      if (entry.column != i || entry.value == 0) continue;
      entry.value += shift;
      break;
    }
}

}  // namespace

template <class Real>
void MultigridLevels<Real>::steadyConstantComponents(std::uint64_t iters, float iMultiplier,
                                                     bool constantCarriedExactly) {
  const std::int32_t top = finestDepth();
  double finerSum = 0, ignored = 0;
  entrySums(*matrices[static_cast<std::size_t>(top)], finerSum, ignored);
  finerSum = std::fabs(finerSum);
  for (std::int32_t d = top - 1; d >= 0; --d) {
    // Changes go through the owned array, since matrices holds pointers to const; the caller's
    // finest matrix is only read.
    Matrix& M = coarseMatrices[static_cast<std::size_t>(d)];
    double sum = 0, trace = 0;
    entrySums(M, sum, trace);
    double steadied = 0;
    if (constantCarriedExactly && d > 0) {
      // A kept matrix hands its own sum down as the reference for the next coarser depth. With a
      // finer sum of 16, a sum of 10 is kept and the next depth is compared with 10.
      if (!(trace > 0) || !(sum < finerSum / 2)) {
        finerSum = sum;
        continue;
      }
      // With a finer sum of 8, a sum of 3 is below 4 and becomes max(-3, 16) = 16, so the
      // correction leaves 1 - 8/16 = 1/2 of the constant component. A sum of -20 becomes 20
      // instead.
      steadied = std::max(-sum, 2 * finerSum);
      finerSum = steadied;
    } else {
      if (!(sum < 0) || !(trace > 0)) continue;
      const double sweeps = static_cast<double>(sweepCount(sweepFactor(iters, iMultiplier, top - d)));
      // With sum -2 and trace 100, 50 sweeps reach 2 / 100 * 50 = 1 and the matrix is steadied; 49
      // sweeps give 0.98 and it is kept.
      if (!(-sum / trace * sweeps >= 1)) continue;
      steadied = -sum;
    }
    // The division cannot meet a zero lineCount: a matrix without rows has trace 0 and was skipped
    // above. Going from -2 to 2 over 4 rows adds 1 to each diagonal.
    shiftDiagonal(M, static_cast<Real>((steadied - sum) / M.lineCount));
  }
}

template <class Real>
double MultigridLevels<Real>::squaredNorm(const Vector& v) {
  double total = 0;
  for (const Point3<Real>& p : v) total += static_cast<double>(dotFromZero(p, p));
  return total;
}

template <class Real>
typename MultigridLevels<Real>::Vector MultigridLevels<Real>::residual(std::int32_t d) const {
  const std::size_t i = static_cast<std::size_t>(d);
  return rightHandSides[i]->subtract(matrices[i]->multiply(*solutions[i]));
}

template <class Real>
void MultigridLevels<Real>::downSweep(std::int32_t low, std::int32_t top, std::uint64_t iters, float relax,
                                      std::int32_t flags, double& relaxTime, double& transferTime,
                                      float iMultiplier) {
  const bool report = (flags & 2) != 0;
  float factor = static_cast<float>(iters);
  for (std::int32_t d = top; d >= low; --d) {
    const std::size_t i = static_cast<std::size_t>(d);
    Vector& x = *solutions[i];
    // Below top the unknown is a correction to the finer solution, so it starts from zero; at top
    // the solution already there is the starting guess. The size comes from the right-hand side
    // that the previous pass of this loop restricted.
    if (d < top) x.resize(rightHandSides[i]->size());

    double xBefore = 0, rBefore = 0;
    if (report) {
      xBefore = squaredNorm(x);
      rBefore = squaredNorm(residual(d));
    }

    if (factor > 0) {
      const double start = platform::wallClockSeconds();
      matrices[i]->solveGaussSeidel(diagonals[i], *rightHandSides[i], sweepCount(factor), x,
                                    static_cast<double>(relax));
      relaxTime += platform::wallClockSeconds() - start;
    }

    const double start = platform::wallClockSeconds();
    // Taken after the sweeps, so the coarser depth receives the error that relaxation left behind.
    const Vector r = residual(d);
    if (d > low) {
      const RestrictionOperator<Real>& R = restrictions[i];
      Vector& coarseRhs = coarseRightHandSides[i - 1];
      coarseRhs.resize(static_cast<std::uint64_t>(R.coarseCount));
      R.matrix.multiplyInto(r, coarseRhs);
    }
    transferTime += platform::wallClockSeconds() - start;

    if (report) {
      printIndent(d);
      if (iters != 0)
        std::printf("R[%d][%d]:  %f -> %f     (%f -> %f)\n", static_cast<int>(d), printedSweeps(factor),
                    std::sqrt(rBefore), std::sqrt(squaredNorm(r)), std::sqrt(xBefore), std::sqrt(squaredNorm(x)));
      else
        std::printf("B[%d]:  %f     (%f)\n", static_cast<int>(d), std::sqrt(rBefore), std::sqrt(xBefore));
    }

    factor *= iMultiplier;
    // With iters 4 and iMultiplier 0.5 the factors run 4, 2, 1, 0.5, giving 4, 2, 1 and 1 sweeps.
    // With iMultiplier 0 each depth below top gets one sweep. With iters 0 the factor stays 0 and
    // the pass just restricts residuals.
    if (iters != 0 && factor == 0) factor = 1;
  }
}

template <class Real>
void MultigridLevels<Real>::upSweep(std::int32_t low, std::int32_t top, std::uint64_t iters, float relax,
                                    std::int32_t flags, double& relaxTime, double& transferTime, float iMultiplier) {
  const bool report = (flags & 2) != 0;
  for (std::int32_t d = low; d <= top; ++d) {
    const std::size_t i = static_cast<std::size_t>(d);
    Vector& x = *solutions[i];
    // The walk starts at the coarse end, so the factor is worked out afresh from top: iters 2,
    // iMultiplier 3 and depths 3 to 5 give 18, 6 and 2. Unlike in downSweep, a factor of 0 is not
    // raised to 1.
    const float factor = sweepFactor(iters, iMultiplier, top - d);

    double xBefore = 0, rBefore = 0;
    if (d > 0) {
      const double start = platform::wallClockSeconds();
      // The matrix that restricted residuals from depth d is used transposed to prolong, and the
      // product is added to what x already holds. When low is above 0, the first pass reads the
      // solution of depth low - 1, which must therefore be ready before the call.
      restrictions[i].matrix.addTransposedProduct(*solutions[i - 1], x);
      transferTime += platform::wallClockSeconds() - start;
      if (report) {
        // The "before" norms describe the state after prolongation and before relaxation. Depth 0
        // has no prolongation, so its line shows 0 for both.
        rBefore = squaredNorm(residual(d));
        xBefore = squaredNorm(x);
      }
    }

    const double start = platform::wallClockSeconds();
    matrices[i]->solveGaussSeidel(diagonals[i], *rightHandSides[i], sweepCount(factor), x,
                                  static_cast<double>(relax));
    relaxTime += platform::wallClockSeconds() - start;

    if (report) {
      const double rAfter = squaredNorm(residual(d));
      const double xAfter = squaredNorm(x);
      printIndent(d);
      std::printf("P[%d][%d]:  %f -> %f     (%f -> %f)\n", static_cast<int>(d), printedSweeps(factor),
                  std::sqrt(rBefore), std::sqrt(rAfter), std::sqrt(xBefore), std::sqrt(xAfter));
    }
  }
}

// The member bodies are in this source file and the header declares these instantiations extern,
// so another Real needs a line in both places to link.
template class MultigridLevels<float>;
template class MultigridLevels<double>;
