// Colour functions from scan files: fixture scenes on both scan paths in
// both real types, scans that cannot be read, the clean-up of scan meshes,
// progress bars and the transform list's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/OptionTable.h"
#include "io/ScanColors.h"
#include "support/SceneFiles.h"
#include "support/TestSupport.h"

using testsupport::CaptureStdout;
using testsupport::TempDir;

namespace {

// Sets a flag option for the life of the object.
class FlagOption {
 public:
  FlagOption(cmdLineReadable& option, bool on) : option_(option), saved_(option.isSet) {
    option_.isSet = on;
  }
  ~FlagOption() { option_.isSet = saved_; }

 private:
  cmdLineReadable& option_;
  bool saved_;
};

// The unit cube in which the tests place their meshes: p -> (p - corner) / edge.
const Point3<double> kCubeCorner(-1.25, -1.25, -1.25);
constexpr double kCubeEdge = 2.5;

struct UnitCubeMesh {
  std::vector<fixture::Vec3> corners;  // input mesh frame
  std::vector<MeshVertex> vertices;    // unit cube
  std::vector<Triangle> triangles;
};

UnitCubeMesh unitCubeMesh(const fixture::PolygonMesh& mesh) {
  UnitCubeMesh result;
  result.corners = mesh.vertices;
  for (const fixture::Vec3& p : mesh.vertices) {
    MeshVertex v;
    for (int a = 0; a < 3; a++) v[a] = static_cast<float>((p[a] - kCubeCorner[a]) / kCubeEdge);
    result.vertices.push_back(v);
  }
  for (const auto& t : mesh.triangles()) {
    Triangle triangle;
    for (int k = 0; k < 3; k++) triangle[k] = t[k];
    result.triangles.push_back(triangle);
  }
  return result;
}

enum class Path { RangeGrids, ScanMeshes };

// The colour functions, and in `used` the number of scans used.
template <class Real>
std::vector<LinearColorField<Real>> colour(Path path, const UnitCubeMesh& mesh,
                                           const std::vector<std::string>& scans,
                                           const std::vector<std::string>& transforms, int* used = nullptr) {
  FlagOption useKD(options::useKD, path == Path::ScanMeshes);
  std::vector<LinearColorField<Real>> functions;
  const int count = readScansAndSetColors(mesh.vertices, mesh.triangles, scans, transforms, kCubeCorner, kCubeEdge,
                                          2.0, functions);
  if (used) *used = count;
  return functions;
}

fixture::ScanSet writeScans(const std::string& folder, const fixture::Scene& scene, Path path) {
  fixture::ScanSetOptions options;
  options.kind = path == Path::ScanMeshes ? fixture::ScanKind::ScanMesh : fixture::ScanKind::RangeGrid;
  options.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
  return fixture::writeScanSet(folder, scene, options);
}

// The sphere of the standard scene alone (no depth jumps between
// surfaces), seen by six scanners round it and one above and one below, so
// that every part of it is seen well by some scanner. Gains differ by 5 %
// or more. The scans are finer than the mesh, so that a scan seen face-on
// meets the mesh triangles closer than one seen at a grazing angle.
fixture::Scene sphereScene(int width = 160, int height = 120) {
  fixture::Scene scene = fixture::defaultScene(6, width, height);
  scene.box.reset();
  for (double side : {1.0, -1.0}) {
    fixture::Scanner s = scene.scanners[0];
    s.position = {0.2, 6 * side, 0.3};
    s.lookAt = {0, 0, 0};
    s.up = {0, 0, 1};
    s.gain = side > 0 ? 0.95 : 1.1;
    scene.scanners.push_back(s);
  }
  return scene;
}

template <class Real>
class ScanColorsTest : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(ScanColorsTest, RealTypes);

}  // namespace

