// The colour functions that the range-grid and the scan-mesh paths set from
// scans already in memory: which scan is chosen for a triangle, the function
// from the chosen scan's corner colours, the constant colour of a triangle
// whose corner the scan misses, black for unseen triangles, and the
// diagnostics of the scan-mesh path; in both real types.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "io/ScanColors.h"
#include "support/TestSupport.h"
#include "PlaneScans.h"

using namespace planescans;
using testsupport::CaptureStdout;

namespace {

const Point3<double> kCubeCorner(-2, 1, 5);
constexpr double kCubeEdge = 4;

template <class RealType>
struct GridPath {
  using Real = RealType;
  // A corner at this x (depth 10, y near 0) is off the raster.
  static constexpr double kOffScanX = 5.5;
  // Where a scan of the plane z = depth sees the point p: along its ray.
  static Point3<double> seenAt(const Point3<double>& p, double depth) { return p * (depth / p.z); }

  static std::vector<LinearColorField<Real>> colour(const std::vector<PlaneScan>& scans,
                                                    const TriangleMesh& mesh, double fallOff) {
    std::vector<RangeGrid<Real>> grids;
    for (const PlaneScan& scan : scans) grids.push_back(planeGrid<Real>(scan));
    std::vector<LinearColorField<Real>> functions(2);  // resized by the call
    setColorFunctionsFromRangeGrids(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, fallOff,
                                    grids, functions);
    return functions;
  }
};

template <class RealType>
struct MeshPath {
  using Real = RealType;
  // A corner at this x is farther from every scan vertex than the radius of
  // the scan's bounding sphere (5 sqrt 2).
  static constexpr double kOffScanX = 13;
  // The closest point of the plane z = depth.
  static Point3<double> seenAt(const Point3<double>& p, double depth) {
    return Point3<double>(p.x, p.y, depth);
  }

  static std::vector<LinearColorField<Real>> colour(const std::vector<PlaneScan>& specs,
                                                    const TriangleMesh& mesh, double fallOff) {
    std::vector<ScanMesh> scans(specs.size());
    for (std::size_t i = 0; i < specs.size(); i++) {
      setPlaneMesh(scans[i], specs[i]);
      // The hit normal is the plane's, (0, 0, -1) up to its length; the view
      // direction takes the part of the grid's tilted normal, which gives
      // the same cosine.
      scans[i].viewDirection = specs[i].normal;
    }
    std::vector<LinearColorField<Real>> functions;
    setColorFunctionsFromScanMeshes(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, fallOff,
                                    scans, functions);
    return functions;
  }
};

template <class Path>
class ScanColorPaths : public testing::Test {};
using Paths = testing::Types<GridPath<float>, GridPath<double>, MeshPath<float>, MeshPath<double>>;
TYPED_TEST_SUITE(ScanColorPaths, Paths);

// The function of triangle t takes at every corner the colour that a scan
// of the given gain and depth records there.
template <class Path, class Real = typename Path::Real>
void expectCornerColours(const std::vector<LinearColorField<Real>>& functions,
                         const TriangleMesh& mesh, const std::vector<std::vector<Point3<double>>>& corners,
                         int t, double gain, double depth = 10) {
  for (int k = 0; k < 3; k++) {
    const Point3<Real> value = functions[t].evaluate(unitCubePosition<Real>(mesh, t, k));
    const Point3<double> expected = planeColor(Path::seenAt(corners[t][k], depth), gain);
    for (int c = 0; c < 3; c++)
      EXPECT_NEAR(value[c], expected[c], 2e-3) << "triangle " << t << " corner " << k;
  }
}

template <class Real>
void expectConstant(const LinearColorField<Real>& f, const Point3<double>& color) {
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(f.gradient[i][c], 0);
  for (int c = 0; c < 3; c++) EXPECT_NEAR(-f.offset[c], color[c], 2e-3);
}

// A small triangle round (0, 0, depth 10), the point on the scanners' axis.
const std::vector<Point3<double>> kOnAxis = {{-0.3, -0.3, 10}, {0.6, -0.3, 10}, {-0.3, 0.6, 10}};

}  // namespace

TYPED_TEST(ScanColorPaths, SeenCornersUnseenCornerAndUnseenTriangle) {
  using Real = typename TypeParam::Real;
  const double off = TypeParam::kOffScanX;
  const std::vector<std::vector<Point3<double>>> corners = {
      {{-1, -1, 10}, {2, -1, 10}, {-1, 3, 10}},           // seen whole
      {{-4, -2, 10}, {-4, 2, 10}, {off, 0, 10}},          // one corner missed
      {{20, 0, 10}, {21, 0, 10}, {20, 1, 10}},            // not seen at all
  };
  const TriangleMesh mesh = unitCubeMesh(corners, kCubeCorner, kCubeEdge);
  PlaneScan scan;
  scan.gain = 0.8;
  const std::vector<LinearColorField<Real>> functions = TypeParam::colour({scan}, mesh, 2);
  ASSERT_EQ(functions.size(), 3u);

  expectCornerColours<TypeParam>(functions, mesh, corners, 0, 0.8);

  const Point3<double> centroid = ((corners[1][0] + corners[1][1]) + corners[1][2]) * (1.0 / 3);
  expectConstant(functions[1], planeColor(centroid, 0.8));

  expectConstant(functions[2], Point3<double>(0, 0, 0));
  EXPECT_EQ(functions[2].offset, Point3<Real>());
}

