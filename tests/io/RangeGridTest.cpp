// Range grids: reading with a transform, bilinear sampling and its validity,
// and the fit of the raster projection, in both real types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "geometry/TransformPoint.h"
#include "io/RangeGrid.h"
#include "support/SceneFiles.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

template <class Real>
class RangeGridTest : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(RangeGridTest, RealTypes);

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

template <class Real>
XForm4x4<Real> identity() {
  XForm4x4<Real> m;
  m.makeIdentity();
  return m;
}

template <class Real>
XForm4x4<Real> fromFixture(const fixture::Mat4& matrix) {
  XForm4x4<Real> m;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) m(r, c) = static_cast<Real>(matrix.m[r][c]);
  return m;
}

// A 3 x 2 grid, every cell filled, whose values are affine in column and
// row: position (c, r, 10 + c + 2r), normal (0, 0, 1), colour (10c, 20r, 5).
template <class Real>
RangeGrid<Real> affineGrid() {
  RangeGrid<Real> grid;
  grid.transform.makeIdentity();
  grid.indexGrid.resize(3, 2);
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) {
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      GridVertex v;
      v.position = {float(c), float(r), float(10 + c + 2 * r)};
      v.normal = {0, 0, 1};
      v.color = {float(10 * c), float(20 * r), 5};
      grid.vertices.push_back(v);
    }
  return grid;
}

void expectInvalid(const GridSample& s) {
  EXPECT_EQ(s.valid, 0);
  EXPECT_EQ(s.position, Point3<float>());
  EXPECT_EQ(s.normal, Point3<float>());
  EXPECT_EQ(s.color, Point3<float>());
}

void expectNear(const Point3<float>& a, const Point3<float>& b, double tolerance) {
  for (int i = 0; i < 3; i++) EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
}

// A small range grid written by the fixture: 3 x 2 cells, cell (1, 0) empty.
// Vertex k lies at depth 3 + k on the ray of its cell (c, r), where
// x/z = 0.1 + 0.05 c and y/z = -0.2 + 0.05 r, so that the raster projection
// can be fitted.
fixture::RangeGridData smallGridData() {
  fixture::RangeGridData data;
  data.width = 3;
  data.height = 2;
  data.cells = {0, -1, 1, 2, 3, 4};
  const int cellOf[5][2] = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (int k = 0; k < 5; k++) {
    fixture::ScanPoint p;
    const double z = 3.0 + k;
    p.scannerPosition = {(0.1 + 0.05 * cellOf[k][0]) * z, (-0.2 + 0.05 * cellOf[k][1]) * z, z};
    p.scannerNormal = fixture::normalized({1.0, 0.5 * k, -1.0});
    p.color = {10.0 * k, 100, 250};
    data.points.push_back(p);
  }
  return data;
}

}  // namespace

TYPED_TEST(RangeGridTest, SampleExactlyOnACellReturnsItsVertex) {
  const RangeGrid<TypeParam> grid = affineGrid<TypeParam>();
  for (int c : {0, 1}) {
    const GridSample s = grid.sample(c, 0);
    ASSERT_EQ(s.valid, 1);
    const GridVertex& v = grid.vertices[grid.indexGrid.cell(c, 0)];
    EXPECT_EQ(s.position, v.position);
    EXPECT_EQ(s.normal, v.normal);
    EXPECT_EQ(s.color, v.color);
  }
  const GridSample mid = grid.sample(0.5, 0.25);
  ASSERT_EQ(mid.valid, 1);
  expectNear(mid.position, {0.5f, 0.25f, 11}, 1e-5);
  expectNear(mid.color, {5, 5, 5}, 1e-5);
  EXPECT_EQ(grid.sample(1.999, 0.999).valid, 1);
}

