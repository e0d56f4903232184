// The mesh preparation passes (unused-vertex removal, unit cube fit, vertex
// normals, one midpoint subdivision pass, and all four in a row) on closed
// torus meshes of about 1,000,000 and 2,000,000 triangles, and the removal of
// triangles at unusable normals on a fan of 100,000 to 400,000 triangle pairs
// whose outer vertices have zero normals (every removal touches the hub). Besides the time
// each benchmark reports the triangle rate and the peak heap that the pass's
// mesh and its working memory take (from counting operator new).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "app/MeshCleanup.h"
#include "bench/CountedHeap.h"
#include "io/MeshPreparation.h"
#include "io/MidpointSubdivision.h"

namespace {

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

// A torus of rings x segments used vertices and 2 x rings x segments
// triangles; after every 15 used vertices the array holds one that no
// triangle uses.
Mesh torus(int rings, int segments) {
  Mesh mesh;
  std::vector<std::int32_t> index(static_cast<std::size_t>(rings) * segments);
  const double pi = 3.14159265358979323846;
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const double u = 2 * pi * r / rings, v = 2 * pi * s / segments;
      const double radius = 3 + std::cos(v);
      MeshVertex vertex;
      vertex[0] = static_cast<float>(radius * std::cos(u));
      vertex[1] = static_cast<float>(radius * std::sin(u));
      vertex[2] = static_cast<float>(std::sin(v));
      if (mesh.vertices.size() % 16 == 15) mesh.vertices.push_back(MeshVertex());
      index[static_cast<std::size_t>(r) * segments + s] = static_cast<std::int32_t>(mesh.vertices.size());
      mesh.vertices.push_back(vertex);
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      auto at = [&](int rr, int ss) {
        return index[static_cast<std::size_t>(rr % rings) * segments + ss % segments];
      };
      Triangle a, b;
      a[0] = at(r, s), a[1] = at(r + 1, s), a[2] = at(r + 1, s + 1);
      b[0] = at(r, s), b[1] = at(r + 1, s + 1), b[2] = at(r, s + 1);
      mesh.triangles.push_back(a);
      mesh.triangles.push_back(b);
    }
  }
  return mesh;
}

// The input of a pass, made once per size: the raw torus, or the torus after
// the passes that come before `stage`.
enum Stage { kRaw, kCompacted, kFitted, kWithNormals };

const Mesh& meshFor(std::int64_t triangles, Stage stage) {
  static std::map<std::pair<std::int64_t, int>, Mesh> cache;
  auto found = cache.find({triangles, stage});
  if (found != cache.end()) return found->second;
  Mesh mesh = torus(1000, static_cast<int>(triangles / 2000));
  Point3<double> corner;
  double edge;
  if (stage >= kCompacted) removeUnusedVertices(mesh.vertices, mesh.triangles);
  if (stage >= kFitted) fitToUnitCube(mesh.vertices, 1.1, corner, edge);
  if (stage >= kWithNormals) computeVertexNormals(mesh.vertices, mesh.triangles, true);
  return cache.emplace(std::make_pair(triangles, int(stage)), std::move(mesh)).first->second;
}

// Pairs (0, a, b), (0, b, a) round a hub vertex 0 with a usable normal;
// the pairs' normals cancel at their outer vertices.
Mesh zeroNormalFan(std::int64_t pairs) {
  Mesh mesh;
  mesh.vertices.resize(static_cast<std::size_t>(1 + 2 * pairs));
  mesh.vertices[0][5] = 1.0f;
  for (std::int32_t i = 0; i < pairs; ++i) {
    mesh.triangles.push_back(Triangle{{0, 1 + 2 * i, 2 + 2 * i}});
    mesh.triangles.push_back(Triangle{{0, 2 + 2 * i, 1 + 2 * i}});
  }
  return mesh;
}

// Runs `pass` on a fresh copy of the input per iteration; the copy is not
// timed.
template <class Pass>
void runPass(benchmark::State& state, const Mesh& input, Pass pass) {
  std::size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::size_t before = countedheap::heapInUse();
    Mesh mesh = input;
    countedheap::startPeak();
    state.ResumeTiming();
    pass(mesh);
    benchmark::DoNotOptimize(mesh.vertices.data());
    benchmark::DoNotOptimize(mesh.triangles.data());
    state.PauseTiming();
    peak = std::max(peak, countedheap::peakSince(before));
    state.ResumeTiming();
  }
  state.counters["triangles"] = static_cast<double>(input.triangles.size());
  state.counters["tri/s"] = benchmark::Counter(static_cast<double>(input.triangles.size()),
                                               benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peakMB"] = static_cast<double>(peak) / 1048576.0;
}

void removeUnused(Mesh& m) { removeUnusedVertices(m.vertices, m.triangles); }
void fit(Mesh& m) {
  Point3<double> corner;
  double edge;
  fitToUnitCube(m.vertices, 1.1, corner, edge);
}
void normals(Mesh& m) { computeVertexNormals(m.vertices, m.triangles, true); }
void subdivide(Mesh& m) { subdivideMidpoints(m.vertices, m.triangles); }

void BM_RemoveUnusedVertices(benchmark::State& state) {
  runPass(state, meshFor(state.range(0), kRaw), removeUnused);
}
void BM_FitToUnitCube(benchmark::State& state) {
  runPass(state, meshFor(state.range(0), kCompacted), fit);
}
void BM_ComputeVertexNormals(benchmark::State& state) {
  runPass(state, meshFor(state.range(0), kFitted), normals);
}
void BM_SubdivideMidpoints(benchmark::State& state) {
  runPass(state, meshFor(state.range(0), kWithNormals), subdivide);
}
void BM_AllFourPasses(benchmark::State& state) {
  runPass(state, meshFor(state.range(0), kRaw), [](Mesh& m) {
    removeUnused(m);
    fit(m);
    normals(m);
    subdivide(m);
  });
}
void BM_RemoveTrianglesAtBadNormalsFan(benchmark::State& state) {
  static std::map<std::int64_t, Mesh> fans;
  auto found = fans.find(state.range(0));
  if (found == fans.end()) found = fans.emplace(state.range(0), zeroNormalFan(state.range(0))).first;
  runPass(state, found->second, [](Mesh& m) { removeTrianglesAtBadNormals(m.vertices, m.triangles); });
}

}  // namespace

#define MESH_SIZES ->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(5)
BENCHMARK(BM_RemoveUnusedVertices) MESH_SIZES;
BENCHMARK(BM_FitToUnitCube) MESH_SIZES;
BENCHMARK(BM_ComputeVertexNormals) MESH_SIZES;
BENCHMARK(BM_SubdivideMidpoints) MESH_SIZES;
BENCHMARK(BM_AllFourPasses) MESH_SIZES;
BENCHMARK(BM_RemoveTrianglesAtBadNormalsFan)
    ->Arg(100000)
    ->Arg(200000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK_MAIN();
