// Closest-point queries against a scan mesh: building the kd-tree over the
// scan's vertices, the nearest-vertex search alone, and the full closest
// point on the triangles around that vertex, for batches of 1,000,000 query
// points near the surface: in random order, in raster order (as the corners
// of a mesh's triangles come, one after the other nearby), and farther from
// the surface.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "io/KdTree.h"
#include "io/ScanMesh.h"
#include "platform/Platform.h"

namespace {

constexpr int kGrid = 500;  // 250,000 vertices, 498,002 triangles
constexpr int kQueries = 1000000;

float height(float x, float y) { return 0.1f * std::sin(6.0f * x) * std::cos(5.0f * y); }

// A uniform value in [0, 1) from two draws of the 15-bit generator.
float uniform() {
  const int high = platform::rand(), low = platform::rand();
  return static_cast<float>((high << 15 | low) / 1073741824.0);
}

// A height field over the unit square, slightly jittered, coloured by position.
ScanMesh& scan() {
  static ScanMesh* mesh = [] {
    platform::srand(1);
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
    const float step = 1.0f / (kGrid - 1);
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        MeshVertex v;
        v[0] = (i + 0.3f * (uniform() - 0.5f)) * step;
        v[1] = (j + 0.3f * (uniform() - 0.5f)) * step;
        v[2] = height(v[0], v[1]);
        v[3] = 255 * v[0], v[4] = 255 * v[1], v[5] = 128;
        vertices.push_back(v);
      }
    for (int j = 0; j + 1 < kGrid; ++j)
      for (int i = 0; i + 1 < kGrid; ++i) {
        const int a = j * kGrid + i;
        Triangle lower, upper;
        lower[0] = a, lower[1] = a + 1, lower[2] = a + kGrid;
        upper[0] = a + 1, upper[1] = a + kGrid + 1, upper[2] = a + kGrid;
        triangles.push_back(lower);
        triangles.push_back(upper);
      }
    ScanMesh* s = new ScanMesh(std::move(vertices), std::move(triangles));
    s->setKdTree();
    s->setViewDirection();
    s->buildVertexTriangles();
    return s;
  }();
  return *mesh;
}

// Query points over the square at up to `offset` above or below the surface,
// at random or row by row on a jittered 1000 x 1000 raster.
std::vector<Point3<float>> queries(float offset, bool rasterOrder = false) {
  platform::srand(2);
  std::vector<Point3<float>> points(kQueries);
  for (int i = 0; i < kQueries; ++i) {
    Point3<float>& p = points[i];
    if (rasterOrder) {
      p.x = (i % 1000 + uniform()) / 1000;
      p.y = (i / 1000 + uniform()) / 1000;
    } else {
      p.x = uniform();
      p.y = uniform();
    }
    p.z = height(p.x, p.y) + offset * (2 * uniform() - 1);
  }
  return points;
}

void BM_KdTreeBuild(benchmark::State& state) {
  const ScanMesh& mesh = scan();
  for (auto _ : state) {
    KdTree tree(mesh.vertices.data(), static_cast<int>(mesh.vertices.size()));
    benchmark::DoNotOptimize(tree.root());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.vertices.size()));
}
BENCHMARK(BM_KdTreeBuild)->Unit(benchmark::kMillisecond);

// Arguments: the largest distance of the query points from the surface, in
// grid spacings (1, 10, 100), and 1 for raster order, 0 for random order.
std::vector<Point3<float>> queriesFor(const benchmark::State& state) {
  return queries(static_cast<float>(state.range(0)) / (kGrid - 1), state.range(1) != 0);
}

void BM_KdTreeNearest(benchmark::State& state) {
  const ScanMesh& mesh = scan();
  const std::vector<Point3<float>> points = queriesFor(state);
  const float radius = mesh.kdTree->boundingRadius();
  for (auto _ : state) {
    std::int64_t found = 0;
    for (const Point3<float>& p : points) {
      KdQuery query;
      query.point[0] = p.x, query.point[1] = p.y, query.point[2] = p.z;
      query.radius2 = radius * radius;
      query.radius = std::sqrt(query.radius2);
      mesh.kdTree->nearest(query);
      found += query.best != nullptr;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_KdTreeNearest)
    ->ArgNames({"spacings", "raster"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ScanMeshClosestPoint(benchmark::State& state) {
  ScanMesh& mesh = scan();
  const std::vector<Point3<float>> points = queriesFor(state);
  for (auto _ : state) {
    std::int64_t hits = 0;
    MeshVertex hit;
    float w0, w1, w2;
    for (const Point3<float>& p : points) hits += mesh.closestPoint(p, hit, w0, w1, w2) >= 0;
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_ScanMeshClosestPoint)
    ->ArgNames({"spacings", "raster"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
