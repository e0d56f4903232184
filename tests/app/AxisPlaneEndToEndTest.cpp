// Whole runs on flat meshes in axis-aligned planes that lie on cell faces
// after the fit into the unit cube, coloured from a scan with a known
// linear colour: the middle planes x, y, z = 0.5 and the plane z = 0.25,
// at the default scale and at --scale 1 (where the mesh touches the cube's
// faces), in the four builds, on the exact and the Monte-Carlo path, with
// gradient-only, value-only and combined fits.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AxisPlaneScene.h"

using axisplane::Shape;

namespace {

// The dual builds meet this at the default scale (measured: at most 1.34,
// the written channels being truncated to integers); the primal builds
// must meet it at every scale.
constexpr double kTolerance = 1.5;
constexpr int kDepth = 5;

using axisplane::Build;
struct Fit {
  const char* name;
  std::vector<std::string> options;
};

struct Case {
  Shape shape;
  float scale;
  Build build;
  bool monteCarlo;
  Fit fit;
};

std::vector<Case> allCases() {
  const Fit gradient{"Gradient", {}};
  const Fit value{"Value", {"--vWeight", "1", "--gWeight", "0"}};
  const Fit combined{"Combined", {"--vWeight", "1"}};
  std::vector<Case> cases;
  for (const Shape shape : {Shape::PlaneX, Shape::PlaneY, Shape::PlaneZ, Shape::FloorAtQuarter}) {
    // The three fits on two of the shapes; the default gradient fit on all.
    std::vector<Fit> fits{gradient};
    if (shape == Shape::PlaneZ || shape == Shape::FloorAtQuarter) fits = {gradient, value, combined};
    for (const float scale : {1.1f, 1.0f})
      for (const Build& build : axisplane::allBuilds())
        for (const bool monteCarlo : {false, true})
          for (const Fit& fit : fits) cases.push_back({shape, scale, build, monteCarlo, fit});
  }
  return cases;
}

std::string caseName(const Case& c) {
  return std::string(axisplane::shapeName(c.shape)) + (c.scale == 1.0f ? "_Scale1_" : "_DefaultScale_") +
         c.build.name + (c.monteCarlo ? "_MonteCarlo_" : "_Exact_") + c.fit.name;
}

std::string paramName(const ::testing::TestParamInfo<Case>& info) { return caseName(info.param); }

void PrintTo(const Case& c, std::ostream* os) { *os << caseName(c); }

class AxisPlaneRun : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { dir = std::make_unique<testsupport::TempDir>(); }
  static void TearDownTestSuite() {
    scenes.clear();
    dir.reset();
  }

  static const axisplane::SceneFiles& scene(Shape shape, float scale) {
    const auto key = std::make_pair(shape, scale);
    auto found = scenes.find(key);
    if (found == scenes.end()) found = scenes.emplace(key, axisplane::writeScene(*dir, shape, scale)).first;
    return found->second;
  }

  static std::unique_ptr<testsupport::TempDir> dir;
  static std::map<std::pair<Shape, float>, axisplane::SceneFiles> scenes;
};

std::unique_ptr<testsupport::TempDir> AxisPlaneRun::dir;
std::map<std::pair<Shape, float>, axisplane::SceneFiles> AxisPlaneRun::scenes;

TEST_P(AxisPlaneRun, ColoursMatchTheKnownLinearField) {
  const Case& c = GetParam();
  const axisplane::SceneFiles& files = scene(c.shape, c.scale);
  const std::string out = dir->file("out.ply");
  std::vector<std::string> args{"--in",    files.mesh, "--scans", files.scanList, "--useKD", "--out",
                                out,       "--depth",  std::to_string(kDepth), "--scale",
                                c.scale == 1.0f ? "1" : "1.1"};
  axisplane::addBuildOptions(c.build, args);
  if (c.monteCarlo) args.insert(args.end(), {"--monteCarlo", "100000"});
  args.insert(args.end(), c.fit.options.begin(), c.fit.options.end());
  const testsupport::RunResult result = testsupport::runVelmora(args);
  ASSERT_EQ(result.status, 0) << result.err;

  // At --scale 1 the mesh reaches the outermost cells, where the centre
  // functions cannot represent the colour: the dual runs say so instead.
  const bool warns = !c.build.primal && c.scale == 1.0f;
  if (warns) {
    EXPECT_NE(result.err.find("Use --scale 1.0959 or more at --depth 5"), std::string::npos) << result.err;
    return;
  }
  EXPECT_EQ(result.err.find("Warning"), std::string::npos) << result.err;
  EXPECT_LE(axisplane::largestColorError(fixture::readPlyTable(out)), kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxisPlaneRun, ::testing::ValuesIn(allCases()), paramName);

}  // namespace
