// The solve road of a run: the scans' colour functions restricted to their
// triangles' planes, the value and/or gradient system on the finest depth,
// its multigrid solve, the solved colour at the vertices (shifted to the
// input's mean colour when only gradients were fitted), clamped and written.
#ifndef VELMORA_APP_SOLVESTAGE_H
#define VELMORA_APP_SOLVESTAGE_H

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/HeaderComments.h"
#include "app/MeshStage.h"
#include "app/OutputStage.h"
#include "app/RunSetup.h"
#include "app/ScanStage.h"
#include "app/SolveConvergence.h"
#include "console/MemoryUsage.h"
#include "console/OptionTable.h"
#include "io/PlyFile/PlyFile.h"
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

// What the constraint step hands on: the right-hand side and, per group of
// the tree's triangle groups (the mesh's parts, over their seen triangles),
// the mean input colour and the weight of the surface (computed once, also
// used for the mean solved colour).
template <class Real>
struct FitConstraints {
  DenseVector<Point3<Real>> rhs;
  std::vector<Point3<Real>> meanInputs;
  std::vector<Real> weights;
};

// The colour functions restricted to their triangles' planes, the mean
// input colours, and the right-hand side of the fit's terms. Releases the
// functions (when only gradients are fitted, before their constraints are
// built).
template <int Degree, class Real>
FitConstraints<Real> setFitConstraints(ColorOctree<Degree, Real>& tree, const PreparedMesh& mesh,
                                       std::vector<LinearColorField<Real>>& functions) {
  const bool progress = options::progress.isSet;
  const int depth = options::depth.value;
  const FitTerms terms = fitTerms(options::vWeight.value, options::gWeight.value);
  using Point = Point3<Real>;

  FitConstraints<Real> fit;
  projectToTrianglePlanes(mesh, functions);
  fit.weights = tree.groupWeights();
  fit.meanInputs = tree.groupColorIntegrals(functions);
  for (std::size_t g = 0; g < fit.weights.size(); ++g)
    fit.meanInputs[g] = fit.meanInputs[g] * (Real(1) / fit.weights[g]);
  std::vector<Point> constraints;
  if (terms == FitTerms::valueOnly) {
    tree.setValueConstraints(functions, depth, constraints, progress);
  } else if (terms == FitTerms::gradientOnly) {
    std::vector<ColorGradient<Real>> gradients(functions.size());
    for (std::size_t l = 0; l < functions.size(); ++l) gradients[l] = functions[l].gradient;
    functions = {};
    tree.setGradientConstraints(gradients, depth, constraints, progress);
  } else {
    tree.setValueGradientConstraints(functions, Real(options::vWeight.value), Real(options::gWeight.value), depth,
                                     constraints, progress);
  }
  functions = {};
  fit.rhs.resize(constraints.size());
  for (std::size_t i = 0; i < constraints.size(); ++i) fit.rhs[i] = constraints[i];
  return fit;
}

// The finest system matrix of the fit's terms.
template <int Degree, class Real>
void setFitMatrix(ColorOctree<Degree, Real>& tree, SparseMatrix<Real>& matrix) {
  const bool progress = options::progress.isSet;
  const int depth = options::depth.value;
  const FitTerms terms = fitTerms(options::vWeight.value, options::gWeight.value);
  if (terms == FitTerms::valueOnly)
    tree.setValueMatrix(depth, matrix, progress);
  else if (terms == FitTerms::gradientOnly)
    tree.setGradientMatrix(depth, matrix, progress);
  else
    tree.setValueGradientMatrix(depth, matrix, Real(options::vWeight.value), Real(options::gWeight.value), progress);
}

// The multigrid solve's solution, norms and times.
template <class Real>
struct FitSolution {
  DenseVector<Point3<Real>> solution;
  double bNorm2 = 0, rNorm2 = 0, xNorm2 = 0, transferTime = 0, setupTime = 0, relaxTime = 0;
};

template <int Degree, class Real>
FitSolution<Real> solveFit(ColorOctree<Degree, Real>& tree, const SparseMatrix<Real>& matrix,
                           const DenseVector<Point3<Real>>& rhs, int verbosityFlags) {
  FitSolution<Real> s;
  tree.solveMultigrid(matrix, rhs, s.solution, options::iters.value, options::cycles.value, 1.0f, verbosityFlags,
                      s.bNorm2, s.rNorm2, s.xNorm2, s.transferTime, s.setupTime, s.relaxTime,
                      options::iMultiplier.value);
  return s;
}

// The "Solver Time" and "Solver Error" lines, recorded (and echoed when
// verbose).
template <class Real>
void recordSolverLines(bool verbose, std::vector<std::string>& headerComments, const FitSolution<Real>& s) {
  echoAndRecord(verbose, headerComments, "Solver Time (vector set / matrix set / solve):\t%f / %f / %f\n",
                s.transferTime, s.setupTime, s.relaxTime);
  echoAndRecord(verbose, headerComments, "Solver Error:\t%f -> %f = %f\n", std::sqrt(s.bNorm2), std::sqrt(s.rNorm2),
                residualRatio(s.bNorm2, s.rNorm2));
}

