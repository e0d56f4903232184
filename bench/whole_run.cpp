// The whole run, stage by stage, on a generated scene: the sphere and box of
// the test fixtures meshed with about a million triangles (1,001,868) and
// seen by ten scanners of 500 x 500 range grids with transform files, at
// --depth 9 and otherwise default options, in the dual/float and the
// primal/double builds.
//
// The stages are the run's own, called in the run's order with a clock
// around each; the solve road's steps are the solve stage's own step
// functions (app/SolveStage.h), which the run calls in the same order:
//   readS        - reading and preparing the input mesh;
//   treeS        - building and finishing the colour octree;
//   scansS       - reading the range grids and setting the per-triangle
//                  colour functions (the run counts this into the
//                  constraint time of its "Set initial constraints" line);
//   constraintsS - tangent restriction, mean colour, right-hand side;
//   matrixS      - the finest system matrix;
//   solveS       - the multigrid solve (set-up and one cycle by default);
//   evaluateS    - the solved colour at every vertex, shift and clamping;
//   writeS       - writing the coloured mesh;
//   totalS       - all of these.
// Memory: the reading after every stage (MB of committed private memory, as
// the run measures it); baseMB before the first stage, peakMB the build's
// peak figure afterwards (its largest reading, also those the tree and the
// solve take inside). Besides: triangles after preparation, finest
// functions, matrix entries and the solve's residual ratio |Mx - b| / |b|.
//
// The scene is written once, before the first case and outside every
// timing, into a temporary folder (or into the folder given as the first
// argument after the benchmark flags, which is then kept). One build per
// process gives memory figures unaffected by the other build, e.g.
//   bench_whole_run --benchmark_filter='WholeRun<2, float>' --benchmark_counters_tabular=true
// The run takes minutes and several GB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/HeaderComments.h"
#include "app/MeshStage.h"
#include "app/OutputStage.h"
#include "app/RunSetup.h"
#include "app/SolveStage.h"
#include "app/TreeStage.h"
#include "console/MemoryUsage.h"
#include "console/OptionTable.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

namespace {

constexpr int kScans = 10;
constexpr int kGridSide = 500;
// Sphere: 2 x 1000 x 300 = 600,000 triangles; box: 12 x 183^2 = 401,868.
const fixture::MeshResolution kResolution{1000, 301, 183};

std::string sceneFolderArgument;

struct SceneFiles {
  std::string mesh, scanList, transformList, output;
};

const SceneFiles& sceneFiles() {
  static std::unique_ptr<testsupport::TempDir> temporary;
  static const SceneFiles files = [] {
    std::string folder = sceneFolderArgument;
    if (folder.empty()) {
      temporary = std::make_unique<testsupport::TempDir>();
      folder = temporary->path();
    }
    const fixture::Scene scene = fixture::defaultScene(kScans, kGridSide, kGridSide);
    SceneFiles f;
    f.mesh = folder + "/mesh.ply";
    f.output = folder + "/colored.ply";
    {
      const fixture::PolygonMesh mesh = fixture::surfaceMesh(scene, kResolution);
      if (!fixture::writeInputMesh(f.mesh, mesh, {fixture::PlyStorage::BinaryLittleEndian}))
        std::fprintf(stderr, "Cannot write %s\n", f.mesh.c_str());
    }
    fixture::ScanSetOptions scans;
    scans.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
    scans.stem = "grid";
    const fixture::ScanSet set = fixture::writeScanSet(folder, scene, scans);
    f.scanList = set.scanList;
    f.transformList = set.transformList;
    return f;
  }();
  return files;
}

void setText(cmdLineString& option, const std::string& value) {
  option.value = value;
  option.isSet = true;
}

// The options of `velmora --in ... --out ... --scans ... --xForms ...
// --depth <depth> [--primal] [--double]`; everything else at its default.
void setOptions(int depth, bool primal, bool doublePrecision) {
  const SceneFiles& files = sceneFiles();
  setText(options::in, files.mesh);
  setText(options::out, files.output);
  setText(options::scans, files.scanList);
  setText(options::xForms, files.transformList);
  options::depth.value = depth;
  options::depth.isSet = true;
  options::vWeight.value = 0.0f;  // the run scales it by 4^depth
  options::primal.isSet = primal;
  options::doublePrecision.isSet = doublePrecision;
}

// Times the stages of one run and reads the memory after each.
template <int Degree, class Real>
class StageClock {
 public:
  explicit StageClock(benchmark::State& state) : state_(state) {}

