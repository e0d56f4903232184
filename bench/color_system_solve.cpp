// The solve half of the colour system on a finished tree over a bumpy
// sphere (a million surface samples), at depths 7, 8 and 9, in the
// dual/float and primal/double builds.
//
// The matrix is the synthetic band matrix of tests/solver/BandMatrix.h on
// the tree's finest functions (the neighbourhood of the assembled matrix,
// a B-spline volume stencil with mass weight 1 or 0, the second argument
// of each case in thousandths). The right-hand side is that matrix times a
// random vector, so that the system is consistent also with mass weight 0
// (a pure gradient term).
//
//   BM_Coarsening - the restriction records of every depth and the coarse
//                   matrices from the finest down (the solve's set-up);
//                   coarsenPeakMB is the peak of committed memory while
//                   the coarse matrices are formed, above the memory in
//                   use before (the coarse matrices and the temporaries).
//   BM_Cycles     - solves with 1, 2 and 5 cycles (default iters 10,
//                   iMultiplier 3): the time of one cycle and the residual
//                   ratio |M x - b| / |b| after 1, 2 and 5 cycles, with the
//                   reduction per cycle.
// Besides the times: the finest function and matrix entry counts, and the
// entries and bytes of the coarse matrices of all depths together. A case
// alone, e.g.
//   bench_color_system_solve --benchmark_filter='BM_Cycles<2, float>/9/1000'
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/SphereBenchScene.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"
#include "tests/solver/BandMatrix.h"

