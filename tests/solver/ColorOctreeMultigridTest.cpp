#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "solver/MultigridLevels.h"
#include "tests/solver/ColorOctreeTestSupport.h"
#include "tests/solver/MultigridTestSystems.h"
#include "tests/solver/SparseTestMatrices.h"
#include "tests/support/TestSupport.h"

namespace {

using octreetest::Builds;

template <class B>
class ColorOctreeMultigrid : public ::testing::Test {
 protected:
  using Real = typename B::Real;
  using Tree = typename B::Tree;
  using Vector = DenseVector<Point3<Real>>;

  // The outputs of one solve, and its report.
  struct Result {
    Vector x;
    double bNorm2 = -1, rNorm2 = -1, xNorm2 = -1;
    double transferTime = -1, setupTime = -1, relaxTime = -1;
    std::string report;
  };

  static Result solve(Tree& tree, const SparseMatrix<Real>& M, const Vector& b, int iters, int cycles,
                      float iMultiplier, int flags = 3) {
    Result result;
    result.x.resize(3);  // the solve replaces whatever the vector held
    result.x[0] = Point3<Real>(1, 2, 3);
    testsupport::CaptureStdout capture;
    tree.solveMultigrid(M, b, result.x, iters, cycles, 1.0f, flags, result.bNorm2, result.rNorm2, result.xNorm2,
                        result.transferTime, result.setupTime, result.relaxTime, iMultiplier);
    result.report = capture.take();
    return result;
  }

  static Vector randomVector(std::int32_t count) {
    Vector v(static_cast<std::uint64_t>(count));
    for (Point3<Real>& p : v)
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Real>(octreetest::uniform(-100, 100));
    return v;
  }

  Result solveBand(int iters, int cycles, float iMultiplier, int flags = 3) {
    return solve(*tree, M, b, iters, cycles, iMultiplier, flags);
  }

  // The band system of the test tree with a random right-hand side.
  void setUpBandSystem() {
    D = multigridtest::testDepth<B::degree>();
    tree = multigridtest::testTree<Tree, Real>(D);
    M = multigridtest::bandMatrix(*tree, 1.0);
    b = randomVector(tree->functionCount[D]);
  }

  int D = 0;
  std::unique_ptr<Tree> tree;
  SparseMatrix<Real> M;
  Vector b;

  static double squaredNorm(const Vector& v) {
    double total = 0;
    for (const Point3<Real>& p : v) total += static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                             static_cast<double>(p.z) * p.z;
    return total;
  }
};
TYPED_TEST_SUITE(ColorOctreeMultigrid, Builds);

// On the band system of the test tree a few cycles reach the dense
// solution; the norms describe b, the final residual and x.
TYPED_TEST(ColorOctreeMultigrid, ConvergesToTheDenseSolution) {
  using Real = typename TypeParam::Real;
  using Vector = typename TestFixture::Vector;
  const bool single = std::is_same<Real, float>::value;
  this->setUpBandSystem();
  const int D = this->D;
  auto& tree = this->tree;
  const auto& M = this->M;
  const auto& b = this->b;
  const std::int32_t n = tree->functionCount[D];
  const Vector bCopy = b;

  const auto result = TestFixture::solve(*tree, M, b, 10, single ? 4 : 8, 3.0f, 1);
  EXPECT_EQ(result.report, "");  // no report without bit 1
  ASSERT_EQ(result.x.size(), static_cast<std::uint64_t>(n));
  EXPECT_EQ(std::memcmp(b.data(), bCopy.data(), sizeof(Point3<Real>) * b.size()), 0);

  std::vector<Point3<double>> rhs;
  for (const Point3<Real>& p : b) rhs.push_back(p.template as<double>());
  const std::vector<Point3<double>> exact = multigridtest::choleskySolve(multigridtest::toDense(M, n), rhs);
  double error2 = 0, exact2 = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const Point3<double> e = result.x[i].template as<double>() - exact[i];
    error2 += dot(e, e);
    exact2 += dot(exact[i], exact[i]);
  }
  EXPECT_LT(std::sqrt(error2 / exact2), single ? 1e-5 : 1e-10);

