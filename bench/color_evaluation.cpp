// Evaluating the solved colour field at about a million mesh vertices, and
// integrating it over the surface, on a finished depth-9 colour octree in
// the four builds. The tree is built (not timed) from a closed cube-sphere
// mesh of about two million triangles whose vertices are the evaluation
// points, as in a run; the coefficients are random colours.
//   vertices/s  - evaluation throughput;
//   probed      - share of vertices whose leaf lies above the finest depth
//                 (their neighbours are found by 27 point locations);
//   functions   - the finest function count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/MeshTypes.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"

namespace {

constexpr int kFaceCells = 408;  // per cube-face edge: 6 * 409^2 = 1,003,686 vertices
constexpr int kDepth = 9;

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

// The six faces of a cube, each a grid of kFaceCells^2 squares split into
// two triangles, pushed out onto a sphere of radius about 0.4 around the
// unit cube's centre with a gentle relief. Grid points on shared cube edges
// are one vertex per face.
const Mesh& cubeSphere() {
  static const Mesh mesh = [] {
    Mesh m;
    const int n = kFaceCells;
    for (int face = 0; face < 6; ++face) {
      const int axis = face / 2;
      const double side = face % 2 == 0 ? -1.0 : 1.0;
      const std::int32_t first = static_cast<std::int32_t>(m.vertices.size());
      for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
          double d[3];
          d[axis] = side;
          d[(axis + 1) % 3] = -1.0 + 2.0 * i / n;
          d[(axis + 2) % 3] = -1.0 + 2.0 * j / n;
          const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
          const double r = 0.4 * (1.0 + 0.05 * std::sin(7 * d[0] / norm) * std::cos(5 * d[1] / norm));
          MeshVertex v;
          for (int a = 0; a < 3; ++a) v[a] = static_cast<float>(0.5 + r * d[a] / norm);
          m.vertices.push_back(v);
        }
      auto at = [&](int i, int j) { return first + static_cast<std::int32_t>(i * (n + 1) + j); };
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          Triangle lower, upper;
          lower[0] = at(i, j);
          lower[1] = at(i + 1, j);
          lower[2] = at(i + 1, j + 1);
          upper[0] = at(i, j);
          upper[1] = at(i + 1, j + 1);
          upper[2] = at(i, j + 1);
          m.triangles.push_back(lower);
          m.triangles.push_back(upper);
        }
    }
    return m;
  }();
  return mesh;
}

template <int Degree, class Real>
std::unique_ptr<ColorOctree<Degree, Real>> finishedTree(std::vector<Point3<Real>>& coefficients) {
  const Mesh& mesh = cubeSphere();
  auto tree = std::make_unique<ColorOctree<Degree, Real>>();
  tree->buildFromMesh(mesh.vertices, mesh.triangles, kDepth, 1e-5);
  coefficients.resize(static_cast<std::size_t>(tree->functionCount.back()));
  platform::srand(0);
  for (Point3<Real>& c : coefficients)
    for (int channel = 0; channel < 3; ++channel) c[channel] = static_cast<Real>(platform::rand() % 256);
  return tree;
}

template <int Degree, class Real>
void BM_EvaluateAtVertices(benchmark::State& state) {
  const Mesh& mesh = cubeSphere();
  std::vector<Point3<Real>> coefficients, colours;
  auto tree = finishedTree<Degree, Real>(coefficients);
  for (auto _ : state) {
    tree->evaluateAtVertices(mesh.vertices, coefficients, colours);
    benchmark::DoNotOptimize(colours.data());
  }
  const std::int32_t D = tree->root.subtreeHeight();
  std::size_t probed = 0;
  for (const MeshVertex& v : mesh.vertices) {
    const Point3<Real> p(static_cast<Real>(v[0]), static_cast<Real>(v[1]), static_cast<Real>(v[2]));
    if (tree->locateLeaf(p)->depth != D) ++probed;
  }
  state.counters["vertices/s"] = benchmark::Counter(static_cast<double>(mesh.vertices.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  state.counters["probed"] = static_cast<double>(probed) / static_cast<double>(mesh.vertices.size());
  state.counters["functions"] = static_cast<double>(coefficients.size());
}

template <int Degree, class Real>
void BM_IntegrateSolution(benchmark::State& state) {
  std::vector<Point3<Real>> coefficients;
  auto tree = finishedTree<Degree, Real>(coefficients);
  for (auto _ : state) benchmark::DoNotOptimize(tree->integrateSolution(coefficients, kDepth));
  state.counters["items"] = static_cast<double>(tree->triangles.size());
}

void once(benchmark::internal::Benchmark* b) { b->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK_TEMPLATE(BM_EvaluateAtVertices, 1, float)->Apply(once);
BENCHMARK_TEMPLATE(BM_EvaluateAtVertices, 1, double)->Apply(once);
BENCHMARK_TEMPLATE(BM_EvaluateAtVertices, 2, float)->Apply(once);
BENCHMARK_TEMPLATE(BM_EvaluateAtVertices, 2, double)->Apply(once);
BENCHMARK_TEMPLATE(BM_IntegrateSolution, 2, float)->Apply(once);
BENCHMARK_TEMPLATE(BM_IntegrateSolution, 1, double)->Apply(once);

}  // namespace

BENCHMARK_MAIN();
