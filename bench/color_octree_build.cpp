// Building the finished colour octree over a sphere-like mesh of about a
// million triangles in the unit cube, at depths 8 and 9: on the exact path
// (triangles clipped into the finest cells) and from a million Monte-Carlo
// surface samples. Each run reports, besides its time:
//   peakMB  - the largest committed private memory seen while it ran,
//             sampled every millisecond by a watcher thread;
//   addedMB - that peak minus the memory in use before the build (the mesh
//             and the samples are already there);
//   treeMB  - what the finished tree holds on to;
//   nodes, functions - the tree's node count and finest function count.
// Freed heap memory stays committed to the process, so the memory figures
// are only meaningful for one case per process:
//   bench_color_octree_build --benchmark_filter='BM_ExactPath<2, float>/9'
// The triangle-mode figures count the final clipped triangles (items) and
// the vertices made by cutting (cutVertices).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "bench/SphereBenchScene.h"
#include "geometry/MeshTypes.h"
#include "geometry/RandomSurfacePoints.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"

namespace {

using namespace benchscene;

template <int Degree, class Real>
void report(benchmark::State& state, ColorOctree<Degree, Real>& tree, std::int64_t before, std::int64_t peak,
            std::int64_t after) {
  state.counters["peakMB"] = static_cast<double>(peak) * kMB;
  state.counters["addedMB"] = static_cast<double>(peak - before) * kMB;
  state.counters["treeMB"] = static_cast<double>(after - before) * kMB;
  state.counters["nodes"] = tree.root.nodeCount();
  state.counters["functions"] = tree.functionCount.back();
  state.counters["items"] = static_cast<double>(tree.usePointSamples ? tree.samples.size() : tree.triangles.size());
  if (!tree.usePointSamples)
    state.counters["cutVertices"] = static_cast<double>(tree.vertexPositions.size() - sphereMesh().vertices.size());
}

template <int Degree, class Real>
void BM_ExactPath(benchmark::State& state) {
  const Mesh& mesh = sphereMesh();
  const int depth = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto tree = std::make_unique<ColorOctree<Degree, Real>>();
    const std::int64_t before = platform::committedPrivateBytes();
    PeakMemoryWatch watch;
    tree->buildFromMesh(mesh.vertices, mesh.triangles, depth, 1e-5);
    const std::int64_t peak = watch.stopAndRead();
    state.PauseTiming();
    report(state, *tree, before, peak, platform::committedPrivateBytes());
    tree.reset();
    state.ResumeTiming();
  }
}

template <int Degree, class Real>
void BM_SamplePath(benchmark::State& state) {
  const SampleSet<Real>& set = surfaceSamples<Real>();
  const int depth = static_cast<int>(state.range(0));
  const int D = ColorOctree<Degree, Real>::finestDepth(depth);
  for (auto _ : state) {
    auto tree = std::make_unique<ColorOctree<Degree, Real>>();
    const std::int64_t before = platform::committedPrivateBytes();
    PeakMemoryWatch watch;
    tree->usePointSamples = true;
    tree->addSamples(set.samples, set.sources, D, false);
    tree->finishTree(D, 1e-5);
    const std::int64_t peak = watch.stopAndRead();
    state.PauseTiming();
    report(state, *tree, before, peak, platform::committedPrivateBytes());
    tree.reset();
    state.ResumeTiming();
  }
}

void depths(benchmark::internal::Benchmark* b) {
  b->Arg(8)->Arg(9)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_ExactPath, 2, float)->Apply(depths);
BENCHMARK_TEMPLATE(BM_ExactPath, 2, double)->Apply(depths);
BENCHMARK_TEMPLATE(BM_ExactPath, 1, float)->Apply(depths);
BENCHMARK_TEMPLATE(BM_SamplePath, 2, float)->Apply(depths);
BENCHMARK_TEMPLATE(BM_SamplePath, 1, float)->Apply(depths);

}  // namespace

BENCHMARK_MAIN();