  const Vector r = M.multiply(result.x).subtract(b);
  // Each element's square sum is formed in Real.
  const double rounding = single ? 1e-6 : 1e-14;
  EXPECT_NEAR(result.bNorm2, TestFixture::squaredNorm(b), rounding * result.bNorm2);
  EXPECT_NEAR(result.rNorm2, TestFixture::squaredNorm(r), rounding * result.rNorm2);
  EXPECT_NEAR(result.xNorm2, TestFixture::squaredNorm(result.x), rounding * result.xNorm2);
  EXPECT_LT(result.rNorm2, (single ? 1e-9 : 1e-20) * result.bNorm2);
  EXPECT_GE(result.setupTime, 0);
  EXPECT_GE(result.transferTime, 0);
  EXPECT_GE(result.relaxTime, 0);
}

// One report line: its kind (B, R, P), depth, sweep count (-1 for B) and
// indentation.
struct ReportLine {
  char kind;
  int depth;
  int sweeps;
  bool operator==(const ReportLine& o) const { return kind == o.kind && depth == o.depth && sweeps == o.sweeps; }
};

std::ostream& operator<<(std::ostream& os, const ReportLine& line) {
  return os << line.kind << '[' << line.depth << "][" << line.sweeps << ']';
}

std::vector<ReportLine> parseReport(const std::string& report) {
  std::vector<ReportLine> lines;
  std::istringstream in(report);
  std::string text;
  while (std::getline(in, text)) {
    const std::size_t indent = text.find_first_not_of(' ');
    if (indent == std::string::npos) {
      ADD_FAILURE() << "blank report line";
      continue;
    }
    const char* body = text.c_str() + indent;
    ReportLine line{body[0], -1, -1};
    double norm[4];
    int used = -1;
    if (line.kind == 'B')
      std::sscanf(body, "B[%d]:  %lf     (%lf)%n", &line.depth, &norm[0], &norm[1], &used);
    else if (line.kind == 'R')
      std::sscanf(body, "R[%d][%d]:  %lf -> %lf     (%lf -> %lf)%n", &line.depth, &line.sweeps, &norm[0], &norm[1],
                  &norm[2], &norm[3], &used);
    else if (line.kind == 'P')
      std::sscanf(body, "P[%d][%d]:  %lf -> %lf     (%lf -> %lf)%n", &line.depth, &line.sweeps, &norm[0], &norm[1],
                  &norm[2], &norm[3], &used);
    EXPECT_EQ(used, static_cast<int>(text.size() - indent)) << "bad report line '" << text << "'";
    EXPECT_EQ(static_cast<int>(indent), line.depth) << "indentation of '" << text << "'";
    lines.push_back(line);
  }
  return lines;
}

// The report of `cycles` cycles over depths 0..D with the sweep counts at
// j depths below a V-cycle's top given by down(j) and up(j) (down < 0: B
// lines, as for iters 0).
template <class Down, class Up>
std::vector<ReportLine> expectedReport(int D, int cycles, Down down, Up up) {
  std::vector<ReportLine> lines;
  for (int cycle = 0; cycle < cycles; ++cycle) {
    for (int d = D; d >= 0; --d) lines.push_back({'B', d, -1});
    for (int k = 0; k <= D; ++k) {
      for (int d = k; d >= 0; --d) lines.push_back(down(k - d) < 0 ? ReportLine{'B', d, -1} : ReportLine{'R', d, down(k - d)});
      for (int d = 0; d <= k; ++d) lines.push_back({'P', d, up(k - d)});
    }
  }
  return lines;
}

// Sweep counts per depth for iters n and iMultiplier m, read from the
// report: depth k - j of a V-cycle over 0..k gets ceil(n m^j) each way,
// with at least one sweep on the way down; iters 0 (and a negative iters,
// taken as 0) relaxes nothing.
TYPED_TEST(ColorOctreeMultigrid, SweepCountsFollowItersAndIMultiplier) {
  this->setUpBandSystem();
  auto power = [](int n, int m, int j) {
    int value = n;
    for (int i = 0; i < j; ++i) value *= m;
    return value;
  };

  struct Case {
    int iters;
    float iMultiplier;
  };
  for (const Case c : {Case{2, 0.0f}, Case{3, 1.0f}, Case{5, 2.0f}, Case{10, 3.0f}, Case{0, 3.0f}, Case{-4, 3.0f}}) {
    SCOPED_TRACE(::testing::Message() << "iters " << c.iters << " iMultiplier " << c.iMultiplier);
    const int n = c.iters > 0 ? c.iters : 0;
    const int m = static_cast<int>(c.iMultiplier);
    const auto result = this->solveBand(c.iters, 2, c.iMultiplier);
    const auto expected = expectedReport(
        this->D, 2, [&](int j) { return n == 0 ? -1 : (j > 0 && m == 0 ? 1 : power(n, m, j)); },
        [&](int j) { return power(n, m, j); });
    EXPECT_EQ(parseReport(result.report), expected);
    if (n == 0) {
      EXPECT_EQ(result.xNorm2, 0);
      EXPECT_EQ(result.rNorm2, result.bNorm2);
    } else {
      EXPECT_LT(result.rNorm2, 1e-3 * result.bNorm2);
    }
  }
}

