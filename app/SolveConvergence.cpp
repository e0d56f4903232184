/*
 * Warns, without stopping the run, when the solve's residual ratio exceeds the limit.
 */
#include "app/SolveConvergence.h"

#include <cstdio>

void warnIfSolveNotConverged(double ratio) {
  // Negated so that a nan returns here too.
  if (!(ratio > kLargestConvergedRatio)) return;
  std::fprintf(stderr,
               "Warning: the colour solve has not converged (Solver Error ratio %g, above %g); the colours may be "
               "wrong. More --cycles help.\n",
               ratio, kLargestConvergedRatio);
}