namespace {

constexpr int kSamples = 1000000;
constexpr double kMB = 1.0 / 1048576.0;

double uniform() { return (platform::rand() * 32768.0 + platform::rand()) / (32768.0 * 32768.0); }

// Points on a sphere of radius about 0.4 around the cube's centre with a
// gentle relief, each weighted by its share of the area.
template <class Real>
std::vector<SurfaceSample<Real>> sphereSamples() {
  const double pi = 3.14159265358979323846;
  std::vector<SurfaceSample<Real>> samples;
  platform::srand(0);
  for (int k = 0; k < kSamples; ++k) {
    const double z = 2 * uniform() - 1, phi = 2 * pi * uniform();
    const double theta = std::acos(z);
    const double r = 0.4 * (1.0 + 0.08 * std::sin(5 * theta) * std::sin(3 * phi));
    const double s = std::sqrt(1 - z * z);
    SurfaceSample<Real> sample;
    sample.position = Point3<Real>(static_cast<Real>(0.5 + r * s * std::cos(phi)),
                                   static_cast<Real>(0.5 + r * s * std::sin(phi)), static_cast<Real>(0.5 + r * z));
    const double w = 4 * pi * 0.16 / kSamples;
    sample.normal = Point3<Real>(static_cast<Real>(w * s * std::cos(phi)), static_cast<Real>(w * s * std::sin(phi)),
                                 static_cast<Real>(w * z));
    samples.push_back(sample);
  }
  return samples;
}

template <int Degree, class Real>
struct System {
  std::unique_ptr<ColorOctree<Degree, Real>> tree;
  SparseMatrix<Real> matrix;
  DenseVector<Point3<Real>> rhs;
};

// One system per build, depth and mass weight, built on first use.
template <int Degree, class Real>
System<Degree, Real>& system(int depth, double massWeight) {
  static std::map<std::pair<int, double>, std::unique_ptr<System<Degree, Real>>> systems;
  auto& slot = systems[{depth, massWeight}];
  if (slot) return *slot;
  systems.clear();  // one tree per real type at a time
  auto& s = systems[{depth, massWeight}];
  s = std::make_unique<System<Degree, Real>>();
  s->tree = std::make_unique<ColorOctree<Degree, Real>>();
  const std::vector<SurfaceSample<Real>> samples = sphereSamples<Real>();
  const int D = ColorOctree<Degree, Real>::finestDepth(depth);
  s->tree->usePointSamples = true;
  s->tree->addSamples(samples, std::vector<std::int32_t>(samples.size(), 0), D, false);
  s->tree->finishTree(D, 1e-5);
  s->matrix = bandmatrix::bandMatrix(*s->tree, massWeight);
  DenseVector<Point3<Real>> truth(static_cast<std::uint64_t>(s->tree->functionCount.back()));
  for (Point3<Real>& p : truth) p = Point3<Real>(static_cast<Real>(uniform()), static_cast<Real>(uniform()),
                                                  static_cast<Real>(uniform()));
  s->rhs = s->matrix.multiply(truth);
  return *s;
}

double massWeightOf(const benchmark::State& state) { return static_cast<double>(state.range(1)) / 1000.0; }

template <int Degree, class Real>
void BM_Coarsening(benchmark::State& state) {
  System<Degree, Real>& s = system<Degree, Real>(static_cast<int>(state.range(0)), massWeightOf(state));
  ColorOctree<Degree, Real>& tree = *s.tree;
  const std::int32_t D = static_cast<std::int32_t>(tree.functionCount.size()) - 1;
  std::int64_t coarseEntries = 0;
  for (auto _ : state) {
    std::vector<RestrictionOperator<Real>> R(static_cast<std::size_t>(D) + 1);
    std::vector<SparseMatrix<Real>> M(static_cast<std::size_t>(D));
    const double start = platform::wallClockSeconds();
    for (std::int32_t d = 1; d <= D; ++d) tree.setRestriction(d, R[d]);
    const double restricted = platform::wallClockSeconds();
    const std::int64_t startBytes = platform::committedPrivateBytes();
    std::int64_t peakBytes = 0;
    {
      benchscene::PeakMemoryWatch watch;
      for (std::int32_t d = D; d >= 1; --d) tree.setCoarseMatrix(d == D ? s.matrix : M[d], R[d], d, M[d - 1]);
      peakBytes = watch.stopAndRead();
    }
    const double coarsened = platform::wallClockSeconds();
    state.counters["coarsenPeakMB"] = static_cast<double>(peakBytes - startBytes) * kMB;
    state.counters["restrictS"] = restricted - start;
    state.counters["coarsenS"] = coarsened - restricted;
    coarseEntries = 0;
    for (const SparseMatrix<Real>& m : M) coarseEntries += m.entryCount();
  }
  state.counters["functions"] = tree.functionCount.back();
  state.counters["entries"] = static_cast<double>(s.matrix.entryCount());
  state.counters["coarseEntries"] = static_cast<double>(coarseEntries);
  state.counters["matrixMB"] = static_cast<double>(s.matrix.entryCount()) * sizeof(SparseEntry<Real>) * kMB;
  state.counters["coarseMB"] = static_cast<double>(coarseEntries) * sizeof(SparseEntry<Real>) * kMB;
}

template <int Degree, class Real>
void BM_Cycles(benchmark::State& state) {
  System<Degree, Real>& s = system<Degree, Real>(static_cast<int>(state.range(0)), massWeightOf(state));
  double ratio[6] = {1, 0, 0, 0, 0, 0};
  for (auto _ : state) {
    for (int cycles : {1, 2, 5}) {
      DenseVector<Point3<Real>> x;
      double bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime;
      const double start = platform::wallClockSeconds();
      s.tree->solveMultigrid(s.matrix, s.rhs, x, 10, cycles, 1.0f, 0, bNorm2, rNorm2, xNorm2, transferTime, setupTime,
                             relaxTime, 3.0f);
      const double total = platform::wallClockSeconds() - start;
      ratio[cycles] = std::sqrt(rNorm2 / bNorm2);
      if (cycles == 1) {
        state.counters["setupS"] = setupTime;
        state.counters["cycleS"] = relaxTime + transferTime;
        state.counters["solve1S"] = total;
      }
    }
  }
  state.counters["functions"] = s.tree->functionCount.back();
  state.counters["ratio1"] = ratio[1];
  state.counters["ratio2"] = ratio[2];
  state.counters["ratio5"] = ratio[5];
  state.counters["perCycle1"] = ratio[1];
  state.counters["perCycle2"] = ratio[2] / ratio[1];
  state.counters["perCycle3to5"] = std::cbrt(ratio[5] / ratio[2]);
}

// Depth and mass weight (thousandths).
void cases(benchmark::internal::Benchmark* b) {
  for (int depth : {7, 8, 9})
    for (int mass : {1000, 0}) b->Args({depth, mass});
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_Coarsening, 2, float)->Apply(cases);
BENCHMARK_TEMPLATE(BM_Coarsening, 1, double)->Apply(cases);
BENCHMARK_TEMPLATE(BM_Cycles, 2, float)->Apply(cases);
BENCHMARK_TEMPLATE(BM_Cycles, 1, double)->Apply(cases);

}  // namespace

BENCHMARK_MAIN();