// No cycles: x is the finest count of zeros, the residual is b, and the
// set-up still ran.
TYPED_TEST(ColorOctreeMultigrid, NoCyclesLeaveTheSolutionZero) {
  this->setUpBandSystem();
  const auto result = this->solveBand(10, 0, 3.0f);
  EXPECT_EQ(result.report, "");
  ASSERT_EQ(result.x.size(), static_cast<std::uint64_t>(this->tree->functionCount[this->D]));
  EXPECT_EQ(result.xNorm2, 0);
  EXPECT_EQ(result.rNorm2, result.bNorm2);
  EXPECT_GT(result.bNorm2, 0);
  EXPECT_GE(result.setupTime, 0);
  EXPECT_EQ(result.transferTime, 0);
  EXPECT_EQ(result.relaxTime, 0);
}

// A tree of depth 0 (one function, at the root): each cycle prints one B,
// one R and one P line for depth 0; Gauss-Seidel solves the 1 x 1 system
// in its first sweep, and the P line reports 0 before its relaxation.
TYPED_TEST(ColorOctreeMultigrid, DepthZeroTreeRelaxesTheRootEachWay) {
  using Real = typename TypeParam::Real;
  using Point = Point3<Real>;
  SurfaceSample<Real> sample;
  sample.position = Point(Real(0.3), Real(0.6), Real(0.2));
  sample.normal = Point(0, 0, 1);
  auto tree = octreetest::finishedSampleTree<typename TypeParam::Tree>(std::vector<SurfaceSample<Real>>{sample}, 0, 0.0);
  ASSERT_EQ(tree->functionCount, std::vector<std::int32_t>{1});
  const SparseMatrix<Real> M = sparsetest::makeMatrix<Real>({{{0, 2.0}}});
  DenseVector<Point> b(1);
  b[0] = Point(1, 2, 3);

  const auto result = TestFixture::solve(*tree, M, b, 10, 1, 3.0f);
  EXPECT_EQ(result.report,
            "B[0]:  3.741657     (0.000000)\n"
            "R[0][10]:  3.741657 -> 0.000000     (0.000000 -> 1.870829)\n"
            "P[0][10]:  0.000000 -> 0.000000     (0.000000 -> 1.870829)\n");
  ASSERT_EQ(result.x.size(), 1u);
  EXPECT_EQ(result.x[0], Point(Real(0.5), 1, Real(1.5)));
  EXPECT_EQ(result.rNorm2, 0);
  EXPECT_EQ(result.bNorm2, 14);
  EXPECT_EQ(result.xNorm2, 3.5);
}

TEST(MultigridSweepCount, CeilingOfPositiveFactorsSaturatingAtTheLargestCount) {
  using Levels = MultigridLevels<float>;
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(Levels::sweepCount(0.0f), 0u);
  EXPECT_EQ(Levels::sweepCount(-0.0f), 0u);
  EXPECT_EQ(Levels::sweepCount(-3.0f), 0u);
  EXPECT_EQ(Levels::sweepCount(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(Levels::sweepCount(1e-30f), 1u);
  EXPECT_EQ(Levels::sweepCount(2.0f), 2u);
  EXPECT_EQ(Levels::sweepCount(2.25f), 3u);
  EXPECT_EQ(Levels::sweepCount(1.5e19f), 15000000520515485696u);  // the float nearest 1.5e19
  EXPECT_EQ(Levels::sweepCount(1e30f), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Levels::sweepCount(inf), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
