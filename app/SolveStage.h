// The solve road of a run: the scans' colour functions restricted to their
// triangles' planes, the value and/or gradient system on the finest depth,
// its multigrid solve, the solved colour at the vertices (shifted to the
// input's mean colour when only gradients were fitted), clamped and written.
#ifndef VELMORA_APP_SOLVESTAGE_H
#define VELMORA_APP_SOLVESTAGE_H

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "app/HeaderComments.h"
#include "app/MeshStage.h"
#include "app/OutputStage.h"
#include "app/RunSetup.h"
#include "app/ScanStage.h"
#include "console/MemoryUsage.h"
#include "console/OptionTable.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"
#include "solver/DenseVector.h"
#include "solver/SparseMatrix.h"

// Which terms the fit has: the value term alone when gWeight is 0, else the
// gradient term alone when vWeight is 0, else both.
enum class FitTerms { valueOnly, gradientOnly, both };

inline FitTerms fitTerms(float vWeight, float gWeight) {
  if (gWeight == 0.0f) return FitTerms::valueOnly;
  if (vWeight == 0.0f) return FitTerms::gradientOnly;
  return FitTerms::both;
}

// Restricts every triangle's colour function to the plane of its triangle,
// at its first corner with its unnormalised normal (formed in Real from the
// float edge vectors).
template <class Real>
void projectToTrianglePlanes(const PreparedMesh& mesh, std::vector<LinearColorField<Real>>& functions) {
  for (std::size_t l = 0; l < mesh.triangles.size(); ++l) {
    const MeshVertex& p0 = mesh.vertices[mesh.triangles[l][0]];
    const MeshVertex& p1 = mesh.vertices[mesh.triangles[l][1]];
    const MeshVertex& p2 = mesh.vertices[mesh.triangles[l][2]];
    const Point3<Real> d1(Real(p1[0] - p0[0]), Real(p1[1] - p0[1]), Real(p1[2] - p0[2]));
    const Point3<Real> d2(Real(p2[0] - p0[0]), Real(p2[1] - p0[1]), Real(p2[2] - p0[2]));
    functions[l] = functions[l].projectToTangentPlane(Point3<Real>(Real(p0[0]), Real(p0[1]), Real(p0[2])),
                                                      cross(d1, d2));
  }
}

// The ratio of the residual to the right-hand side, 0 for a right-hand side
// of all zeros; an unsigned nan when either norm is not a number, so that it
// is never read as convergence.
inline double residualRatio(double bNorm2, double rNorm2) {
  if (bNorm2 == 0) return 0.0;
  const double ratio = std::sqrt(rNorm2 / bNorm2);
  return std::isnan(ratio) ? std::numeric_limits<double>::quiet_NaN() : ratio;
}

// True when every component of the solution is finite.
template <class Real>
bool solutionFinite(const std::vector<Point3<Real>>& coefficients) {
  for (const Point3<Real>& c : coefficients)
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) return false;
  return true;
}

