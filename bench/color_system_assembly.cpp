// Assembling the finest-depth colour system (right-hand side and matrix)
// over a sphere-like mesh of about a million triangles, at depths 7, 8 and
// 9, on the exact path (clipped triangles, 24 points each) and from a
// million Monte-Carlo samples, in the dual/float and primal/double builds.
// Each run times the gradient-only builders (what the default weights
// choose) and the combined builders, and reports:
//   functions      - finest functions (matrix rows);
//   entries        - stored matrix entries after compaction;
//   gradRhsS, gradMatS, bothRhsS, bothMatS - seconds of each builder;
//   gradNsPerFn    - gradient right-hand side and matrix time per finest
//                    function (ns);
//   peakMB         - the largest committed private memory during the
//                    gradient matrix build (the first matrix of the
//                    process), sampled every millisecond;
//   matrixAddedMB  - that peak minus the memory in use before it (the slot
//                    form of the rows);
//   matrixMB       - what the finished matrix holds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/SphereBenchScene.h"
#include "geometry/LinearColorField.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"
#include "solver/SparseMatrix.h"

namespace {

using benchscene::kMB;

template <class Real>
std::vector<LinearColorField<Real>> colourFields(std::size_t count) {
  std::vector<LinearColorField<Real>> fields(count);
  platform::srand(1);
  for (LinearColorField<Real>& field : fields) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) field.gradient[i][j] = static_cast<Real>(platform::rand() % 200 - 100);
    for (int j = 0; j < 3; ++j) field.offset[j] = static_cast<Real>(-(platform::rand() % 255));
  }
  return fields;
}

template <int Degree, class Real>
void assemble(benchmark::State& state, ColorOctree<Degree, Real>& tree, int depth) {
  const std::vector<LinearColorField<Real>> fields = colourFields<Real>(benchscene::sphereMesh().triangles.size());
  std::vector<ColorGradient<Real>> gradients;
  for (const LinearColorField<Real>& field : fields) gradients.push_back(field.gradient);
  const Real vWeight = static_cast<Real>(1 << (2 * depth)), gWeight = 1;
  for (auto _ : state) {
    std::vector<Point3<Real>> b;
    const double t0 = platform::wallClockSeconds();
    tree.setGradientConstraints(gradients, depth, b, false);
    const double t1 = platform::wallClockSeconds();
    // The first matrix of the process: its memory is all new.
    std::int64_t before, peak, after, entries;
    {
      SparseMatrix<Real> matrix;
      before = platform::committedPrivateBytes();
      benchscene::PeakMemoryWatch watch;
      tree.setGradientMatrix(depth, matrix, false);
      peak = watch.stopAndRead();
      after = platform::committedPrivateBytes();
      entries = matrix.entryCount();
    }
    const double t2 = platform::wallClockSeconds();
    tree.setValueGradientConstraints(fields, vWeight, gWeight, depth, b, false);
    const double t3 = platform::wallClockSeconds();
    {
      SparseMatrix<Real> matrix;
      tree.setValueGradientMatrix(depth, matrix, vWeight, gWeight, false);
    }
    const double t4 = platform::wallClockSeconds();
    state.SetIterationTime(t4 - t0);

    const double functions = tree.functionCount.back();
    state.counters["functions"] = functions;
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["gradRhsS"] = t1 - t0;
    state.counters["gradMatS"] = t2 - t1;
    state.counters["bothRhsS"] = t3 - t2;
    state.counters["bothMatS"] = t4 - t3;
    state.counters["gradNsPerFn"] = ((t1 - t0) + (t2 - t1)) * 1e9 / functions;
    state.counters["peakMB"] = static_cast<double>(peak) * kMB;
    state.counters["matrixAddedMB"] = static_cast<double>(peak - before) * kMB;
    state.counters["matrixMB"] = static_cast<double>(after - before) * kMB;
  }
}

template <int Degree, class Real>
void BM_ExactPath(benchmark::State& state) {
  const benchscene::Mesh& mesh = benchscene::sphereMesh();
  const int depth = static_cast<int>(state.range(0));
  auto tree = std::make_unique<ColorOctree<Degree, Real>>();
  tree->buildFromMesh(mesh.vertices, mesh.triangles, depth, 1e-5);
  state.counters["items"] = static_cast<double>(tree->triangles.size());
  assemble(state, *tree, depth);
}

template <int Degree, class Real>
void BM_SamplePath(benchmark::State& state) {
  const benchscene::SampleSet<Real>& set = benchscene::surfaceSamples<Real>();
  const int depth = static_cast<int>(state.range(0));
  const int D = ColorOctree<Degree, Real>::finestDepth(depth);
  auto tree = std::make_unique<ColorOctree<Degree, Real>>();
  tree->usePointSamples = true;
  tree->addSamples(set.samples, set.sources, D, false);
  tree->finishTree(D, 1e-5);
  state.counters["items"] = static_cast<double>(tree->samples.size());
  assemble(state, *tree, depth);
}

void depths(benchmark::internal::Benchmark* b) {
  b->Arg(7)->Arg(8)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_TEMPLATE(BM_ExactPath, 2, float)->Apply(depths);
BENCHMARK_TEMPLATE(BM_ExactPath, 1, double)->Apply(depths);
BENCHMARK_TEMPLATE(BM_SamplePath, 2, float)->Apply(depths);
BENCHMARK_TEMPLATE(BM_SamplePath, 1, double)->Apply(depths);

}  // namespace

BENCHMARK_MAIN();
