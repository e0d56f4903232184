// The assembled colour system solved as a run solves it, over a sphere of
// radius 0.4 round the cube's centre meshed with 998,000 triangles (the
// test fixtures' latitude-longitude sphere, 1000 segments by 500 rings), at
// depths 7, 8 and 9, in the dual/float and primal/double builds, on the
// exact path (clipped triangles) and on the sample path (1,000,000 random
// surface samples, as --monteCarlo 1000000 --noTSamples gives them).
//
// Every triangle's colour function is one linear field over space (each
// channel between about 30 and 230 on the sphere), restricted to the
// triangle's plane as the run restricts it. The system has the default
// weights (gradient term only) or gWeight 0 (value term only), the third
// argument of each case; the solve has the default settings (iters 10,
// iMultiplier 3, relaxation 1).
//
// Per case:
//   constraintsS, matrixS - the right-hand side and the matrix builder;
//   solveS                - the solve with one cycle (the default), of it
//                           setupS (restrictions, coarse matrices,
//                           diagonals) and cycleS (sweeps and transfers);
//   items                 - clipped triangles or samples in the tree;
//   functions, entries    - finest functions and matrix entries;
//   nsPerFunction         - constraints + matrix + one-cycle solve, per
//                           finest function (flat over the depths when
//                           the work grows linearly);
//   ratio1, ratio2, ratio5 - |Mx - b| / |b| after 1, 2 and 5 cycles, and
//   factor1, factor2, factor3to5 - the reduction of the first cycle, of the
//                           second, and the mean of cycles 3 to 5;
//   baseMB, peakMB        - memory in use before the case (mesh and tree)
//                           and the largest reading during it (after the
//                           right-hand side, the matrix and inside the
//                           solve, as the run measures).
// The first case of a depth and path also reports treeS. One case alone:
//   bench_color_system_real_solve --benchmark_filter='BM_RealSolve<2, float>/8/0/1000'
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/MeshStage.h"
#include "app/SolveStage.h"
#include "app/SurfaceSamples.h"
#include "console/MemoryUsage.h"
#include "geometry/LinearColorField.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"

namespace {

constexpr int kRandomSamples = 1000000;
constexpr double kCutOff = 1e-5;  // the default --cutOff

// The sphere in the unit cube as a prepared mesh (no vertex normals: the
// samples of the sample path are random ones only).
const PreparedMesh& sphereMesh() {
  static const PreparedMesh mesh = [] {
    fixture::Scene scene;
    scene.sphere = fixture::Sphere{{0, 0, 0}, 1.0};
    const fixture::PolygonMesh polygons = fixture::surfaceMesh(scene, {1000, 500, 1});
    PreparedMesh m;
    for (const fixture::Vec3& p : polygons.vertices) {
      MeshVertex v{};
      v[0] = static_cast<float>(0.5 + 0.4 * p.x);
      v[1] = static_cast<float>(0.5 + 0.4 * p.y);
      v[2] = static_cast<float>(0.5 + 0.4 * p.z);
      m.vertices.push_back(v);
    }
    for (const auto& t : polygons.triangles()) m.triangles.push_back(Triangle{t[0], t[1], t[2]});
    return m;
  }();
  return mesh;
}

// colour(p) = G^T p - offset, between about 30 and 230 on the sphere.
template <class Real>
std::vector<LinearColorField<Real>> colourFunctions(const PreparedMesh& mesh) {
  LinearColorField<Real> field;
  const double gradient[3][3] = {{200, -120, 40}, {-60, 150, 90}, {100, 30, -180}};
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) field.gradient[i][c] = static_cast<Real>(gradient[i][c]);
  for (int c = 0; c < 3; ++c)
    field.offset[c] = static_cast<Real>(0.5 * (gradient[0][c] + gradient[1][c] + gradient[2][c]) - 130);
  std::vector<LinearColorField<Real>> functions(mesh.triangles.size(), field);
  projectToTrianglePlanes(mesh, functions);
  return functions;
}

// One tree per real type at a time: the one of the last depth and path.
template <int Degree, class Real>
struct TreeCache {
  int depth = -1;
  bool samplePath = false;
  std::unique_ptr<ColorOctree<Degree, Real>> tree;
  double seconds = 0;
};

template <int Degree, class Real>
TreeCache<Degree, Real>& treeFor(int depth, bool samplePath, bool& built) {
  static TreeCache<Degree, Real> cache;
  built = false;
  if (cache.tree && cache.depth == depth && cache.samplePath == samplePath) return cache;
  const PreparedMesh& mesh = sphereMesh();
  cache.tree.reset();
  cache.tree = std::make_unique<ColorOctree<Degree, Real>>();
  cache.depth = depth;
  cache.samplePath = samplePath;
  const double start = platform::wallClockSeconds();
  if (samplePath) {
    std::vector<SurfaceSample<Real>> samples;
    std::vector<std::int32_t> sources;
    buildSurfaceSamples<Real>(mesh.vertices, mesh.triangles, SampleChoice{kRandomSamples, false, false, true},
                              samples, sources);
    const int D = ColorOctree<Degree, Real>::finestDepth(depth);
    cache.tree->usePointSamples = true;
    cache.tree->addSamples(samples, sources, D, false);
    cache.tree->finishTree(D, kCutOff);
  } else {
    cache.tree->buildFromMesh(mesh.vertices, mesh.triangles, depth, kCutOff);
  }
  cache.seconds = platform::wallClockSeconds() - start;
  built = true;
  return cache;
}

