// The multigrid solve of the colour system over all depths of the tree.
#include "console/MemoryUsage.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"

// Solves M x = b by repeated passes from the coarsest depth to the finest. Setup builds the
// restrictions, derives a matrix for each coarser depth and extracts the diagonals; the cycles
// then work on the shared MultigridLevels. Afterwards the residual is measured with M itself, and
// squared norms, not their roots, are returned.
template <int Degree, class Real>
void ColorOctree<Degree, Real>::solveMultigrid(const SparseMatrix<Real>& M, const DenseVector<Point>& b,
                                               DenseVector<Point>& x, std::int32_t iters, std::int32_t cycles,
                                               float relax, std::int32_t flags, double& bNorm2, double& rNorm2,
                                               double& xNorm2, double& transferTime, double& setupTime,
                                               double& relaxTime, float iMultiplier) {
  transferTime = setupTime = relaxTime = 0;
  // The depths that hold functions: the tree's height, within the depths
  // the finished tree numbered (an unfinished tree has none, and the
  // solution stays empty).
  std::int32_t D = root.subtreeHeight();
  // With functionCount of size 5 the deepest numbered depth is 4; with an empty one this is -1,
  // which leads to the D < 0 branch.
  const std::int32_t numbered = static_cast<std::int32_t>(functionCount.size()) - 1;
  if (D > numbered) D = numbered;
  // A negative count becomes 0 here; converted directly to unsigned it would be a huge number of
  // sweeps.
  const std::uint64_t sweeps = iters > 0 ? static_cast<std::uint64_t>(iters) : 0;

  if (D < 0) {
    x.resize(0);
  } else {
    MultigridLevels<Real> levels(D, M, b, x);
    for (std::int32_t d = 0; d <= D; ++d)
      levels.solutions[static_cast<std::size_t>(d)]->resize(
          static_cast<std::uint64_t>(functionCount[static_cast<std::size_t>(d)]));

    const double setupStart = platform::wallClockSeconds();
    for (std::int32_t d = 1; d <= D; ++d) setRestriction(d, levels.restrictions[static_cast<std::size_t>(d)]);
    // Runs from fine to coarse because each coarse matrix is formed from the one a depth finer.
    // Depth 0 has no restriction, as nothing lies below it.
    for (std::int32_t d = D; d >= 1; --d)
      setCoarseMatrix(*levels.matrices[static_cast<std::size_t>(d)], levels.restrictions[static_cast<std::size_t>(d)],
                      d, levels.coarseMatrices[static_cast<std::size_t>(d - 1)]);
    // Corner functions: the restriction carries the constant exactly
    // between all depths.
    levels.steadyConstantComponents(sweeps, iMultiplier, Degree == 1);
    for (std::int32_t d = 0; d <= D; ++d)
      levels.matrices[static_cast<std::size_t>(d)]->getDiagonal(levels.diagonals[static_cast<std::size_t>(d)]);
    setupTime += platform::wallClockSeconds() - setupStart;

    for (std::int32_t cycle = 0; cycle < cycles; ++cycle) {
      // With zero sweeps this pass only carries the current state down from depth D, before the
      // coarsest depth is solved.
      downSweep(0, D, levels, 0, relax, flags, relaxTime, transferTime, iMultiplier);
      // For D = 2 the order is: cycle on depth 0, add to 1, cycle on 1 and 0, add to 2, cycle on 2
      // to 0.
      for (std::int32_t k = 0; k <= D; ++k) {
        downSweep(0, k, levels, sweeps, relax, flags, relaxTime, transferTime, iMultiplier);
        upSweep(0, k, levels, sweeps, relax, flags, relaxTime, transferTime, iMultiplier);
        // Restriction k + 1 leads from depth k + 1 to k, so its transpose carries the solution up.
        // It is added to what the finer depth already holds, and its time enters neither timer.
        if (k < D)
          levels.restrictions[static_cast<std::size_t>(k) + 1].matrix.addTransposedProduct(
              *levels.solutions[static_cast<std::size_t>(k)], *levels.solutions[static_cast<std::size_t>(k) + 1]);
      }
    }
  }
  measureMemoryMB<Degree, Real>();

  // This is M x - b; the sign does not matter for the squared norm. The loop runs over the size of
  // b, so x and r need as many entries.
  const DenseVector<Point> r = M.multiply(x).subtract(b);
  bNorm2 = rNorm2 = xNorm2 = 0;
  for (std::uint64_t i = 0; i < b.size(); ++i) {
    bNorm2 += static_cast<double>(dotFromZero(b[i], b[i]));
    rNorm2 += static_cast<double>(dotFromZero(r[i], r[i]));
    xNorm2 += static_cast<double>(dotFromZero(x[i], x[i]));
  }
}

#define VELMORA_INSTANTIATE_MULTIGRID(Degree, Real)                                                            \
  template void ColorOctree<Degree, Real>::solveMultigrid(                                                     \
      const SparseMatrix<Real>&, const DenseVector<Point3<Real>>&, DenseVector<Point3<Real>>&, std::int32_t,   \
      std::int32_t, float, std::int32_t, double&, double&, double&, double&, double&, double&, float);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_MULTIGRID)
