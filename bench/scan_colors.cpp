// Per-triangle colour functions from scans already in memory, on both scan
// paths and in both real types: a sphere meshed with 499,142 triangles, seen
// by up to ten scanners round it, each a 500 x 500 range grid (or the scan
// mesh made from that grid, with its kd-tree). The scan count is the
// first argument, so the figures show how the time per triangle grows with
// it; the second is the order in which the triangles are visited (0: in a
// spatial order, the program's; 1: in file order), with the same results;
// the third is the mesh's file order (0: ring by ring round the sphere; 1:
// the same triangles shuffled, as in meshes merged from many pieces).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "geometry/TransformPoint.h"
#include "io/ScanColors.h"

namespace {

constexpr int kSide = 500;
constexpr int kMaxScans = 10;
constexpr double kPi = 3.14159265358979323846;
const Point3<double> kCubeCorner(-1.25, -1.25, -1.25);
constexpr double kCubeEdge = 2.5;

Point3<double> colorAt(const Point3<double>& p) {
  return Point3<double>(120 + 25 * p.x, 110 + 10 * p.x + 30 * p.y, 130 - 10 * p.x + 30 * p.z);
}

// The unit sphere at the origin, 707 segments by 354 rings, in the unit
// cube of corner (-1.25, -1.25, -1.25) and edge 2.5.
struct SphereMesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

const SphereMesh& sphereMesh() {
  static const SphereMesh mesh = [] {
    const int segments = 707, rings = 354;
    SphereMesh m;
    auto add = [&m](const Point3<double>& p) {
      MeshVertex v;
      for (int a = 0; a < 3; a++) v[a] = static_cast<float>((p[a] - kCubeCorner[a]) / kCubeEdge);
      m.vertices.push_back(v);
    };
    auto triangle = [&m](int a, int b, int c) {
      Triangle t;
      t[0] = a, t[1] = b, t[2] = c;
      m.triangles.push_back(t);
    };
    add(Point3<double>(0, 1, 0));
    for (int i = 1; i < rings; i++)
      for (int j = 0; j < segments; j++) {
        const double polar = kPi * i / rings, azimuth = 2 * kPi * j / segments;
        add(Point3<double>(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                           std::sin(polar) * std::sin(azimuth)));
      }
    add(Point3<double>(0, -1, 0));
    const int last = static_cast<int>(m.vertices.size()) - 1;
    auto ring = [segments](int i, int j) { return 1 + (i - 1) * segments + (j % segments); };
    for (int j = 0; j < segments; j++) {
      triangle(0, ring(1, j + 1), ring(1, j));
      triangle(last, ring(rings - 1, j), ring(rings - 1, j + 1));
    }
    for (int i = 1; i + 1 < rings; i++)
      for (int j = 0; j < segments; j++) {
        triangle(ring(i, j), ring(i, j + 1), ring(i + 1, j));
        triangle(ring(i, j + 1), ring(i + 1, j + 1), ring(i + 1, j));
      }
    return m;
  }();
  return mesh;
}

// The same triangles in a random order (a fixed one).
const SphereMesh& shuffledSphereMesh() {
  static const SphereMesh mesh = [] {
    SphereMesh m = sphereMesh();
    std::mt19937 random(7);
    std::shuffle(m.triangles.begin(), m.triangles.end(), random);
    return m;
  }();
  return mesh;
}

const SphereMesh& meshOf(const benchmark::State& state) {
  return state.range(2) == 0 ? sphereMesh() : shuffledSphereMesh();
}

// Scanner k of ten: at distance 4 from the origin, looking at it; its frame
// has z along the view, x to the right, y down.
XForm4x4<double> scannerPose(int k) {
  const double azimuth = 2 * kPi * k / kMaxScans, elevation = (k % 2 == 0) ? 0.4 : -0.3;
  const Point3<double> eye(4 * std::cos(elevation) * std::sin(azimuth), 4 * std::sin(elevation),
                           4 * std::cos(elevation) * std::cos(azimuth));
  const Point3<double> z = -eye / length(eye);
  Point3<double> x = cross(z, Point3<double>(0, -1, 0));
  x = x / length(x);
  const Point3<double> y = cross(z, x);
  XForm4x4<double> pose;
  pose.makeIdentity();
  for (int a = 0; a < 3; a++) {
    pose(a, 0) = x[a];
    pose(a, 1) = y[a];
    pose(a, 2) = z[a];
    pose(a, 3) = eye[a];
  }
  return pose;
}

// Ray-casts the sphere: cell (c, r) looks along ((c - 249.5) / f, (r - 249.5) / f, 1).
template <class Real>
RangeGrid<Real> castGrid(int k) {
  const XForm4x4<double> pose = scannerPose(k);
  RangeGrid<Real> grid;
  for (int i = 0; i < 16; i++) grid.transform.elements[i] = static_cast<Real>(pose.elements[i]);
  grid.indexGrid.resize(kSide, kSide);
  const double f = 0.5 * kSide / std::tan(16 * kPi / 180);
  const Point3<double> eye(pose(0, 3), pose(1, 3), pose(2, 3));
  for (int r = 0; r < kSide; r++)
    for (int c = 0; c < kSide; c++) {
      const Point3<double> local((c - 0.5 * (kSide - 1)) / f, (r - 0.5 * (kSide - 1)) / f, 1);
      Point3<double> d(0, 0, 0);
      for (int a = 0; a < 3; a++) d[a] = pose(a, 0) * local.x + pose(a, 1) * local.y + pose(a, 2) * local.z;
      const double b = dot(eye, d), aa = dot(d, d), cc = dot(eye, eye) - 1;
      const double disc = b * b - aa * cc;
      if (disc < 0) continue;
      const double t = (-b - std::sqrt(disc)) / aa;
      const Point3<double> hit = eye + d * t;
      GridVertex v;
      v.position = hit.as<float>();
      v.normal = hit.as<float>();
      v.color = colorAt(hit).as<float>();
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      grid.vertices.push_back(v);
    }
  grid.projection = grid.fitProjection();
  return grid;
}

template <class Real>
const std::vector<RangeGrid<Real>>& grids() {
  static const std::vector<RangeGrid<Real>> all = [] {
    std::vector<RangeGrid<Real>> g;
    for (int k = 0; k < kMaxScans; k++) g.push_back(castGrid<Real>(k));
    return g;
  }();
  return all;
}

// The scan mesh of grid k: two triangles for every 2 x 2 block of filled
// cells, vertices in the input mesh's frame with their colours.
void setScanMesh(ScanMesh& scan, const RangeGrid<float>& grid) {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  for (const GridVertex& g : grid.vertices) {
    MeshVertex v;
    for (int a = 0; a < 3; a++) {
      v[a] = g.position[a];
      v[3 + a] = g.color[a];
    }
    vertices.push_back(v);
  }
  for (int c = 0; c + 1 < kSide; c++)
    for (int r = 0; r + 1 < kSide; r++) {
      const int v00 = grid.indexGrid.cell(c, r), v10 = grid.indexGrid.cell(c + 1, r);
      const int v01 = grid.indexGrid.cell(c, r + 1), v11 = grid.indexGrid.cell(c + 1, r + 1);
      if (v00 < 0 || v10 < 0 || v01 < 0 || v11 < 0) continue;
      Triangle a, b;
      a[0] = v00, a[1] = v01, a[2] = v10;
      b[0] = v10, b[1] = v01, b[2] = v11;
      triangles.push_back(a);
      triangles.push_back(b);
    }
  scan.setMesh(vertices, triangles);
  scan.setKdTree();
  scan.setViewDirection();
}

std::vector<ScanMesh>& scanMeshes() {
  static std::vector<ScanMesh> all = [] {
    std::vector<ScanMesh> scans(kMaxScans);
    for (int k = 0; k < kMaxScans; k++) setScanMesh(scans[k], grids<float>()[k]);
    return scans;
  }();
  return all;
}

TriangleOrder orderOf(const benchmark::State& state) {
  return state.range(1) == 0 ? TriangleOrder::spatial : TriangleOrder::file;
}

void perTriangle(benchmark::State& state, std::size_t triangles) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(triangles));
  state.counters["per_triangle"] =
      benchmark::Counter(static_cast<double>(triangles),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Real>
void BM_ColorsFromRangeGrids(benchmark::State& state) {
  const SphereMesh& mesh = meshOf(state);
  const std::vector<RangeGrid<Real>> chosen(grids<Real>().begin(),
                                            grids<Real>().begin() + state.range(0));
  std::vector<LinearColorField<Real>> functions;
  for (auto _ : state) {
    setColorFunctionsFromRangeGrids(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, 2.0, chosen,
                                    functions, nullptr, orderOf(state));
    benchmark::DoNotOptimize(functions.data());
  }
  perTriangle(state, mesh.triangles.size());
}

template <class Real>
void BM_ColorsFromScanMeshes(benchmark::State& state) {
  const SphereMesh& mesh = meshOf(state);
  std::vector<ScanMesh>& all = scanMeshes();
  // The first n scans, in place (a scan mesh cannot be copied).
  std::vector<ScanMesh> chosen(static_cast<std::size_t>(state.range(0)));
  for (std::size_t k = 0; k < chosen.size(); k++) std::swap(chosen[k], all[k]);
  std::vector<LinearColorField<Real>> functions;
  for (auto _ : state) {
    setColorFunctionsFromScanMeshes(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, 2.0, chosen,
                                    functions, nullptr, orderOf(state));
    benchmark::DoNotOptimize(functions.data());
  }
  for (std::size_t k = 0; k < chosen.size(); k++) std::swap(chosen[k], all[k]);
  perTriangle(state, mesh.triangles.size());
}

BENCHMARK_TEMPLATE(BM_ColorsFromRangeGrids, float)
    ->ArgsProduct({{1, 2, 5, 10}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(BM_ColorsFromRangeGrids, double)
    ->ArgsProduct({{1, 2, 5, 10}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_TEMPLATE(BM_ColorsFromScanMeshes, float)
    ->ArgsProduct({{1, 2, 5, 10}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_TEMPLATE(BM_ColorsFromScanMeshes, double)
    ->ArgsProduct({{1, 2, 5, 10}, {0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
