// The multigrid pieces on the assembled colour system of a small sphere
// (not a stand-in matrix): the Galerkin coarse matrices of every depth and
// the solve of the combined value and gradient system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "solver/ColorOctree.h"
#include "solver/DenseVector.h"
#include "solver/SparseMatrix.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "tests/solver/ColorOctreeTestSupport.h"
#include "tests/solver/ColorSystemTestSupport.h"
#include "tests/solver/DenseGalerkin.h"
#include "tests/solver/MultigridTestSystems.h"

namespace {

using multigridtest::Dense;
using octreetest::Builds;

template <class B>
class ColorOctreeRealSystem : public ::testing::Test {
 protected:
  using Real = typename B::Real;
  using Point = Point3<Real>;
  using Tree = typename B::Tree;

  // A unit sphere meshed with 24 x 12 bands, at radius 0.3 round the
  // cube's centre, in a tree of finest depth D (4 for corner functions, 3
  // for centre functions) with the default cut-off.
  void SetUp() override {
    fixture::Scene scene;
    scene.sphere = fixture::Sphere{{0, 0, 0}, 1.0};
    const fixture::PolygonMesh mesh = fixture::surfaceMesh(scene, {24, 12, 1});
    for (const fixture::Vec3& p : mesh.vertices)
      vertices.push_back(octreetest::vertexAt(0.5 + 0.3 * p.x, 0.5 + 0.3 * p.y, 0.5 + 0.3 * p.z));
    for (const auto& t : mesh.triangles()) triangles.push_back(octreetest::triangleOf(t[0], t[1], t[2]));
    D = multigridtest::testDepth<B::degree>();
    depth = systemtest::depthOption<B::degree>(D);
    tree = systemtest::meshTree<Tree>(vertices, triangles, depth, 1e-5);
    platform::srand(11);
    fields = systemtest::randomFields<Real>(triangles.size());
  }

  // The combined system as a run with --vWeight 1 --gWeight 1 sets it up.
  Real valueWeight() const { return static_cast<Real>(std::pow(4.0, depth)); }

  int D = 0, depth = 0;
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  std::unique_ptr<Tree> tree;
  std::vector<LinearColorField<Real>> fields;
};
TYPED_TEST_SUITE(ColorOctreeRealSystem, Builds);

// Each assembled matrix (value, gradient, both) coarsened from the finest
// depth down to depth 0 as the solve does: every coarse matrix equals
// R A R^T formed densely in double from the stored R and A, entry by entry,
// and holds every pair whose product is not zero.
TYPED_TEST(ColorOctreeRealSystem, CoarseMatricesAreGalerkinProducts) {
  using Real = typename TypeParam::Real;
  auto& tree = *this->tree;
  const int D = this->D;
  // Relative to the largest entry of each coarse matrix: float products and
  // sums over up to 125 x 64 x 64 terms against exact double ones.
  const double tolerance = std::is_same<Real, float>::value ? 1e-5 : 1e-13;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind == 0 ? "value" : kind == 1 ? "gradient" : "value and gradient");
    SparseMatrix<Real> A;
    if (kind == 0)
      tree.setValueMatrix(this->depth, A, false);
    else if (kind == 1)
      tree.setGradientMatrix(this->depth, A, false);
    else
      tree.setValueGradientMatrix(this->depth, A, this->valueWeight(), Real(1), false);
    for (int d = D; d >= 1; --d) {
      SCOPED_TRACE("depth " + std::to_string(d - 1));
      const std::int32_t coarseCount = tree.functionCount[d - 1];
      RestrictionOperator<Real> R;
      tree.setRestriction(d, R);
      SparseMatrix<Real> C;
      tree.setCoarseMatrix(A, R, d, C);
      ASSERT_EQ(C.lineCount, coarseCount);

      const multigridtest::DenseGalerkin galerkin = multigridtest::denseGalerkin(A, R);
      const Dense& expected = galerkin.product;
      const double largest = galerkin.largest;
      ASSERT_GT(largest, 0);

      int mismatches = 0;
      for (std::int32_t k = 0; k < coarseCount; ++k) {
        std::vector<bool> stored(static_cast<std::size_t>(coarseCount), false);
        for (std::int32_t j = 0; j < C.lineSizes[k]; ++j) {
          const SparseEntry<Real>& e = C.entries[k][j];
          ASSERT_GE(e.column, 0);
          ASSERT_LT(e.column, coarseCount);
          EXPECT_FALSE(stored[e.column]) << "column " << e.column << " twice in row " << k;
          stored[e.column] = true;
          const double difference = std::fabs(static_cast<double>(e.value) - expected[k][e.column]);
          if (difference > tolerance * largest && ++mismatches <= 5)
            ADD_FAILURE() << "entry " << k << ", " << e.column << ": " << e.value << " vs " << expected[k][e.column];
        }
        for (std::int32_t g = 0; g < coarseCount; ++g)
          if (!stored[g] && expected[k][g] != 0 && ++mismatches <= 5)
            ADD_FAILURE() << "entry " << k << ", " << g << " missing; R A R^T holds " << expected[k][g];
      }
      EXPECT_EQ(mismatches, 0);
      A = std::move(C);
    }
  }
}