TYPED_TEST(ScanColorPaths, NearerScanWinsAndTheEarlierKeepsATie) {
  const TriangleMesh mesh = unitCubeMesh({kOnAxis}, kCubeCorner, kCubeEdge);
  PlaneScan near, far, twin;
  near.gain = 0.9;
  far.depth = 10.5;
  far.gain = 1.1;
  twin.gain = 1.05;
  struct Case {
    std::vector<PlaneScan> scans;
    double gain;
  };
  const Case cases[] = {
      {{near, far}, 0.9}, {{far, near}, 0.9}, {{near, twin}, 0.9}, {{twin, near}, 1.05}};
  for (const Case& c : cases) {
    const auto functions = TypeParam::colour(c.scans, mesh, 2);
    expectCornerColours<TypeParam>(functions, mesh, {kOnAxis}, 0, c.gain);
  }
}

TYPED_TEST(ScanColorPaths, GrazingFallOffPrefersTheScanSeenFaceOn) {
  // Scan 0 at distance 0.2 seen face-on, scan 1 at distance 0.15 seen at
  // 60 degrees: squared distances 0.04 and 0.0225, with the fall-off 2 the
  // second becomes 0.09.
  const TriangleMesh mesh = unitCubeMesh({kOnAxis}, kCubeCorner, kCubeEdge);
  PlaneScan faceOn, grazing;
  faceOn.depth = 10.2;
  faceOn.gain = 0.85;
  grazing.depth = 10.15;
  grazing.gain = 1.15;
  grazing.normal = Point3<double>(std::sqrt(3.0) / 2, 0, -0.5).as<float>();
  for (double fallOff : {0.0, 2.0}) {
    const auto functions = TypeParam::colour({faceOn, grazing}, mesh, fallOff);
    if (fallOff > 0)
      expectCornerColours<TypeParam>(functions, mesh, {kOnAxis}, 0, 0.85, 10.2);
    else
      expectCornerColours<TypeParam>(functions, mesh, {kOnAxis}, 0, 1.15, 10.15);
  }
}

namespace {

template <class Real>
class ScanMeshDiagnostics : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(ScanMeshDiagnostics, RealTypes);

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

}  // namespace

TYPED_TEST(ScanMeshDiagnostics, CornerHitsWithWeightsThatAreNotNumbersTakeEqualWeights) {
  using Real = TypeParam;
  // A scan of one triangle with collinear corners: every hit on it has
  // weights that are not numbers.
  std::vector<ScanMesh> scans(1);
  scans[0].setMesh({meshVertex({0, 0, 10}, {30, 90, 0}), meshVertex({1, 0, 10}, {60, 90, 3}),
                    meshVertex({2, 0, 10}, {90, 90, 6})},
                   {triangle(0, 1, 2)});
  scans[0].setKdTree();
  scans[0].setViewDirection();
  const std::vector<Point3<double>> corners = {{0.8, 0.1, 10}, {1.2, 0.1, 10}, {1.0, 0.3, 10}};
  const TriangleMesh mesh = unitCubeMesh({corners}, kCubeCorner, kCubeEdge);

  CaptureStdout capture;
  std::vector<LinearColorField<Real>> functions;
  setColorFunctionsFromScanMeshes(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, 2.0, scans,
                                  functions);
  const std::string out = capture.take();
  // One line per corner; the centroid's hit is not checked.
  EXPECT_EQ(count(out, "Bad barycentric coordinates: "), 3u) << out;
  EXPECT_EQ(count(out, "\n"), 3u) << out;
  EXPECT_EQ(out.find("Bad gradients"), std::string::npos) << out;
  for (int k = 0; k < 3; k++) {
    const Point3<Real> value = functions[0].evaluate(unitCubePosition<Real>(mesh, 0, k));
    EXPECT_NEAR(value.x, 60, 1e-3);
    EXPECT_NEAR(value.y, 90, 1e-3);
    EXPECT_NEAR(value.z, 3, 1e-3);
  }
}

TYPED_TEST(ScanMeshDiagnostics, ColoursThatAreNotNumbersAreReportedWithTheirHits) {
  using Real = TypeParam;
  // Scan 1 meets the triangle closest, but its colours are not numbers.
  std::vector<ScanMesh> scans(2);
  PlaneScan far, broken;
  far.depth = 30;
  broken.gain = std::nan("");
  setPlaneMesh(scans[0], far);
  setPlaneMesh(scans[1], broken);
  const std::vector<std::vector<Point3<double>>> corners = {{{40, 0, 10}, {41, 0, 10}, {40, 1, 10}},
                                                            kOnAxis};
  const TriangleMesh mesh = unitCubeMesh(corners, kCubeCorner, kCubeEdge);

  CaptureStdout capture;
  std::vector<LinearColorField<Real>> functions;
  setColorFunctionsFromScanMeshes(mesh.vertices, mesh.triangles, kCubeCorner, kCubeEdge, 2.0, scans,
                                  functions);
  const std::string out = capture.take();
  ASSERT_EQ(out.substr(0, out.find('\n') + 1), "Bad gradients[1]...\n") << out;
  EXPECT_EQ(count(out, "\n\t[1 0 "), 3u) << out;
  EXPECT_EQ(count(out, "\n"), 4u) << out;
  // The mean corner colour is not a number either: the record is zero.
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(functions[1].gradient[i][c], 0);
  EXPECT_EQ(functions[1].offset, Point3<Real>());
}