// Every triangle whose centroid a scanner sees takes at its corners the
// scene's colour times the gain of a scanner that sees it. Colours are
// stored as uchar (0.5 off at most) and met a little off the true surface;
// gains differ by 5 % or more, 3.5 or more on the scene's colours.
//
// The choice goes by how closely a scan meets the triangle, and a scan seen
// at a grazing angle can meet it closest. When a corner then lies beyond
// that scan's raster, the triangle takes the constant colour of its
// centroid there; beyond the edge of a scan mesh, the corner takes the
// colour of the edge. Such triangles must be few, and still take the right
// colour at their centroid.
TYPED_TEST(ScanColorsTest, FixtureTrianglesTakeTheSceneColourTimesTheChosenScansGain) {
  using Real = TypeParam;
  constexpr double kTolerance = 1.5;
  const fixture::Scene scene = sphereScene();
  const UnitCubeMesh mesh = unitCubeMesh(fixture::surfaceMesh(scene, {32, 16, 2}));
  for (Path path : {Path::RangeGrids, Path::ScanMeshes}) {
    SCOPED_TRACE(path == Path::RangeGrids ? "range grids" : "scan meshes");
    TempDir dir;
    const fixture::ScanSet set = writeScans(dir.path(), scene, path);
    const auto functions = colour<Real>(path, mesh, set.scans, set.transforms);
    ASSERT_EQ(functions.size(), mesh.triangles.size());

    int seen = 0, exceptions = 0;
    for (std::size_t t = 0; t < mesh.triangles.size(); t++) {
      const Triangle& triangle = mesh.triangles[t];
      fixture::Vec3 centroid;
      for (int k = 0; k < 3; k++) centroid = centroid + mesh.corners[triangle[k]];
      centroid = fixture::normalized(centroid);  // onto the sphere
      const std::vector<int> seeing = scene.scannersSeeing(centroid);
      if (seeing.empty()) continue;
      seen++;

      Point3<Real> middle;
      for (int k = 0; k < 3; k++) {
        const MeshVertex& v = mesh.vertices[triangle[k]];
        middle += Point3<Real>(v[0], v[1], v[2]) * Real(1.0 / 3);
      }
      const Point3<Real> valueAtCentroid = functions[t].evaluate(middle);
      double cornerError = 1e30, centroidError = 1e30;
      for (int s : seeing) {
        const double gain = scene.scanners[s].gain;
        double worst = 0;
        for (int k = 0; k < 3; k++) {
          const MeshVertex& v = mesh.vertices[triangle[k]];
          const Point3<Real> value = functions[t].evaluate(Point3<Real>(v[0], v[1], v[2]));
          const fixture::Vec3 expected = fixture::scanColor(scene.color, mesh.corners[triangle[k]], gain);
          for (int c = 0; c < 3; c++)
            worst = std::max(worst, std::abs(static_cast<double>(value[c]) - expected[c]));
        }
        cornerError = std::min(cornerError, worst);
        const fixture::Vec3 atCentroid = fixture::scanColor(scene.color, centroid, gain);
        worst = 0;
        for (int c = 0; c < 3; c++)
          worst = std::max(worst, std::abs(static_cast<double>(valueAtCentroid[c]) - atCentroid[c]));
        centroidError = std::min(centroidError, worst);
      }
      if (cornerError < kTolerance) continue;
      EXPECT_LT(centroidError, kTolerance)
          << "triangle " << t << ": corners " << cornerError << " off, centroid " << centroidError;
      exceptions++;
    }
    EXPECT_GT(seen, static_cast<int>(mesh.triangles.size() * 9 / 10));
    EXPECT_LT(exceptions, seen / 50);
  }
}

TYPED_TEST(ScanColorsTest, ScanThatCannotBeReadIsReportedAndLeftOut) {
  using Real = TypeParam;
  fixture::Scene scene = sphereScene(64, 48);
  scene.scanners.resize(3);
  const UnitCubeMesh mesh = unitCubeMesh(fixture::surfaceMesh(scene, {16, 8, 2}));
  for (Path path : {Path::RangeGrids, Path::ScanMeshes}) {
    TempDir dir;
    const fixture::ScanSet set = writeScans(dir.path(), scene, path);
    const auto expected = colour<Real>(path, mesh, set.scans, set.transforms);

    const std::string missing = dir.file("missing.ply");
    testsupport::writeFile(dir.file("notply.ply"), "not a scan\n");
    // Truncated records and a missing colour channel are left out the same way.
    std::string contents = testsupport::readFile(set.scans[0]);
    testsupport::writeFile(dir.file("truncated.ply"), contents.substr(0, contents.size() - 3));
    contents.replace(contents.find("uchar green"), 11, "uchar grey");
    testsupport::writeFile(dir.file("grey.ply"), contents);
    std::vector<std::string> scans = {missing,          set.scans[0], set.scans[1], dir.file("notply.ply"),
                                      dir.file("truncated.ply"), dir.file("grey.ply"), set.scans[2]};
    std::vector<std::string> transforms = {set.transforms[0], set.transforms[0], set.transforms[1],
                                           set.transforms[0], set.transforms[0], set.transforms[0],
                                           set.transforms[2]};
    testing::internal::CaptureStderr();
    int used = -1;
    const auto functions = colour<Real>(path, mesh, scans, transforms, &used);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(used, 3);
    for (const char* name : {"missing.ply", "notply.ply", "truncated.ply", "grey.ply"})
      EXPECT_NE(err.find(dir.file(name) + ": the scan is left out\n"), std::string::npos) << name << err;
    EXPECT_NE(err.find("PLY ERROR: fread() failed -- aborting.\nIn PLY file: " + dir.file("truncated.ply") + "\n"),
              std::string::npos)
        << err;

    ASSERT_EQ(functions.size(), expected.size());
    for (std::size_t t = 0; t < functions.size(); t++) {
      for (int i = 0; i < 3; i++)
        for (int c = 0; c < 3; c++) EXPECT_EQ(functions[t].gradient[i][c], expected[t].gradient[i][c]);
      EXPECT_EQ(functions[t].offset, expected[t].offset) << "triangle " << t;
    }
  }
}