template <int Degree, class Real>
void BM_RealSolve(benchmark::State& state) {
  using Point = Point3<Real>;
  const int depth = static_cast<int>(state.range(0));
  const bool samplePath = state.range(1) != 0;
  const float gWeight = static_cast<float>(state.range(2)) / 1000.0f;
  const FitTerms terms = fitTerms(0.0f, gWeight);
  bool built = false;
  TreeCache<Degree, Real>& cache = treeFor<Degree, Real>(depth, samplePath, built);
  ColorOctree<Degree, Real>& tree = *cache.tree;
  if (built) state.counters["treeS"] = cache.seconds;
  const std::vector<LinearColorField<Real>> functions = colourFunctions<Real>(sphereMesh());

  for (auto _ : state) {
    peakMemoryMB<Degree, Real>() = 0;
    state.counters["baseMB"] = measureMemoryMB<Degree, Real>();

    const double t0 = platform::wallClockSeconds();
    DenseVector<Point> b;
    {
      std::vector<Point> constraints;
      if (terms == FitTerms::valueOnly) {
        tree.setValueConstraints(functions, depth, constraints, false);
      } else {
        std::vector<ColorGradient<Real>> gradients(functions.size());
        for (std::size_t l = 0; l < functions.size(); ++l) gradients[l] = functions[l].gradient;
        tree.setGradientConstraints(gradients, depth, constraints, false);
      }
      b.resize(constraints.size());
      for (std::size_t i = 0; i < constraints.size(); ++i) b[i] = constraints[i];
    }
    const double t1 = platform::wallClockSeconds();
    measureMemoryMB<Degree, Real>();
    SparseMatrix<Real> matrix;
    if (terms == FitTerms::valueOnly)
      tree.setValueMatrix(depth, matrix, false);
    else
      tree.setGradientMatrix(depth, matrix, false);
    const double t2 = platform::wallClockSeconds();
    measureMemoryMB<Degree, Real>();

    double ratio[6] = {1, 0, 0, 0, 0, 0};
    double solveSeconds = 0;
    for (int cycles : {1, 2, 5}) {
      DenseVector<Point> x;
      double bNorm2, rNorm2, xNorm2, transferTime, setupTime, relaxTime;
      const double start = platform::wallClockSeconds();
      tree.solveMultigrid(matrix, b, x, 10, cycles, 1.0f, 0, bNorm2, rNorm2, xNorm2, transferTime, setupTime,
                          relaxTime, 3.0f);
      const double seconds = platform::wallClockSeconds() - start;
      measureMemoryMB<Degree, Real>();
      ratio[cycles] = residualRatio(bNorm2, rNorm2);
      if (cycles == 1) {
        solveSeconds = seconds;
        state.counters["solveS"] = seconds;
        state.counters["setupS"] = setupTime;
        state.counters["cycleS"] = relaxTime + transferTime;
      }
    }
    const double functionCount = tree.functionCount.back();
    state.SetIterationTime((t2 - t0) + solveSeconds);
    state.counters["constraintsS"] = t1 - t0;
    state.counters["matrixS"] = t2 - t1;
    state.counters["items"] =
        static_cast<double>(samplePath ? tree.samples.size() : tree.triangles.size());
    state.counters["functions"] = functionCount;
    state.counters["entries"] = static_cast<double>(matrix.entryCount());
    state.counters["nsPerFunction"] = ((t2 - t0) + solveSeconds) * 1e9 / functionCount;
    state.counters["ratio1"] = ratio[1];
    state.counters["ratio2"] = ratio[2];
    state.counters["ratio5"] = ratio[5];
    state.counters["factor1"] = 1 / ratio[1];
    state.counters["factor2"] = ratio[1] / ratio[2];
    state.counters["factor3to5"] = std::cbrt(ratio[2] / ratio[5]);
    state.counters["peakMB"] = peakMemoryMB<Degree, Real>();
  }
}

// Depth, path (0 triangles, 1 samples), gWeight in thousandths; the cases
// of one depth and path run one after another so that they share a tree.
void cases(benchmark::internal::Benchmark* b) {
  for (int depth : {7, 8, 9})
    for (int samplePath : {0, 1})
      for (int gWeight : {1000, 0}) b->Args({depth, samplePath, gWeight});
  b->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
}

BENCHMARK_TEMPLATE(BM_RealSolve, 2, float)->Apply(cases);
BENCHMARK_TEMPLATE(BM_RealSolve, 1, double)->Apply(cases);

}  // namespace

BENCHMARK_MAIN();