TYPED_TEST(RangeGridTest, SampleOutsideTheInnerRasterIsInvalid) {
  const RangeGrid<TypeParam> grid = affineGrid<TypeParam>();
  // The last column and the last row hold vertices but have no cell after them.
  const double points[][2] = {{2, 0},       {2, 0.5},      {0, 1},         {0.5, 1},       {-0.5, 0},
                              {0, -1e-9},   {kNaN, 0},     {0, kNaN},      {kInfinity, 0}, {-kInfinity, 0},
                              {3e9, 0},     {-3e9, 0},     {0, 4294967296.5}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]));
    expectInvalid(grid.sample(p[0], p[1]));
  }
}

TYPED_TEST(RangeGridTest, EmptyOrBadCellsAndNonFiniteValuesMakeTheSampleInvalid) {
  {
    RangeGrid<TypeParam> grid = affineGrid<TypeParam>();
    grid.indexGrid.cell(2, 1) = -1;
    expectInvalid(grid.sample(1.5, 0.5));
    EXPECT_EQ(grid.sample(0.5, 0.5).valid, 1);
    grid.indexGrid.cell(0, 0) = static_cast<int>(grid.vertices.size());  // no such vertex
    expectInvalid(grid.sample(0.5, 0.5));
  }
  // A non-finite value poisons the sample even where its weight is zero.
  const float bad[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
  for (int k = 0; k < 9; k++)
    for (float value : bad) {
      SCOPED_TRACE(k);
      RangeGrid<TypeParam> grid = affineGrid<TypeParam>();
      GridVertex& v = grid.vertices[grid.indexGrid.cell(2, 1)];
      Point3<float>& group = k < 3 ? v.position : (k < 6 ? v.normal : v.color);
      group[k % 3] = value;
      expectInvalid(grid.sample(1, 0));  // cell (2, 1) has weight 0 here
      EXPECT_EQ(grid.sample(0.5, 0.5).valid, 1);  // columns 0 and 1 only
    }
}

TYPED_TEST(RangeGridTest, ReadPlacesVerticesByTheTransform) {
  using Real = TypeParam;
  TempDir dir;
  const fixture::RangeGridData data = smallGridData();
  ASSERT_TRUE(fixture::writeRangeGrid(dir.file("scan.ply"), data));

  RangeGrid<Real> plain;
  ASSERT_TRUE(plain.read(dir.file("scan.ply").c_str(), nullptr));
  for (int i = 0; i < 16; i++) EXPECT_EQ(plain.transform.elements[i], identity<Real>().elements[i]);
  ASSERT_EQ(plain.vertices.size(), data.points.size());
  EXPECT_EQ(plain.indexGrid.cell(1, 0), -1);
  EXPECT_EQ(plain.indexGrid.cell(2, 0), 1);

  // Identity plus translation (1, 2, 3): positions move, normals and colours stay.
  ASSERT_TRUE(fixture::writeTransform(dir.file("move.xf"), fixture::Mat4::translation({1, 2, 3})));
  RangeGrid<Real> moved;
  ASSERT_TRUE(moved.read(dir.file("scan.ply").c_str(), dir.file("move.xf").c_str()));
  EXPECT_EQ(moved.transform.elements[12], 1);
  EXPECT_EQ(moved.transform.elements[14], 3);
  for (size_t k = 0; k < data.points.size(); k++) {
    const GridVertex &a = plain.vertices[k], &b = moved.vertices[k];
    EXPECT_EQ(b.position, a.position + Point3<float>(1, 2, 3));
    EXPECT_EQ(b.normal, a.normal);
    EXPECT_EQ(b.color, a.color);
  }

  // Normals go through the linear part and are not renormalised.
  fixture::Mat4 stretch;
  stretch.m[0][0] = 2;
  ASSERT_TRUE(fixture::writeTransform(dir.file("stretch.xf"), stretch));
  RangeGrid<Real> stretched;
  ASSERT_TRUE(stretched.read(dir.file("scan.ply").c_str(), dir.file("stretch.xf").c_str()));
  for (size_t k = 0; k < data.points.size(); k++) {
    const GridVertex &a = plain.vertices[k], &b = stretched.vertices[k];
    EXPECT_EQ(b.normal, Point3<float>(2 * a.normal.x, a.normal.y, a.normal.z));
    EXPECT_EQ(b.position.x, 2 * a.position.x);
  }
}

TYPED_TEST(RangeGridTest, FailedReadsLeaveNoCellsToSample) {
  using Real = TypeParam;
  TempDir dir;
  ASSERT_TRUE(fixture::writeRangeGrid(dir.file("scan.ply"), smallGridData()));
  // Fifteen numbers whose bottom row, as read, makes the matrix invertible.
  testsupport::writeFile(dir.file("short.xf"), "1 0 0 1 0 1 0 0 0 0 1 0 1 0 0");
  RangeGrid<Real> grid;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(grid.read(dir.file("scan.ply").c_str(), dir.file("short.xf").c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Failed to read matrix coordinate: (3, 3) from " + dir.file("short.xf") + "\n");
  EXPECT_EQ(grid.indexGrid.width, 0);
  EXPECT_TRUE(grid.indexGrid.values.empty());
  EXPECT_EQ(grid.vertices.size(), 5u);  // not moved into the mesh frame
  EXPECT_EQ(grid.transform(3, 0), 1);

  RangeGrid<Real> missing;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.read(dir.file("absent.ply").c_str(), nullptr));
  testing::internal::GetCapturedStderr();
  for (int i = 0; i < 16; i++) EXPECT_EQ(missing.transform.elements[i], 0);

  // A grid whose transform stayed all zero has a singular inverse, and the
  // chain from a point to the raster gives no valid sample.
  RangeGrid<Real> unplaced = affineGrid<Real>();
  unplaced.transform = XForm4x4<Real>();
  const XForm4x4<Real> toScanner = unplaced.transform.adjugateInverse();
  const XForm4x4<Real> projection = unplaced.fitProjection();
  const Point3<float> q = transformPoint(projection, transformPoint(toScanner, unplaced.vertices[0].position));
  expectInvalid(unplaced.sample(q.x / q.z, q.y / q.z));
}

TYPED_TEST(RangeGridTest, FitProjectionRecoversASyntheticRaster) {
  using Real = TypeParam;
  // x/z = 0.5 + 0.01 c and y/z = -0.3 + 0.02 r in the scanner's frame, with
  // varying depth and some empty cells; the grid is placed by a rotation
  // about z and a translation.
  fixture::Mat4 pose;
  const double angle = 0.5;
  pose.m[0][0] = std::cos(angle), pose.m[0][1] = -std::sin(angle);
  pose.m[1][0] = std::sin(angle), pose.m[1][1] = std::cos(angle);
  pose.m[0][3] = 0.25, pose.m[1][3] = -1.5, pose.m[2][3] = 2;
  RangeGrid<Real> grid;
  grid.transform = fromFixture<Real>(pose);
  grid.indexGrid.resize(12, 9);
  for (int c = 0; c < 12; c++)
    for (int r = 0; r < 9; r++) {
      if ((c * 7 + r * 3) % 5 == 0) continue;
      const double z = 2 + 0.25 * c + 0.125 * r;
      GridVertex v;
      v.position = {float((0.5 + 0.01 * c) * z), float((-0.3 + 0.02 * r) * z), float(z)};
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      grid.vertices.push_back(transformGridVertex(v, grid.transform));
    }

  const XForm4x4<Real> projection = grid.fitProjection();
  // (x/z, y/z, 1) -> (100 (x/z - 0.5), 50 (y/z + 0.3), 1)
  EXPECT_NEAR(projection(0, 0), 100, 1e-2);
  EXPECT_NEAR(projection(0, 2), -50, 1e-2);
  EXPECT_NEAR(projection(1, 1), 50, 1e-2);
  EXPECT_NEAR(projection(1, 2), 15, 1e-2);
  EXPECT_NEAR(projection(0, 1), 0, 1e-3);
  EXPECT_NEAR(projection(1, 0), 0, 1e-3);
  EXPECT_EQ(projection(2, 2), 1);

  const XForm4x4<Real> toScanner = grid.transform.adjugateInverse();
  for (int c = 0; c < 12; c++)
    for (int r = 0; r < 9; r++) {
      const int index = grid.indexGrid.cell(c, r);
      if (index < 0) continue;
      const Point3<float> q = transformPoint(projection, transformPoint(toScanner, grid.vertices[index].position));
      EXPECT_NEAR(q.x / q.z, c, 2e-3) << c << " " << r;
      EXPECT_NEAR(q.y / q.z, r, 2e-3) << c << " " << r;
    }

  RangeGrid<Real> empty;
  empty.transform.makeIdentity();
  empty.indexGrid.resize(4, 4);
  EXPECT_FALSE(std::isfinite(empty.fitProjection()(0, 0)));
}

TYPED_TEST(RangeGridTest, PinholeScanFromFilesProjectsBackOntoItsRaster) {
  using Real = TypeParam;
  using namespace fixture;
  const Scene scene = defaultScene(2, 48, 36);
  const Scanner& scanner = scene.scanners[1];
  const RangeGridData data = castRangeGrid(scene, scanner);
  TempDir dir;
  PlyOptions options;
  options.storage = PlyStorage::BinaryLittleEndian;
  ASSERT_TRUE(writeRangeGrid(dir.file("scan.ply"), data, options));
  ASSERT_TRUE(writeTransform(dir.file("scan.xf"), scanner.pose()));

  RangeGrid<Real> grid;
  ASSERT_TRUE(grid.read(dir.file("scan.ply").c_str(), dir.file("scan.xf").c_str()));
  const XForm4x4<Real> projection = grid.fitProjection();
  const double f = scanner.focalLength();
  EXPECT_NEAR(projection(0, 0), f, 1e-3 * f);
  EXPECT_NEAR(projection(1, 1), f, 1e-3 * f);
  EXPECT_NEAR(projection(0, 2), 0.5 * (scanner.width - 1), 1e-2);
  EXPECT_NEAR(projection(1, 2), 0.5 * (scanner.height - 1), 1e-2);

  // Every hit of the scan, taken from the scene in the mesh frame, falls on
  // its own cell, and where the cells round it are filled the sample there
  // is that hit.
  const XForm4x4<Real> toScanner = grid.transform.adjugateInverse();
  int checked = 0;
  for (int r = 0; r < data.height; r++)
    for (int c = 0; c < data.width; c++) {
      const int index = data.cell(c, r);
      if (index < 0) continue;
      const ScanPoint& hit = data.points[index];
      const Point3<float> meshPoint(float(hit.meshPosition.x), float(hit.meshPosition.y), float(hit.meshPosition.z));
      const Point3<float> q = transformPoint(projection, transformPoint(toScanner, meshPoint));
      const double column = q.x / q.z, row = q.y / q.z;
      ASSERT_NEAR(column, c, 1e-2);
      ASSERT_NEAR(row, r, 1e-2);
      bool surrounded = c > 0 && r > 0 && c + 1 < data.width && r + 1 < data.height;
      for (int dc = -1; surrounded && dc <= 1; dc++)
        for (int dr = -1; dr <= 1; dr++) {
          const int neighbour = data.cell(c + dc, r + dr);
          surrounded = surrounded && neighbour >= 0 && data.points[neighbour].surface == hit.surface;
        }
      if (!surrounded) continue;
      const GridSample s = grid.sample(column, row);
      ASSERT_EQ(s.valid, 1) << c << " " << r;
      expectNear(s.position, meshPoint, 1e-3);
      const GridVertex& v = grid.vertices[index];
      expectNear(s.color, v.color, 0.05);
      expectNear(s.normal, v.normal, 1e-2);
      checked++;
    }
  EXPECT_GT(checked, 100);
}

// A grid of 6 x 5 cells, all filled, on the raster x/z = 0.5 + 0.01 c,
// y/z = -0.3 + 0.02 r, placed by the identity.
template <class Real>
RangeGrid<Real> rasterGrid() {
  RangeGrid<Real> grid;
  grid.transform.makeIdentity();
  grid.indexGrid.resize(6, 5);
  for (int c = 0; c < 6; c++)
    for (int r = 0; r < 5; r++) {
      const double z = 2 + 0.25 * c + 0.125 * r;
      GridVertex v;
      v.position = {float((0.5 + 0.01 * c) * z), float((-0.3 + 0.02 * r) * z), float(z)};
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      grid.vertices.push_back(v);
    }
  return grid;
}

TYPED_TEST(RangeGridTest, CellsWithoutAFiniteRayAreLeftOutOfTheFit) {
  using Real = TypeParam;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A position that is not finite, and one in the scanner's own plane (z 0).
  const Point3<float> bad[] = {{nan, 1, 2}, {1, inf, 2}, {1, 1, nan}, {1, 1, 0}};
  for (const Point3<float>& position : bad) {
    SCOPED_TRACE(std::to_string(position.x) + " " + std::to_string(position.y) + " " + std::to_string(position.z));
    RangeGrid<Real> poisoned = rasterGrid<Real>();
    poisoned.vertices[poisoned.indexGrid.cell(3, 2)].position = position;
    RangeGrid<Real> without = rasterGrid<Real>();
    without.indexGrid.cell(3, 2) = -1;
    const XForm4x4<Real> a = poisoned.fitProjection(), b = without.fitProjection();
    ASSERT_TRUE(allElementsFinite(a));
    for (int i = 0; i < 16; i++) EXPECT_EQ(a.elements[i], b.elements[i]) << i;
  }
}

TYPED_TEST(RangeGridTest, AGridWhoseProjectionCannotBeFittedIsLeftOutByName) {
  using Real = TypeParam;
  TempDir dir;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  fixture::RangeGridData noFiniteCell = smallGridData();
  for (fixture::ScanPoint& p : noFiniteCell.points) p.scannerPosition.x = nan;
  // Filled cells in column 0 only: the column's coefficient cannot be fitted.
  fixture::RangeGridData oneColumn = smallGridData();
  oneColumn.cells = {0, -1, -1, 1, -1, -1};
  oneColumn.points.resize(2);
  for (const fixture::RangeGridData* data : {&noFiniteCell, &oneColumn}) {
    const std::string path = dir.file("unfit.ply");
    ASSERT_TRUE(fixture::writeRangeGrid(path, *data));
    RangeGrid<Real> grid;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(grid.read(path.c_str(), nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Failed to fit the raster projection (no filled cell with a finite position, or a singular system) "
              "of: " + path + "\n");
    EXPECT_TRUE(grid.indexGrid.values.empty());
  }
}

// One wild cell must not move the fit: a far outlier is left out, and the
// fit is then the one without that cell, bit for bit. A cell off its ray by
// less than a raster cell is kept.
TYPED_TEST(RangeGridTest, FarOutliersAreLeftOutOfTheFit) {
  using Real = TypeParam;
  // Cell (3, 2) lies at depth 3 on x/z = 0.53, y/z = -0.26; one raster
  // cell is 0.01 in x/z.
  struct Case {
    const char* name;
    Point3<float> position;
    bool leftOut;
  };
  const Case cases[] = {
      {"x 1e20", {1e20f, -0.78f, 3}, true},
      {"y -3e38", {1.59f, -3e38f, 3}, true},
      {"z near 0", {1.59f, -0.78f, 1e-30f}, true},
      {"five cells off", {(0.53f + 0.05f) * 3, -0.78f, 3}, true},
      {"half a cell off", {(0.53f + 0.005f) * 3, -0.78f, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RangeGrid<Real> wild = rasterGrid<Real>();
    wild.vertices[wild.indexGrid.cell(3, 2)].position = c.position;
    RangeGrid<Real> without = rasterGrid<Real>();
    without.indexGrid.cell(3, 2) = -1;
    const XForm4x4<Real> a = wild.fitProjection(), b = without.fitProjection();
    ASSERT_TRUE(allElementsFinite(a));
    int same = 0;
    for (int i = 0; i < 16; i++) same += a.elements[i] == b.elements[i];
    EXPECT_EQ(same == 16, c.leftOut);
    // Either way every sound cell still falls on its own cell.
    for (int col = 0; col < 6; col++)
      for (int row = 0; row < 5; row++) {
        if (col == 3 && row == 2) continue;
        const Point3<float> q = transformPoint(a, wild.vertices[wild.indexGrid.cell(col, row)].position);
        EXPECT_NEAR(q.x / q.z, col, 0.1);
        EXPECT_NEAR(q.y / q.z, row, 0.1);
      }
  }
}

// Cells a scanner exported without a return, as the point (0, 0, 0) of its
// own frame, are empty cells: the grid read and placed is the one without
// them, for the fit and for every sample.
TYPED_TEST(RangeGridTest, NoReturnPointsAtTheScannerOriginAreEmptyCells) {
  using Real = TypeParam;
  TempDir dir;
  fixture::Mat4 pose = fixture::Mat4::translation({1, 2, 3});
  pose.m[0][0] = pose.m[1][1] = std::cos(0.3), pose.m[0][1] = -std::sin(0.3), pose.m[1][0] = std::sin(0.3);
  ASSERT_TRUE(fixture::writeTransform(dir.file("scan.xf"), pose));
  fixture::RangeGridData sound = smallGridData();
  ASSERT_TRUE(fixture::writeRangeGrid(dir.file("sound.ply"), sound));
  fixture::RangeGridData withNoReturn = sound;
  fixture::ScanPoint empty;
  empty.scannerPosition = {0, 0, 0};
  empty.scannerNormal = {0, 0, 0};
  empty.color = {0, 0, 0};
  withNoReturn.points.push_back(empty);
  withNoReturn.cells[1] = static_cast<int>(withNoReturn.points.size()) - 1;  // cell (1, 0)
  ASSERT_TRUE(fixture::writeRangeGrid(dir.file("noreturn.ply"), withNoReturn));

  RangeGrid<Real> a, b;
  ASSERT_TRUE(a.read(dir.file("sound.ply").c_str(), dir.file("scan.xf").c_str()));
  ASSERT_TRUE(b.read(dir.file("noreturn.ply").c_str(), dir.file("scan.xf").c_str()));
  EXPECT_EQ(b.indexGrid.cell(1, 0), -1);
  EXPECT_EQ(a.indexGrid.values, b.indexGrid.values);
  for (int i = 0; i < 16; i++) EXPECT_EQ(a.projection.elements[i], b.projection.elements[i]) << i;
  for (double s : {0.0, 0.5, 0.9})
    for (double t : {0.0, 0.5, 0.9}) {
      const GridSample x = a.sample(s, t), y = b.sample(s, t);
      EXPECT_EQ(x.valid, y.valid);
      EXPECT_EQ(x.position, y.position);
      EXPECT_EQ(x.color, y.color);
    }
}

// read fits the raster projection once and keeps it; the colour pass uses
// the one kept.
TYPED_TEST(RangeGridTest, ReadKeepsTheFittedProjection) {
  using Real = TypeParam;
  using namespace fixture;
  const Scene scene = defaultScene(2, 48, 36);
  TempDir dir;
  ASSERT_TRUE(writeRangeGrid(dir.file("scan.ply"), castRangeGrid(scene, scene.scanners[0])));
  ASSERT_TRUE(writeTransform(dir.file("scan.xf"), scene.scanners[0].pose()));
  RangeGrid<Real> grid;
  for (int i = 0; i < 16; i++) EXPECT_EQ(grid.projection.elements[i], 0);
  ASSERT_TRUE(grid.read(dir.file("scan.ply").c_str(), dir.file("scan.xf").c_str()));
  const XForm4x4<Real> fitted = grid.fitProjection();
  for (int i = 0; i < 16; i++) EXPECT_EQ(grid.projection.elements[i], fitted.elements[i]) << i;
}