TYPED_TEST(ScanColorsTest, ScanMeshesLoseTheirDegenerateTrianglesOnReading) {
  using Real = TypeParam;
  // The first triangle of the scan repeats a corner: its barycentric
  // weights would not be numbers. Read from a file it is dropped.
  fixture::ScanMeshData data;
  const fixture::Vec3 positions[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  for (const fixture::Vec3& p : positions) {
    fixture::ScanPoint point;
    point.meshPosition = p;
    point.color = {100 + 50 * p.x, 60 + 20 * p.y, 90};
    data.points.push_back(point);
  }
  data.faces = {{0, 0, 1}, {0, 1, 2}, {1, 3, 2}};
  TempDir dir;
  ASSERT_TRUE(fixture::writeScanMesh(dir.file("scan.ply"), data, fixture::Frame::Mesh));

  UnitCubeMesh mesh;
  mesh.corners = {{0.1, 0.1, 0}, {0.3, 0.1, 0}, {0.1, 0.3, 0}};
  for (const fixture::Vec3& p : mesh.corners) {
    MeshVertex v;
    for (int a = 0; a < 3; a++) v[a] = static_cast<float>((p[a] - kCubeCorner[a]) / kCubeEdge);
    mesh.vertices.push_back(v);
  }
  Triangle t;
  t[0] = 0, t[1] = 1, t[2] = 2;
  mesh.triangles = {t};

  CaptureStdout capture;
  const auto functions = colour<Real>(Path::ScanMeshes, mesh, {dir.file("scan.ply")}, {});
  EXPECT_EQ(capture.take(), "");
  for (int k = 0; k < 3; k++) {
    const MeshVertex& v = mesh.vertices[k];
    const Point3<Real> value = functions[0].evaluate(Point3<Real>(v[0], v[1], v[2]));
    EXPECT_NEAR(value.x, 100 + 50 * mesh.corners[k].x, 1e-3);
    EXPECT_NEAR(value.y, 60 + 20 * mesh.corners[k].y, 1e-3);
    EXPECT_NEAR(value.z, 90, 1e-3);
  }
}

TYPED_TEST(ScanColorsTest, ProgressBarsOfBothPaths) {
  using Real = TypeParam;
  fixture::Scene scene = sphereScene(16, 12);
  scene.scanners.resize(2);
  const UnitCubeMesh mesh = unitCubeMesh(fixture::surfaceMesh(scene, {8, 4, 2}));
  const struct {
    Path path;
    std::vector<std::string> headers;
  } cases[] = {{Path::RangeGrids, {"Reading Grids", "Transforming Grids", "Setting Functions"}},
               {Path::ScanMeshes, {"Setting kD-tree", "Setting Functions"}}};
  for (const auto& c : cases) {
    TempDir dir;
    const fixture::ScanSet set = writeScans(dir.path(), scene, c.path);
    FlagOption progress(options::progress, true);
    CaptureStdout capture;
    colour<Real>(c.path, mesh, set.scans, set.transforms);
    const std::string out = capture.take();
    std::size_t from = 0;
    for (const std::string& header : c.headers) {
      // Each bar ends with its full line, in the order of the loops.
      const std::size_t at = out.find("[....................] " + header + ": ", from);
      EXPECT_NE(at, std::string::npos) << header << " in\n" << out;
      if (at != std::string::npos) from = at;
    }
    EXPECT_EQ(out.find("kD-tree"), c.path == Path::ScanMeshes ? out.find("kD-tree") : std::string::npos);
  }
}

TYPED_TEST(ScanColorsTest, TransformListOfAnotherLengthGivesBlackAndAMessage) {
  using Real = TypeParam;
  const UnitCubeMesh mesh = unitCubeMesh(fixture::surfaceMesh(sphereScene(16, 12), {8, 4, 2}));
  testing::internal::CaptureStderr();
  const auto functions = colour<Real>(Path::RangeGrids, mesh, {"a.ply", "b.ply"}, {"a.xf"});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Scan count and transform count differ: 2 != 1\n");
  ASSERT_EQ(functions.size(), mesh.triangles.size());
  for (const auto& f : functions) EXPECT_EQ(f.offset, Point3<Real>());
}
