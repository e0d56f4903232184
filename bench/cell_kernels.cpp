// The innermost loops of the finest matrix, on one run of 32 points of a
// cell with all 27 of its functions (Degree 2): the tangential-gradient row
// fill and the gradient pair sums, in the AVX2 form the program takes where
// the machine has it and in the portable form. Next to them, an update of
// the same shape as the pair sums' (three products, summed in two adds and
// added to a running sum, four lanes at a time) with every operand in
// registers and no load or shuffle at all: what the machine's multiply and
// add units give for this arithmetic, the rate to hold the pair sums
// against. Counters (per second):
//   pairPoints     - useful pair x point products (378 pairs a point);
//   functionPoints - function x point gradient rows filled;
//   updates        - four-lane updates: the tiles' 112 a point (padding
//                    columns and pairs below the diagonal included), or
//                    the reference loop's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "solver/CellBasis.h"
#include "solver/CellFunctionRows.h"
#include "solver/CellPairSums.h"
#include "solver/DoubleLanes.h"

// The 32-byte vectors stay inside the always-inlined kernels and the
// AVX2-compiled functions below.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr int kDegree = 2;
constexpr std::size_t kRun = 32;
using Rows = CellFunctionRows<kDegree>;
using PairSums = CellPairSums<Rows::width>;
constexpr int kFunctions = Rows::N;
constexpr int kStride = 3 * Rows::width;
constexpr double kPairs = kFunctions * (kFunctions + 1) / 2.0;

// Four-lane updates per point of the pair sums' tiles over kFunctions.
int tileUpdatesPerPoint() {
  constexpr int W = lanes::width;
  const int end = lanes::roundUp(kFunctions);
  int updates = 0;
  // Four rows a0 .. a0 + 3 against the vectors of columns from a0 on.
  for (int a0 = 0; a0 < kFunctions; a0 += W) updates += end - a0;
  return updates;
}

double uniform() { return platform::rand() / 32768.0; }

// A run of points inside the unit cell with unit normals and weights, the
// factors of the cell at depth 0, and the rows they give.
struct RunFixture {
  CellBasis<kDegree> basis;
  RunFactors<kDegree, kRun> factors;
  Rows::Columns columns;
  double root[kRun];
  double normal[3][kRun];
  alignas(32) double rows[kRun * kStride + lanes::width] = {};
  alignas(32) PairSums::Sums sums;

  RunFixture() {
    platform::srand(1);
    for (int axis = 0; axis < 3; ++axis)
      for (int k = 0; k < kDegree + 1; ++k) {
        for (int j = 0; j <= kDegree; ++j) basis.value[axis][k][j] = uniform() - 0.5;
        for (int j = 0; j < kDegree; ++j) basis.slope[axis][k][j] = (j + 1) * basis.value[axis][k][j + 1];
      }
    std::vector<double> position[3];
    for (auto& p : position) {
      p.resize(kRun);
      for (double& x : p) x = uniform();
    }
    factors.evaluate(basis, position, 0, kRun, true);
    for (std::size_t q = 0; q < kRun; ++q) {
      root[q] = 0.5 + uniform();
      const double n[3] = {uniform() - 0.5, uniform() - 0.5, 0.75};
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (int c = 0; c < 3; ++c) normal[c][q] = n[c] / length;
    }
    int active[kFunctions];
    for (int n = 0; n < kFunctions; ++n) active[n] = n;
    columns.set(active, kFunctions);
    fill<lanes::Narrow>();
    PairSums::clear(kFunctions, sums);
  }

  template <class L>
  inline __attribute__((always_inline)) void fill() {
    const double* n[3] = {normal[0], normal[1], normal[2]};
    Rows::tangentialGradients<L>(factors, columns, kRun, n, root, rows, kStride);
  }
  template <class L>
  inline __attribute__((always_inline)) void sum() {
    PairSums::add<L, true>(rows, kStride, kRun, kFunctions, sums);
  }
};

