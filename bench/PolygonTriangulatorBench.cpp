// Minimal-area triangulation of small clipped pieces and of larger faces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "geometry/PolygonTriangulator.h"

namespace {

// Corners on the unit circle, with heights making three waves per turn: n = 4 gives heights 0,
// -0.1, 0, 0.1, while n = 6 is flat up to rounding.
template <class Real>
std::vector<Point3<Real>> wavyPolygon(int n) {
  std::vector<Point3<Real>> corners;
  for (int i = 0; i < n; i++) {
    double angle = 2 * M_PI * i / n;
    corners.push_back(Point3<double>(std::cos(angle), std::sin(angle), 0.1 * std::sin(3 * angle)).as<Real>());
  }
  return corners;
}

template <class Real>
void triangulate(benchmark::State& state) {
  const std::vector<Point3<Real>> corners = wavyPolygon<Real>(static_cast<int>(state.range(0)));
  // The triangulator and output vector outlive the iterations, so any storage they keep is reused
  // and their construction is not timed.
  PolygonTriangulator<Real> triangulator;
  std::vector<Triangle> triangles;
  for (auto _ : state) {
    triangulator.triangulate(corners, triangles);
    benchmark::DoNotOptimize(triangles.data());
  }
}

}  // namespace

// Each argument is a corner count, read through state.range(0).
BENCHMARK_TEMPLATE(triangulate, float)->Arg(4)->Arg(6)->Arg(9)->Arg(32)->Arg(128);
BENCHMARK_TEMPLATE(triangulate, double)->Arg(6)->Arg(9)->Arg(128);

BENCHMARK_MAIN();
