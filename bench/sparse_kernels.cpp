// The sparse kernels of the colour solve on a 27-point matrix of a 100^3 grid
// (1,000,000 rows, about 26.5 million entries), in float and double: the
// product into a new vector and into a given one, the transposed product,
// one Gauss-Seidel sweep, and the diagonal list. The sweep also runs on a
// 24^3 grid (13,824 rows, 343,000 entries), small enough to stay in the
// last-level cache like the coarse depths' matrices, which get most sweeps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/Platform.h"
#include "solver/SparseMatrix.h"

namespace {

constexpr int kGrid = 100;
constexpr int kCachedGrid = 24;

template <class Real>
struct Problem {
  SparseMatrix<Real> matrix;
  DenseVector<SparseEntry<Real>> diagonal;
  DenseVector<Point3<Real>> b, x;
};

// Rows hold the grid neighbours in (dx, dy, dz) order, the way the tree's
// slot-form rows are laid out; the diagonal dominates so sweeps stay finite.
template <class Real>
std::unique_ptr<Problem<Real>> makeProblem(int grid) {
  auto p = std::make_unique<Problem<Real>>();
  const std::int32_t rows = grid * grid * grid;
  p->matrix.resize(rows);
  platform::srand(1);
  for (int x = 0; x < grid; ++x)
    for (int y = 0; y < grid; ++y)
      for (int z = 0; z < grid; ++z) {
        const std::int32_t row = (x * grid + y) * grid + z;
        const int nx = 1 + (x > 0) + (x + 1 < grid), ny = 1 + (y > 0) + (y + 1 < grid);
        const int nz = 1 + (z > 0) + (z + 1 < grid);
        p->matrix.setRowSize(row, nx * ny * nz);
        SparseEntry<Real>* line = p->matrix.entries[row];
        int k = 0;
        for (int dx = -1; dx <= 1; ++dx)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
              const int cx = x + dx, cy = y + dy, cz = z + dz;
              if (cx < 0 || cy < 0 || cz < 0 || cx >= grid || cy >= grid || cz >= grid) continue;
              const std::int32_t column = (cx * grid + cy) * grid + cz;
              const Real value = column == row ? Real(30) : static_cast<Real>(platform::rand() / 32768.0 - 0.5);
              line[k++] = SparseEntry<Real>{column, value};
            }
      }
  p->matrix.getDiagonal(p->diagonal);
  p->b.resize(static_cast<std::uint64_t>(rows));
  p->x.resize(static_cast<std::uint64_t>(rows));
  for (Point3<Real>& v : p->b)
    v = Point3<Real>(static_cast<Real>(platform::rand() % 256), static_cast<Real>(platform::rand() % 256),
                     static_cast<Real>(platform::rand() % 256));
  return p;
}

// Built on first use, once per real type and grid.
template <class Real>
Problem<Real>& problem(int grid = kGrid) {
  static std::unique_ptr<Problem<Real>> held[2];
  std::unique_ptr<Problem<Real>>& slot = held[grid == kGrid ? 0 : 1];
  if (!slot) slot = makeProblem<Real>(grid);
  return *slot;
}

template <class Real>
void report(benchmark::State& state, const Problem<Real>& p) {
  state.counters["rows"] = p.matrix.lineCount;
  state.counters["entries"] = static_cast<double>(p.matrix.entryCount());
  state.counters["entries/s"] = benchmark::Counter(static_cast<double>(p.matrix.entryCount()) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

template <class Real>
void BM_Multiply(benchmark::State& state) {
  Problem<Real>& p = problem<Real>();
  for (auto _ : state) {
    DenseVector<Point3<Real>> y = p.matrix.multiply(p.b);
    benchmark::DoNotOptimize(y.data());
  }
  report(state, p);
}

template <class Real>
void BM_MultiplyInto(benchmark::State& state) {
  Problem<Real>& p = problem<Real>();
  DenseVector<Point3<Real>> y(p.b.size());
  for (auto _ : state) {
    p.matrix.multiplyInto(p.b, y);
    benchmark::DoNotOptimize(y.data());
  }
  report(state, p);
}

template <class Real>
void BM_AddTransposedProduct(benchmark::State& state) {
  Problem<Real>& p = problem<Real>();
  DenseVector<Point3<Real>> y(p.b.size());
  for (auto _ : state) {
    p.matrix.addTransposedProduct(p.b, y);
    benchmark::DoNotOptimize(y.data());
  }
  report(state, p);
}

template <class Real>
void BM_GaussSeidelSweep(benchmark::State& state) {
  Problem<Real>& p = problem<Real>(static_cast<int>(state.range(0)));
  p.x.resize(p.b.size());
  for (auto _ : state) {
    p.matrix.solveGaussSeidel(p.diagonal, p.b, 1, p.x, 1.0);
    benchmark::DoNotOptimize(p.x.data());
  }
  report(state, p);
}

template <class Real>
void BM_GetDiagonal(benchmark::State& state) {
  Problem<Real>& p = problem<Real>();
  for (auto _ : state) {
    p.matrix.getDiagonal(p.diagonal);
    benchmark::DoNotOptimize(p.diagonal.data());
  }
  report(state, p);
}

BENCHMARK_TEMPLATE(BM_Multiply, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MultiplyInto, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AddTransposedProduct, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GaussSeidelSweep, float)->Arg(kGrid)->Arg(kCachedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GetDiagonal, float)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Multiply, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_MultiplyInto, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_AddTransposedProduct, double)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GaussSeidelSweep, double)->Arg(kGrid)->Arg(kCachedGrid)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GetDiagonal, double)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
