// Systems for the multigrid tests on a finished colour octree: the test
// trees, the band matrix (BandMatrix.h) on their finest functions, dense
// copies of sparse matrices, and a dense Cholesky solver.
#ifndef VELMORA_TESTS_SOLVER_MULTIGRIDTESTSYSTEMS_H
#define VELMORA_TESTS_SOLVER_MULTIGRIDTESTSYSTEMS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "solver/ColorOctree.h"
#include "tests/solver/BandMatrix.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace multigridtest {

using bandmatrix::bandMatrix;

using Dense = std::vector<std::vector<double>>;

template <class Real>
Dense toDense(const SparseMatrix<Real>& m, std::int32_t columns) {
  Dense dense(static_cast<std::size_t>(m.lineCount), std::vector<double>(static_cast<std::size_t>(columns), 0.0));
  for (std::int32_t i = 0; i < m.lineCount; ++i)
    for (std::int32_t k = 0; k < m.lineSizes[i]; ++k)
      dense[static_cast<std::size_t>(i)][static_cast<std::size_t>(m.entries[i][k].column)] +=
          static_cast<double>(m.entries[i][k].value);
  return dense;
}

// The solution of A x = b for a symmetric positive definite A, per channel.
inline std::vector<Point3<double>> choleskySolve(Dense A, std::vector<Point3<double>> b) {
  const std::size_t n = A.size();
  for (std::size_t j = 0; j < n; ++j) {
    double diagonal = A[j][j];
    for (std::size_t k = 0; k < j; ++k) diagonal -= A[j][k] * A[j][k];
    EXPECT_GT(diagonal, 0.0) << "not positive definite at " << j;
    A[j][j] = std::sqrt(diagonal);
    for (std::size_t i = j + 1; i < n; ++i) {
      double s = A[i][j];
      for (std::size_t k = 0; k < j; ++k) s -= A[i][k] * A[j][k];
      A[i][j] = s / A[j][j];
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < i; ++k) b[i] -= A[i][k] * b[k];
    b[i] /= A[i][i];
  }
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t k = i + 1; k < n; ++k) b[i] -= A[k][i] * b[k];
    b[i] /= A[i][i];
  }
  return b;
}

// The finest depth of the test trees: small enough for dense checks, deep
// enough for three or four levels.
template <int Degree>
constexpr int testDepth() {
  return Degree == 1 ? 4 : 3;
}

// A finished sample tree at testDepth, refined unevenly (clustered
// samples) and with a dense box, so that there are coarse functions whose
// fine positions all hold functions as well as ones at the domain's faces.
template <class Tree, class Real>
std::unique_ptr<Tree> testTree(int D) {
  platform::srand(7);
  std::vector<SurfaceSample<Real>> samples;
  std::vector<std::int32_t> sources;
  octreetest::clusteredSamples(300, samples, sources);
  const double corner[3] = {0.3, 0.35, 0.3};
  for (const SurfaceSample<Real>& s : octreetest::boxSamples<Real>(400, corner, 0.35)) samples.push_back(s);
  return octreetest::finishedSampleTree<Tree>(samples, D, 0.0);
}

}  // namespace multigridtest

#endif