__attribute__((target("avx2"), noinline)) void fillWide(RunFixture& f) { f.fill<lanes::Wide>(); }
__attribute__((noinline)) void fillPortable(RunFixture& f) { f.fill<lanes::Narrow>(); }
__attribute__((target("avx2"), noinline)) void sumWide(RunFixture& f) { f.sum<lanes::Wide>(); }
__attribute__((noinline)) void sumPortable(RunFixture& f) { f.sum<lanes::Narrow>(); }

bool skipWithoutAvx2(benchmark::State& state) {
  if (__builtin_cpu_supports("avx2")) return false;
  state.SkipWithError("the machine has no AVX2");
  return true;
}

void BM_GradientRowFill(benchmark::State& state, void (*kernel)(RunFixture&), bool wide) {
  if (wide && skipWithoutAvx2(state)) return;
  auto fixture = std::make_unique<RunFixture>();
  for (auto _ : state) {
    kernel(*fixture);
    benchmark::DoNotOptimize(fixture->rows);
    benchmark::ClobberMemory();
  }
  state.counters["functionPoints"] =
      benchmark::Counter(static_cast<double>(kFunctions * kRun), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GradientPairSums(benchmark::State& state, void (*kernel)(RunFixture&), bool wide) {
  if (wide && skipWithoutAvx2(state)) return;
  auto fixture = std::make_unique<RunFixture>();
  for (auto _ : state) {
    kernel(*fixture);
    benchmark::DoNotOptimize(fixture->sums);
    benchmark::ClobberMemory();
  }
  state.counters["pairPoints"] = benchmark::Counter(kPairs * kRun, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["updates"] = benchmark::Counter(static_cast<double>(tileUpdatesPerPoint()) * kRun,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// Six running sums, each gaining (a b + a c) + a a of six operands held in
// registers, all 18 products distinct; the empty asm makes the operands new
// values every step and keeps the sums in registers, so nothing is hoisted,
// shared between steps or stored.
constexpr int kSteps = 4096;
constexpr int kSums = 6;

__attribute__((target("avx2"), noinline)) double updatesFromRegisters(double seed) {
  using V = lanes::Double4;
  V o[kSums], s[kSums];
  for (int k = 0; k < kSums; ++k) {
    o[k] = V{seed, seed, seed, seed} + (k + 1) * 0.125;
    s[k] = V{0, 0, 0, 0};
  }
  for (int step = 0; step < kSteps; ++step) {
    asm volatile("" : "+x"(o[0]), "+x"(o[1]), "+x"(o[2]), "+x"(o[3]), "+x"(o[4]), "+x"(o[5]), "+x"(s[0]), "+x"(s[1]),
                 "+x"(s[2]), "+x"(s[3]), "+x"(s[4]), "+x"(s[5]));
#pragma GCC unroll 6
    for (int k = 0; k < kSums; ++k)
      s[k] += (o[k] * o[(k + 1) % kSums] + o[k] * o[(k + 2) % kSums]) + o[k] * o[k];
  }
  V total = s[0];
  for (int k = 1; k < kSums; ++k) total += s[k];
  return total[0] + total[1] + total[2] + total[3];
}

void BM_UpdatesFromRegisters(benchmark::State& state) {
  if (skipWithoutAvx2(state)) return;
  double seed = 0.5;
  for (auto _ : state) benchmark::DoNotOptimize(seed = updatesFromRegisters(seed) * 1e-30 + 0.5);
  state.counters["updates"] =
      benchmark::Counter(static_cast<double>(kSteps) * kSums, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_GradientRowFill, avx2, fillWide, true);
BENCHMARK_CAPTURE(BM_GradientRowFill, portable, fillPortable, false);
BENCHMARK_CAPTURE(BM_GradientPairSums, avx2, sumWide, true);
BENCHMARK_CAPTURE(BM_GradientPairSums, portable, sumPortable, false);
BENCHMARK(BM_UpdatesFromRegisters);

}  // namespace

BENCHMARK_MAIN();