  template <class Step>
  void run(const char* name, Step&& step) {
    const double start = platform::wallClockSeconds();
    step();
    const double seconds = platform::wallClockSeconds() - start;
    total_ += seconds;
    state_.counters[std::string(name) + "S"] = seconds;
    state_.counters[std::string(name) + "MB"] = measureMemoryMB<Degree, Real>();
  }
  double total() const { return total_; }

 private:
  benchmark::State& state_;
  double total_ = 0;
};

template <int Degree, class Real>
void BM_WholeRun(benchmark::State& state) {
  using Point = Point3<Real>;
  const int depth = static_cast<int>(state.range(0));
  sceneFiles();
  for (auto _ : state) {
    setOptions(depth, Degree == 1, std::is_same<Real, double>::value);
    state.counters["baseMB"] = measureMemoryMB<Degree, Real>();

    // Set-up as the run does it (not timed: lists and options only).
    RunSetup setup;
    setup.verbosityFlags = foldVerbosity();
    recordBannerAndOptions(setup.headerComments);
    auto tree = std::make_unique<ColorOctree<Degree, Real>>();
    if (!settingsSupported(ColorOctree<Degree, Real>::finestDepth(depth))) {
      state.SkipWithError("unsupported settings");
      return;
    }
    scaleValueWeight();
    if (!readLists(setup)) {
      state.SkipWithError("the scan or transform list could not be read");
      return;
    }

    StageClock<Degree, Real> clock(state);
    PreparedMesh mesh;
    bool read = false;
    clock.run("read", [&] { read = readAndPrepareMesh(mesh); });
    if (!read) {
      state.SkipWithError("the input mesh could not be read");
      return;
    }
    clock.run("tree", [&] { buildColorTree(*tree, mesh, setup.headerComments); });

    std::vector<LinearColorField<Real>> functions;
    Sightings sightings;
    bool colored = false;
    clock.run("scans", [&] { colored = colorFunctionsFromScans(mesh, setup, functions, sightings); });
    if (!colored) {
      state.SkipWithError("no scan could be used");
      return;
    }
    FitConstraints<Real> fit;
    clock.run("constraints", [&] {
      tree->triangleGroups = fitGroups(sightings);
      fit = setFitConstraints(*tree, mesh, functions);
    });

    SparseMatrix<Real> matrix;
    clock.run("matrix", [&] { setFitMatrix(*tree, matrix); });
    state.counters["functions"] = tree->functionCount.back();
    state.counters["entries"] = static_cast<double>(matrix.entryCount());
    state.counters["triangles"] = static_cast<double>(mesh.triangles.size());

    std::vector<Point> coefficients;
    clock.run("solve", [&] {
      FitSolution<Real> solved = solveFit(*tree, matrix, fit.rhs, setup.verbosityFlags);
      recordSolverLines(false, setup.headerComments, solved);
      coefficients.assign(solved.solution.begin(), solved.solution.end());
      state.counters["ratio"] = residualRatio(solved.bNorm2, solved.rNorm2);
      state.counters["solveSetupS"] = solved.setupTime;
      state.counters["solveRelaxS"] = solved.relaxTime;
      state.counters["solveTransferS"] = solved.transferTime;
    });
    echoAndRecord(false, setup.headerComments, "#     Solved system in: %9.1f (s), %9.1f (MB)\n",
                  state.counters["solveS"].value, state.counters["solveMB"].value);
    matrix = SparseMatrix<Real>();
    fit.rhs = DenseVector<Point>();

    std::vector<MeshVertex> output;
    clock.run("evaluate", [&] { output = colorVertices(*tree, mesh, coefficients, fit, sightings); });
    bool written = false;
    clock.run("write", [&] { written = writeOutputMesh(mesh, output, setup.headerComments); });
    if (!written) state.SkipWithError("the output mesh could not be written");

    state.counters["totalS"] = clock.total();
    state.counters["peakMB"] = peakMemoryMB<Degree, Real>();
    state.SetIterationTime(clock.total());
    tree.reset();
    // A new tree releases the node blocks of the old one.
    ColorOctree<Degree, Real> release;
  }
}

void cases(benchmark::internal::Benchmark* b) {
  b->Arg(9)->Iterations(1)->Unit(benchmark::kSecond)->UseManualTime();
}

BENCHMARK_TEMPLATE(BM_WholeRun, 2, float)->Apply(cases);
BENCHMARK_TEMPLATE(BM_WholeRun, 1, double)->Apply(cases);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "Usage: %s [benchmark flags] [scene folder]\n", argv[0]);
    return 1;
  }
  if (argc == 2) sceneFolderArgument = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