// Returns false when no scan could be used, the solution is not finite or
// the output cannot be written.
template <int Degree, class Real>
bool colorWithSolve(ColorOctree<Degree, Real>& tree, const PreparedMesh& mesh, RunSetup& setup) {
  const bool verbose = options::verbose.isSet;
  const bool progress = options::progress.isSet;
  const int depth = options::depth.value;
  const Real vWeight = Real(options::vWeight.value);
  const Real gWeight = Real(options::gWeight.value);
  const FitTerms terms = fitTerms(options::vWeight.value, options::gWeight.value);
  using Point = Point3<Real>;

  // Right-hand side.
  const double constraintStart = platform::wallClockSeconds();
  DenseVector<Point> b;
  Point meanInput;
  {
    std::vector<LinearColorField<Real>> functions;
    if (!colorFunctionsFromScans(mesh, setup, functions)) return false;
    projectToTrianglePlanes(mesh, functions);
    meanInput = tree.colorIntegral(functions) * (Real(1) / tree.totalWeight());
    std::vector<Point> constraints;
    if (terms == FitTerms::valueOnly) {
      tree.setValueConstraints(functions, depth, constraints, progress);
    } else if (terms == FitTerms::gradientOnly) {
      std::vector<ColorGradient<Real>> gradients(functions.size());
      for (std::size_t l = 0; l < functions.size(); ++l) gradients[l] = functions[l].gradient;
      functions = {};
      tree.setGradientConstraints(gradients, depth, constraints, progress);
    } else {
      tree.setValueGradientConstraints(functions, vWeight, gWeight, depth, constraints, progress);
    }
    b.resize(constraints.size());
    for (std::size_t i = 0; i < constraints.size(); ++i) b[i] = constraints[i];
  }
  const double constraintTime = platform::wallClockSeconds() - constraintStart;
  const double constraintMemory = measureMemoryMB<Degree, Real>();

  // Matrix.
  const double matrixStart = platform::wallClockSeconds();
  SparseMatrix<Real> matrix;
  if (terms == FitTerms::valueOnly)
    tree.setValueMatrix(depth, matrix, progress);
  else if (terms == FitTerms::gradientOnly)
    tree.setGradientMatrix(depth, matrix, progress);
  else
    tree.setValueGradientMatrix(depth, matrix, vWeight, gWeight, progress);
  const double matrixTime = platform::wallClockSeconds() - matrixStart;
  const double matrixMemory = measureMemoryMB<Degree, Real>();

  // Solve.
  const double solveStart = platform::wallClockSeconds();
  DenseVector<Point> solution;
  double bNorm2 = 0, rNorm2 = 0, xNorm2 = 0, transferTime = 0, setupTime = 0, relaxTime = 0;
  tree.solveMultigrid(matrix, b, solution, options::iters.value, options::cycles.value, 1.0f, setup.verbosityFlags,
                      bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime, options::iMultiplier.value);
  const double solveTime = platform::wallClockSeconds() - solveStart;
  const double solveMemory = measureMemoryMB<Degree, Real>();

  if (verbose) {
    std::printf("Set initial constraints in: %9.1f (s), %9.1f (MB)\n", constraintTime, constraintMemory);
    std::printf("     Set initial matrix in: %9.1f (s), %9.1f (MB), %lld entries\n", matrixTime, matrixMemory,
                static_cast<long long>(matrix.entryCount()));
  }
  echoAndRecord(verbose, setup.headerComments, "Solver Time (vector set / matrix set / solve):\t%f / %f / %f\n",
                transferTime, setupTime, relaxTime);
  echoAndRecord(verbose, setup.headerComments, "Solver Error:\t%f -> %f = %f\n", std::sqrt(bNorm2),
                std::sqrt(rNorm2), residualRatio(bNorm2, rNorm2));
  std::vector<Point> coefficients(solution.size());
  for (std::size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = solution[i];
  echoAndRecord(verbose, setup.headerComments, "#     Solved system in: %9.1f (s), %9.1f (MB)\n", solveTime,
                solveMemory);
  matrix = SparseMatrix<Real>();
  b = DenseVector<Point>();
  solution = DenseVector<Point>();
  if (!solutionFinite(coefficients)) {
    std::fprintf(stderr, "The colour system's solution is not finite; %s is not written\n",
                 options::out.value.c_str());
    return false;
  }

  // Colours at the vertices.
  std::vector<Point> colors;
  tree.evaluateAtVertices(mesh.vertices, coefficients, colors);
  Point shift;
  if (options::vWeight.value == 0.0f)
    shift = meanInput - tree.integrateSolution(coefficients, depth) * (Real(1) / tree.totalWeight());
  std::vector<MeshVertex> output = outputVertices(mesh);
  for (std::size_t i = 0; i < output.size(); ++i) {
    const Point3<float> color = (colors[i] + shift).template as<float>();
    output[i][3] = color.x;
    output[i][4] = color.y;
    output[i][5] = color.z;
    clampColor(output[i]);
  }
  return writeOutputMesh(mesh, output, setup.headerComments);
}

#endif