// The shift of every mesh part's solved colour to its mean input colour,
// both over the part's seen triangles: with the gradient term alone the fit
// leaves each part's level free. Entry `parts.count` is the shift over the
// whole seen surface, for vertices that no triangle uses. A part without
// seen surface is not shifted.
template <int Degree, class Real>
std::vector<Point3<Real>> partShifts(ColorOctree<Degree, Real>& tree, const std::vector<Point3<Real>>& coefficients,
                                     const FitConstraints<Real>& fit) {
  using Point = Point3<Real>;
  const std::vector<Point> solved = tree.groupSolutionIntegrals(coefficients, options::depth.value);
  std::vector<Point> shifts(solved.size() + 1);
  Point3<double> input, output;
  double weight = 0;
  for (std::size_t g = 0; g < solved.size(); ++g) {
    if (fit.weights[g] == 0) continue;
    shifts[g] = fit.meanInputs[g] - solved[g] * (Real(1) / fit.weights[g]);
    input += fit.meanInputs[g].template as<double>() * static_cast<double>(fit.weights[g]);
    output += solved[g].template as<double>();
    weight += static_cast<double>(fit.weights[g]);
  }
  if (solved.size() == 1)
    shifts[1] = shifts[0];
  else if (weight > 0)
    shifts.back() = ((input - output) * (1 / weight)).template as<Real>();
  return shifts;
}

// The output vertices with the solved colour: evaluated at the vertices,
// shifted per part to its mean input colour when the value weight is 0,
// clamped. A part that no scan sees is black.
template <int Degree, class Real>
std::vector<MeshVertex> colorVertices(ColorOctree<Degree, Real>& tree, const PreparedMesh& mesh,
                                      const std::vector<Point3<Real>>& coefficients, const FitConstraints<Real>& fit,
                                      const Sightings& sightings) {
  using Point = Point3<Real>;
  std::vector<Point> colors;
  tree.evaluateAtVertices(mesh.vertices, coefficients, colors);
  std::vector<Point> shifts(static_cast<std::size_t>(sightings.parts.count) + 1);
  if (options::vWeight.value == 0.0f) shifts = partShifts(tree, coefficients, fit);
  std::vector<MeshVertex> output = outputVertices(mesh);
  for (std::size_t i = 0; i < output.size(); ++i) {
    const std::int32_t part = sightings.parts.ofVertex[i];
    if (part >= 0 && !sightings.partSeen[static_cast<std::size_t>(part)]) continue;
    const Point& shift = shifts[part >= 0 ? static_cast<std::size_t>(part) : shifts.size() - 1];
    const Point3<float> color = (colors[i] + shift).template as<float>();
    output[i][3] = color.x;
    output[i][4] = color.y;
    output[i][5] = color.z;
    clampColor(output[i]);
  }
  return output;
}

// Returns false when no scan could be used, the solution is not finite or
// the output cannot be written.
template <int Degree, class Real>
bool colorWithSolve(ColorOctree<Degree, Real>& tree, const PreparedMesh& mesh, RunSetup& setup) {
  const bool verbose = options::verbose.isSet;
  using Point = Point3<Real>;

  const double constraintStart = platform::wallClockSeconds();
  FitConstraints<Real> fit;
  Sightings sightings;
  {
    std::vector<LinearColorField<Real>> functions;
    if (!colorFunctionsFromScans(mesh, setup, functions, sightings)) return false;
    tree.triangleGroups = fitGroups(sightings);
    fit = setFitConstraints(tree, mesh, functions);
  }
  const double constraintTime = platform::wallClockSeconds() - constraintStart;
  const double constraintMemory = measureMemoryMB<Degree, Real>();

  const double matrixStart = platform::wallClockSeconds();
  SparseMatrix<Real> matrix;
  setFitMatrix(tree, matrix);
  const double matrixTime = platform::wallClockSeconds() - matrixStart;
  const double matrixMemory = measureMemoryMB<Degree, Real>();

  const double solveStart = platform::wallClockSeconds();
  FitSolution<Real> solved = solveFit(tree, matrix, fit.rhs, setup.verbosityFlags);
  const double solveTime = platform::wallClockSeconds() - solveStart;
  const double solveMemory = measureMemoryMB<Degree, Real>();

  if (verbose) {
    std::printf("Set initial constraints in: %9.1f (s), %9.1f (MB)\n", constraintTime, constraintMemory);
    std::printf("     Set initial matrix in: %9.1f (s), %9.1f (MB), %lld entries\n", matrixTime, matrixMemory,
                static_cast<long long>(matrix.entryCount()));
  }
  recordSolverLines(verbose, setup.headerComments, solved);
  warnIfSolveNotConverged(residualRatio(solved.bNorm2, solved.rNorm2));
  const std::vector<Point> coefficients(solved.solution.begin(), solved.solution.end());
  echoAndRecord(verbose, setup.headerComments, "#     Solved system in: %9.1f (s), %9.1f (MB)\n", solveTime,
                solveMemory);
  matrix = SparseMatrix<Real>();
  fit.rhs = DenseVector<Point>();
  solved.solution = DenseVector<Point>();
  if (!solutionFinite(coefficients)) {
    std::fprintf(stderr, "The colour system's solution is not finite; %s is not written\n",
                 ply_file_name(options::out.value).c_str());
    return false;
  }

  const std::vector<MeshVertex> output = colorVertices(tree, mesh, coefficients, fit, sightings);
  return writeOutputMesh(mesh, output, setup.headerComments);
}

#endif