// The combined value and gradient system of random per-triangle fields,
// solved by multigrid with the default sweeps, converges to the dense
// solver's answer (both from the same stored matrix and right-hand side)
// until the build's rounding. The centre-function system converges far
// more slowly: its Jacobi-scaled condition number is about 4000 against
// about 100 for corner functions, since many combinations of the 27
// functions of a cell nearly vanish on the surface (smooth along it but
// varying across it), which neither the sweeps nor the coarse depths reduce
// quickly. Hence the cycle counts.
TYPED_TEST(ColorOctreeRealSystem, SolveConvergesToTheDenseSolution) {
  using Real = typename TypeParam::Real;
  using Point = typename TestFixture::Point;
  const bool single = std::is_same<Real, float>::value;
  auto& tree = *this->tree;
  const std::int32_t n = tree.functionCount[this->D];
  std::vector<Point> constraints;
  tree.setValueGradientConstraints(this->fields, this->valueWeight(), Real(1), this->depth, constraints, false);
  SparseMatrix<Real> M;
  tree.setValueGradientMatrix(this->depth, M, this->valueWeight(), Real(1), false);
  ASSERT_EQ(static_cast<std::int32_t>(constraints.size()), n);
  DenseVector<Point> b(constraints.size());
  std::vector<Point3<double>> rhs;
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    b[i] = constraints[i];
    rhs.push_back(constraints[i].template as<double>());
  }
  const std::vector<Point3<double>> exact = multigridtest::choleskySolve(multigridtest::toDense(M, n), rhs);
  double exact2 = 0;
  for (const Point3<double>& e : exact) exact2 += dot(e, e);
  ASSERT_GT(exact2, 0);

  struct Outcome {
    double error, residual;
  };
  auto solve = [&](int cycles) {
    DenseVector<Point> x;
    double bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime;
    tree.solveMultigrid(M, b, x, 10, cycles, 1.0f, 0, bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime,
                        3.0f);
    EXPECT_EQ(x.size(), static_cast<std::uint64_t>(n));
    double error2 = 0;
    for (std::int32_t i = 0; i < n; ++i) {
      const Point3<double> e = x[i].template as<double>() - exact[i];
      error2 += dot(e, e);
    }
    return Outcome{std::sqrt(error2 / exact2), std::sqrt(rNorm2 / bNorm2)};
  };
  const bool corner = TypeParam::degree == 1;
  const int many = corner ? 30 : 300;
  const Outcome first = solve(1), last = solve(many);
  SCOPED_TRACE(testing::Message() << "after 1 cycle: error " << first.error << ", residual " << first.residual
                                  << "; after " << many << ": " << last.error << ", " << last.residual);
  EXPECT_LT(first.residual, 0.01);
  EXPECT_LT(last.error, corner ? (single ? 1e-5 : 1e-12) : (single ? 1e-4 : 1e-6));
  EXPECT_LT(last.residual, corner ? (single ? 1e-6 : 1e-14) : (single ? 1e-5 : 1e-8));
}

}  // namespace
