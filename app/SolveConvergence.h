// Whether the multigrid solve came close enough to the system's solution
// for its colours to be trusted, judged by the ratio of the final residual
// to the right-hand side that the "Solver Error" line reports.
#ifndef VELMORA_APP_SOLVECONVERGENCE_H
#define VELMORA_APP_SOLVECONVERGENCE_H

// The largest ratio of a solve taken as converged. Sound runs end well
// below it; a solve that has not converged, whose colours are off by many
// levels, ends above it.
constexpr double kLargestConvergedRatio = 0.02;

// When the ratio is above kLargestConvergedRatio (infinity included; not a
// number is left to the check of the solution itself), prints a warning on
// standard error naming the ratio and --cycles. The output is not changed.
void warnIfSolveNotConverged(double ratio);

#endif
