// Checks that the scene fixture's files are what it says they are: header
// text, counts, positions on the analytic surface, the pinhole raster,
// transforms, colours, and the same values in every storage format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>

#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/TestSupport.h"

using namespace fixture;
using testsupport::TempDir;

namespace {

// Positions are stored as float: allow their rounding at scene scale.
constexpr double kFloatTolerance = 2e-6 * 8;

// Reads sixteen numbers row by row, separated by any white space. A file that cannot be opened,
// ends early or holds a seventeenth number throws, so a test cannot go on with a partly filled
// matrix.
Mat4 readTransform(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) throw std::runtime_error("cannot open " + path);
  Mat4 m;
  for (auto& row : m.m)
    for (double& v : row)
      if (std::fscanf(file, " %lf", &v) != 1) throw std::runtime_error("short transform " + path);
  double extra;
  // This read is meant to fail: success means that the file holds more than one 4 x 4 matrix.
  const bool trailing = std::fscanf(file, " %lf", &extra) == 1;
  std::fclose(file);
  if (trailing) throw std::runtime_error("more than sixteen numbers in " + path);
  return m;
}

Vec3 position(const PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")};
}

Vec3 normal(const PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "nx"), vertices.value(k, "ny"), vertices.value(k, "nz")};
}

// The prefix selects the alternative property names: "diffuse_" reads diffuse_red, diffuse_green
// and diffuse_blue.
Vec3 color(const PlyTable::Element& vertices, long long k, const std::string& prefix = "") {
  return {vertices.value(k, prefix + "red"), vertices.value(k, prefix + "green"), vertices.value(k, prefix + "blue")};
}

// The outward normal of the scene's surface at a point on it.
Vec3 surfaceNormal(const Scene& scene, Vec3 p) {
  // The sphere is tried first, and a point within 1e-4 of its radius counts as lying on it. Other
  // points are taken to be on the box, so the scene must have one by then.
  if (scene.sphere && std::abs(length(p - scene.sphere->center) - scene.sphere->radius) < 1e-4)
    return normalized(p - scene.sphere->center);
  Vec3 n;
  double best = 1e9;
  // Picks the nearest of the six face planes. Distances are to the unbounded planes, so the answer
  // holds only for a point already on the box. On an edge the strict comparison keeps the first
  // plane found, x before y before z and low side before high.
  for (int a = 0; a < 3; ++a) {
    for (double side : {-1.0, 1.0}) {
      const double d = std::abs(p[a] - (side < 0 ? scene.box->lo[a] : scene.box->hi[a]));
      if (d < best) {
        best = d;
        // Clears the axis set by an earlier candidate; otherwise the normal could end up with two
        // non-zero components.
        n = Vec3{};
        n[a] = side;
      }
    }
  }
  return n;
}

// Returns -1 when the pattern does not match, which no real grid dimension can equal. Spaces in
// the pattern accept any run of white space, including none.
int sscanfDimension(const std::string& text, const char* pattern) {
  int value = -1;
  return std::sscanf(text.c_str(), pattern, &value) == 1 ? value : -1;
}

}  // namespace

TEST(SceneFixture, DefaultSceneColoursStayAffineAndInRangeForEveryGain) {
  const Scene scene = defaultScene(6);
  const Vec3 lo = scene.boundsLow(), hi = scene.boundsHigh();
  double maxGain = 0;
  for (const Scanner& s : scene.scanners) maxGain = std::max(maxGain, s.gain);
  // An affine field takes its extremes at the corners of the bounding box.
  for (int corner = 0; corner < 8; ++corner) {
    // The three bits of `corner` choose the high or low side of each axis: corner 5 is (hi.x,
    // lo.y, hi.z).
    const Vec3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
    // Evaluated without the clamp, which would hide a field that leaves its range.
    const Vec3 c = scene.color.unclamped(p);
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_GE(c[ch], ColorFunction::kMinColor);
      EXPECT_LE(c[ch], ColorFunction::kMaxColor);
      // The brightest scan must still fit below 255, or stored colours would saturate and no
      // longer equal colour times gain.
      EXPECT_LT(c[ch] * maxGain, 255.0);
    }
  }
  // Distinct gains, so a test can tell which scan a colour came from.
  for (size_t i = 1; i < 4; ++i) EXPECT_NE(scene.scanners[i].gain, scene.scanners[i - 1].gain);
}

TEST(SceneFixture, ScannerPoseIsRigidAndLooksAtItsTarget) {
  const Scene scene = defaultScene(4);
  for (const Scanner& s : scene.scanners) {
    const Mat4 pose = s.pose();
    // The pose maps the scanner's frame to the scene's, so the frame's origin must land on the
    // scanner's position.
    const Vec3 origin = pose.applyPoint({0, 0, 0});
    EXPECT_LT(length(origin - s.position), 1e-12);
    const Vec3 x = pose.applyVector({1, 0, 0}), y = pose.applyVector({0, 1, 0}), z = pose.applyVector({0, 0, 1});
    EXPECT_NEAR(dot(cross(x, y), z), 1.0, 1e-12);  // orthonormal, right-handed
    EXPECT_NEAR(length(x), 1.0, 1e-12);
    EXPECT_NEAR(length(y), 1.0, 1e-12);
    EXPECT_NEAR(dot(x, y), 0.0, 1e-12);
    EXPECT_LT(dot(y, s.up), 0);  // rows run downwards
    // Going back through the inverse puts the target on the scanner's +z axis, at its true
    // distance.
    const Vec3 target = pose.rigidInverse().applyPoint(s.lookAt);
    EXPECT_NEAR(target.x, 0, 1e-12);
    EXPECT_NEAR(target.y, 0, 1e-12);
    EXPECT_NEAR(target.z, length(s.lookAt - s.position), 1e-12);
    double c, r;
    ASSERT_TRUE(s.project(s.lookAt, &c, &r));
    // Pixel centres have whole-number coordinates, so the middle of a 64 x 48 raster is (31.5,
    // 23.5), between pixels.
    EXPECT_NEAR(c, 0.5 * (s.width - 1), 1e-9);
    EXPECT_NEAR(r, 0.5 * (s.height - 1), 1e-9);
  }
  // At the origin, looking along +z with up along -y, the scanner's axes coincide with the
  // scene's. The pose is then exactly the identity and is compared without a tolerance.
  Scanner identity;
  identity.position = {0, 0, 0};
  identity.lookAt = {0, 0, 1};
  identity.up = {0, -1, 0};
  const Mat4 pose = identity.pose();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(pose.m[i][j], i == j ? 1.0 : 0.0) << i << "," << j;
}

TEST(SceneFixture, RaycastFindsTheNearestSurfaceAndOcclusion) {
  Scene scene = defaultScene(1);
  Hit hit;
  // Along +x from far left: the sphere first, then (from inside the gap) the box.
  ASSERT_TRUE(scene.raycast({-5, 0, 0}, {1, 0, 0}, &hit));
  EXPECT_EQ(hit.surface, kSphereSurface);
  EXPECT_NEAR(hit.point.x, -1, 1e-12);
  EXPECT_NEAR(hit.normal.x, -1, 1e-12);
  // The ray starts between the sphere, which ends at x = 1, and the box, which begins at x = 1.6.
  // The sphere is now behind the start and must not be reported.
  ASSERT_TRUE(scene.raycast({1.3, 0, 0}, {1, 0, 0}, &hit));
  EXPECT_EQ(hit.surface, kBoxSurface);
  EXPECT_NEAR(hit.point.x, 1.6, 1e-12);
  EXPECT_NEAR(hit.normal.x, -1, 1e-12);
  // Straight down onto the top of the box at y = 0.6, to test an axis other than x.
  ASSERT_TRUE(scene.raycast({2.2, 5, 0.1}, {0, -1, 0}, &hit));
  EXPECT_NEAR(hit.point.y, 0.6, 1e-12);
  EXPECT_NEAR(hit.normal.y, 1, 1e-12);
  // One ray passes above both shapes and the next points away from them. The second would hit if
  // intersections behind its origin were accepted.
  EXPECT_FALSE(scene.raycast({-5, 3, 0}, {1, 0, 0}, &hit));
  EXPECT_FALSE(scene.raycast({-5, 0, 0}, {-1, 0, 0}, &hit));

  // Looks along +x, so the sphere stands between this scanner and the box.
  Scanner s;
  s.position = {-6, 0, 0};
  s.lookAt = {0, 0, 0};
  EXPECT_TRUE(scene.visibleFrom(s, {-1, 0, 0}));
  EXPECT_FALSE(scene.visibleFrom(s, {1, 0, 0}));    // back of the sphere
  EXPECT_FALSE(scene.visibleFrom(s, {1.6, 0, 0}));  // box face behind the sphere
  Scanner front;
  front.position = {2.2, 0, 6};
  front.lookAt = {2.2, 0, 0};
  EXPECT_TRUE(scene.visibleFrom(front, {2.2, 0.1, 0.6}));  // the box face towards it
  EXPECT_FALSE(scene.visibleFrom(front, {2.2, 0.6, 0}));   // the top, hidden by that face
  EXPECT_FALSE(scene.visibleFrom(front, {-0.6, 0, 0.8}));  // off its raster
  // The same scanner sits at index 0 and 2, so the result must list both, in ascending order, and
  // leave out the one between them.
  scene.scanners = {front, s, front};
  EXPECT_EQ(scene.scannersSeeing({2.2, 0.1, 0.6}), (std::vector<int>{0, 2}));
  EXPECT_EQ(scene.scannersSeeing({-1, 0, 0}), (std::vector<int>{1}));
}

TEST(SceneFixture, RangeGridFileHoldsTheRayCastScanInTheScannersFrame) {
  TempDir dir;
  const Scene scene = defaultScene(4);
  for (size_t i = 0; i < scene.scanners.size(); ++i) {
    SCOPED_TRACE(i);
    const Scanner& s = scene.scanners[i];
    const std::string grid = dir.file("grid.ply"), xform = dir.file("grid.xf");
    // Both file names are reused for each scanner, so writing has to replace what the previous
    // round left.
    ASSERT_TRUE(writeRangeGrid(grid, scene, s));
    ASSERT_TRUE(writeTransform(xform, s.pose()));
    const PlyTable table = readPlyTable(grid);
    const PlyTable::Element& vertices = table.element("vertex");
    const PlyTable::Element& cells = table.element("range_grid");

    // The header is compared as a whole, so a change in property order, type words or comments
    // shows up here. Only the vertex count varies, because rays that miss store no vertex; the
    // grid keeps its 64 * 48 = 3072 cells.
    EXPECT_EQ(table.headerText,
              "ply\nformat ascii 1.0\ncomment scene fixture range grid\n"
              "obj_info num_cols 64\nobj_info num_rows 48\n"
              "element vertex " + std::to_string(vertices.count) + "\n"
              "property float x\nproperty float y\nproperty float z\n"
              "property float nx\nproperty float ny\nproperty float nz\n"
              "property uchar red\nproperty uchar green\nproperty uchar blue\n"
              "element range_grid 3072\nproperty list uchar int vertex_indices\nend_header\n");
    ASSERT_EQ(table.objInfo.size(), 2u);
    EXPECT_EQ(sscanfDimension(table.objInfo[0], " num_cols %d "), 64);
    EXPECT_EQ(sscanfDimension(table.objInfo[1], " num_rows %d "), 48);

    const Mat4 pose = readTransform(xform);
    // A rigid transform has the bottom row (0, 0, 0, 1), and these values survive the text file
    // exactly.
    EXPECT_EQ(pose.m[3][0], 0.0);
    EXPECT_EQ(pose.m[3][1], 0.0);
    EXPECT_EQ(pose.m[3][2], 0.0);
    EXPECT_EQ(pose.m[3][3], 1.0);
    const double f = s.focalLength();
    // `next` is the index the next occupied cell must hold. It advances only on hits, so it also
    // counts the vertices seen so far.
    long long next = 0, misses = 0;
    int surfaces[2] = {0, 0};
    for (int r = 0; r < 48; ++r) {
      for (int c = 0; c < 64; ++c) {
        const std::vector<double> list = cells.list(r * 64 + c, "vertex_indices");
        // A cell holds one vertex index or none; an empty list marks a ray that hit nothing. The
        // check is fatal because the code below reads list[0].
        ASSERT_LE(list.size(), 1u);
        if (list.empty()) {
          ++misses;
          continue;
        }
        ASSERT_EQ(list[0], next) << "vertices are numbered in row order";
        const long long k = next++;
        const Vec3 q = position(vertices, k);
        // Pinhole raster: x/z and y/z affine in column and row.
        EXPECT_NEAR(q.x / q.z, (c - 31.5) / f, 1e-6);
        EXPECT_NEAR(q.y / q.z, (r - 23.5) / f, 1e-6);
        // The file stores points in the scanner's frame, while the scene's surface, visibility and
        // colour are defined in its own, so the pose is applied first.
        const Vec3 p = pose.applyPoint(q);
        EXPECT_LT(scene.distanceToSurface(p), kFloatTolerance);
        EXPECT_TRUE(scene.visibleFrom(s, p, 1e-4));
        // Normals are directions: they take the pose's rotation but not its translation.
        const Vec3 n = pose.applyVector(normal(vertices, k));
        EXPECT_LT(length(n - surfaceNormal(scene, p)), 1e-5);
        // A surface seen by the scanner must face it.
        EXPECT_GT(dot(n, s.position - p), 0);
        const Vec3 expected = scene.color(p) * s.gain;
        const Vec3 stored = color(vertices, k);
        // Storing a colour as a whole number moves it by at most 0.5. The extra 1e-3 covers the
        // slight change in colour caused by the rounded position.
        for (int ch = 0; ch < 3; ++ch) EXPECT_LE(std::abs(stored[ch] - expected[ch]), 0.5 + 1e-3);
        // Slot 0 counts points on the sphere and slot 1 the rest, which are on the box.
        ++surfaces[std::abs(length(p - scene.sphere->center) - scene.sphere->radius) < 1e-4 ? 0 : 1];
      }
    }
    // Together with the row-order check this proves that each stored vertex belongs to exactly one
    // cell.
    EXPECT_EQ(next, vertices.count);
    // These floors keep the loop above from passing on a view that shows too little: the scan must
    // contain empty cells and a fair share of both shapes.
    EXPECT_GT(misses, 0);
    EXPECT_GT(surfaces[0], 100) << "sphere hits";
    EXPECT_GT(surfaces[1], 50) << "box hits";
  }
}

TEST(SceneFixture, EveryStorageFormatAndOptionCarriesTheSameValues) {
  TempDir dir;
  const Scene scene = defaultScene(2, 16, 12);
  const RangeGridData grid = castRangeGrid(scene, scene.scanners[1]);
  // Pairs a set of options with the type words the header must then use.
  struct Variant {
    PlyOptions options;
    const char* xWord;
    const char* listWord;
  };
  // Three storage formats, each once plain and once with every listed option on, give six
  // variants.
  std::vector<Variant> variants;
  for (PlyStorage storage : {PlyStorage::Ascii, PlyStorage::BinaryLittleEndian, PlyStorage::BinaryBigEndian}) {
    PlyOptions plain;
    plain.storage = storage;
    variants.push_back({plain, "float", "list uchar int"});
    // The options are switched on together, so their effects on the layout have to work in
    // combination too.
    PlyOptions all = plain;
    all.secondTypeWords = all.floatColors = all.diffuseColorNames = all.extraVertexProperties = all.unknownElement =
        true;
    variants.push_back({all, "float32", "list uint8 int32"});
  }
  for (const Variant& v : variants) {
    const PlyOptions& o = v.options;
    SCOPED_TRACE(std::string(storageWord(o.storage)) + (o.unknownElement ? " all options" : ""));
    const std::string path = dir.file("grid.ply");
    ASSERT_TRUE(writeRangeGrid(path, grid, o));
    const PlyTable table = readPlyTable(path);
    EXPECT_EQ(table.storage, o.storage);
    EXPECT_EQ(table.version, "1.0");
    const PlyTable::Element& vertices = table.element("vertex");
    // Fatal, because the loop below indexes the file's vertices by the grid's points.
    ASSERT_EQ(vertices.count, static_cast<long long>(grid.points.size()));
    EXPECT_EQ(vertices.property("x").typeText, v.xWord);
    EXPECT_EQ(table.element("range_grid").property("vertex_indices").typeText, v.listWord);
    const std::string prefix = o.diffuseColorNames ? "diffuse_" : "";
    EXPECT_EQ(vertices.property(prefix + "red").type, o.floatColors ? PlyType::Float : PlyType::UChar);
    if (o.extraVertexProperties) {
      // The extra properties surround the usual ones, so x is no longer first and a reader has to
      // find properties by name.
      EXPECT_EQ(vertices.properties.front().name, "confidence");
      EXPECT_EQ(vertices.properties.back().name, "intensity");
    } else {
      // Three each for position, normal and colour.
      EXPECT_EQ(vertices.properties.size(), 9u);
    }
    // The unknown element comes before the vertices, so a reader must get past its data to reach
    // them.
    EXPECT_EQ(table.elements.front().name, o.unknownElement ? "camera" : "vertex");
    for (size_t k = 0; k < grid.points.size(); ++k) {
      const ScanPoint& p = grid.points[k];
      const Vec3 q = position(vertices, k), c = color(vertices, k, prefix);
      for (int a = 0; a < 3; ++a) {
        // Exact in the text format too, which therefore has to write enough digits to restore the
        // same float.
        EXPECT_EQ(q[a], static_cast<float>(p.scannerPosition[a]));
        // Float colours keep their fraction; uchar colours must match what storedColor makes of
        // them.
        EXPECT_EQ(c[a], o.floatColors ? static_cast<float>(p.color[a]) : storedColor(p.color[a]));
      }
    }
    const PlyTable::Element& cells = table.element("range_grid");
    ASSERT_EQ(cells.count, 16 * 12);
    for (long long k = 0; k < cells.count; ++k) {
      const std::vector<double> list = cells.list(k, "vertex_indices");
      // A negative cell in the grid is a miss and becomes an empty list, not a list holding -1.
      EXPECT_EQ(list, grid.cells[k] < 0 ? std::vector<double>{} : std::vector<double>{double(grid.cells[k])});
    }
    // Text has no raw bytes to compare, and with the options on, other data comes before the first
    // x.
    if (o.storage != PlyStorage::Ascii && !o.unknownElement) {
      // The first record starts right after the header: x of vertex 0 in the file's byte order.
      const std::string bytes = testsupport::readFile(path);
      unsigned char raw[4];
      std::memcpy(raw, bytes.data() + table.headerText.size(), 4);
      // Swapping the outer and the inner pair reverses the four bytes, turning big-endian into the
      // host's order.
      if (o.storage == PlyStorage::BinaryBigEndian) std::swap(raw[0], raw[3]), std::swap(raw[1], raw[2]);
      float x;
      std::memcpy(&x, raw, 4);  // the test host is little-endian
      EXPECT_EQ(x, static_cast<float>(grid.points[0].scannerPosition.x));
    }
  }
}

TEST(SceneFixture, ScanMeshCoversTheSurfaceFacingItsScanner) {
  TempDir dir;
  const Scene scene = defaultScene(3);
  const Scanner& s = scene.scanners[2];
  for (Frame frame : {Frame::Mesh, Frame::Scanner}) {
    for (bool quads : {false, true}) {
      SCOPED_TRACE(std::string(frame == Frame::Mesh ? "mesh frame" : "scanner frame") + (quads ? " quads" : ""));
      const std::string path = dir.file("scan.ply");
      PlyOptions options;
      options.storage = PlyStorage::BinaryBigEndian;
      ASSERT_TRUE(writeScanMesh(path, scene, s, frame, options, quads));
      const PlyTable table = readPlyTable(path);
      const PlyTable::Element& vertices = table.element("vertex");
      const PlyTable::Element& faces = table.element("face");
      // Position and colour only: unlike range grids, scan meshes carry no normals, so colour
      // starts at property 3.
      ASSERT_EQ(vertices.properties.size(), 6u);
      EXPECT_EQ(vertices.properties[3].name, "red");
      // Brings either kind of file into the scene's frame, so the checks below are the same for
      // both.
      const Mat4 toMesh = frame == Frame::Mesh ? Mat4::identity() : s.pose();
      // Counts how many face corners refer to each vertex.
      std::vector<int> uses(vertices.count, 0);
      // A quad covers the area of two triangles, hence half the minimum count.
      ASSERT_GT(faces.count, quads ? 400 : 800);
      for (long long f = 0; f < faces.count; ++f) {
        const std::vector<double> face = faces.list(f, "vertex_indices");
        ASSERT_EQ(face.size(), quads ? 4u : 3u);
        std::vector<Vec3> corners;
        for (double index : face) {
          ASSERT_GE(index, 0);
          ASSERT_LT(index, vertices.count);
          ++uses[static_cast<size_t>(index)];
          corners.push_back(toMesh.applyPoint(position(vertices, static_cast<long long>(index))));
        }
        // The first three corners give the face's winding, also for a quad. A positive dot product
        // means counter-clockwise as seen from the scanner.
        const Vec3 n = cross(corners[1] - corners[0], corners[2] - corners[0]);
        EXPECT_GT(dot(n, s.position - corners[0]), 0) << "face " << f << " faces away from the scanner";
        // The sphere ends at x = 1 and the box starts at x = 1.6, so an edge joining the two would
        // be at least 0.6 long.
        EXPECT_LT(length(corners[1] - corners[0]), 0.5) << "face " << f << " bridges a depth jump";
      }
      for (long long k = 0; k < vertices.count; ++k) {
        // Scan points that ended up in no face must have been left out of the file.
        EXPECT_GT(uses[k], 0) << "vertex " << k << " in no face";
        const Vec3 p = toMesh.applyPoint(position(vertices, k));
        EXPECT_LT(scene.distanceToSurface(p), kFloatTolerance);
        const Vec3 expected = scene.color(p) * s.gain, stored = color(vertices, k);
        for (int ch = 0; ch < 3; ++ch) EXPECT_LE(std::abs(stored[ch] - expected[ch]), 0.5 + 1e-3);
      }
    }
  }
}

TEST(SceneFixture, InputMeshIsAClosedOutwardSurfaceOnTheAnalyticShapes) {
  TempDir dir;
  const Scene scene = defaultScene(0);
  // For the sphere 12 steps around and 6 bands from pole to pole, for the box 3 cells along each
  // edge.
  const MeshResolution resolution{12, 6, 3};
  for (bool quads : {false, true}) {
    SCOPED_TRACE(quads ? "quads" : "triangles");
    const PolygonMesh mesh = surfaceMesh(scene, resolution, quads);
    const std::string path = dir.file("mesh.ply");
    PlyOptions options;
    options.storage = PlyStorage::BinaryLittleEndian;
    ASSERT_TRUE(writeInputMesh(path, mesh, options));
    const PlyTable table = readPlyTable(path);
    const PlyTable::Element& vertices = table.element("vertex");
    const PlyTable::Element& faces = table.element("face");
    EXPECT_EQ(table.elements.size(), 2u);
    EXPECT_EQ(vertices.properties.size(), 3u);
    // Sphere: 2 poles + 5 rings of 12; box: (3 + 1)^3 - (3 - 1)^3 lattice points.
    EXPECT_EQ(vertices.count, 2 + 5 * 12 + 64 - 8);
    // The two bands at the poles are triangles in either mode. The four between them have 12 quads
    // each or twice as many triangles, so the sphere has 24 + 48 = 72 faces or 120.
    const long long sphereFaces = quads ? 12 * 2 + 12 * 4 : 2 * 12 * 5;
    // Six sides of 3 x 3 cells: 54 quads or 108 triangles.
    const long long boxFaces = quads ? 6 * 9 : 12 * 9;
    EXPECT_EQ(faces.count, sphereFaces + boxFaces);
    // An edge is stored with its direction, so two neighbouring faces with the same winding use it
    // once each way.
    std::map<std::pair<long long, long long>, int> edges;  // directed edge -> uses
    long long triangles = 0;
    for (long long f = 0; f < faces.count; ++f) {
      const std::vector<double> face = faces.list(f, "vertex_indices");
      // A polygon with n corners splits into n - 2 triangles, so the total must come out the same
      // in both modes.
      triangles += static_cast<long long>(face.size()) - 2;
      Vec3 centroid, n;
      const Vec3 a = position(vertices, static_cast<long long>(face[0]));
      for (size_t i = 0; i < face.size(); ++i) {
        // The modulo closes the loop from the last corner back to the first.
        const long long from = static_cast<long long>(face[i]), to = static_cast<long long>(face[(i + 1) % face.size()]);
        ++edges[{from, to}];
        centroid = centroid + position(vertices, from) * (1.0 / face.size());
        // Adds up the cross products of a fan around the first corner. A quad contributes corners
        // 1, 2 and then 2, 3; a triangle contributes once.
        if (i + 2 < face.size())
          n = n + cross(position(vertices, static_cast<long long>(face[i + 1])) - a,
                        position(vertices, static_cast<long long>(face[i + 2])) - a);
      }
      // The plane x = 1.3 runs through the gap between the shapes, so the centroid shows which one
      // the face belongs to. Both are convex, so an outward normal points away from the shape's
      // centre.
      const Vec3 inside = centroid.x < 1.3 ? scene.sphere->center : (scene.box->lo + scene.box->hi) * 0.5;
      EXPECT_GT(dot(n, centroid - inside), 0) << "face " << f << " points inwards";
    }
    // 120 on the sphere and 108 on the box, 228 with or without quads.
    EXPECT_EQ(triangles, 2 * 12 * 5 + 12 * 9);
    EXPECT_EQ(static_cast<long long>(mesh.triangles().size()), triangles);
    // Closed and consistently wound: every directed edge once, with its reverse.
    for (const auto& [edge, count] : edges) {
      // A count of two would mean a doubled face or two neighbours wound in opposite directions; a
      // missing reverse would mean a hole.
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    for (long long k = 0; k < vertices.count; ++k)
      EXPECT_LT(scene.distanceToSurface(position(vertices, k)), kFloatTolerance);
  }
  // The default resolution is a few thousand triangles.
  const size_t defaultTriangles = surfaceMesh(scene).triangles().size();
  // 2208 on the sphere (48 steps around, 24 bands) plus 768 on the box (8 cells per edge) make
  // 2976.
  EXPECT_EQ(defaultTriangles, 2u * 48 * 23 + 12u * 64);
}

TEST(SceneFixture, ScanSetWritesScansTransformsAndLists) {
  TempDir dir;
  const Scene scene = defaultScene(3, 20, 15);
  for (ScanKind kind : {ScanKind::RangeGrid, ScanKind::ScanMesh}) {
    ScanSetOptions options;
    options.kind = kind;
    // Matters to scan meshes alone: the range grids below are expected in the scanner's frame in
    // spite of it.
    options.frame = Frame::Mesh;
    options.stem = kind == ScanKind::RangeGrid ? "grid" : "mesh";
    const ScanSet set = writeScanSet(dir.path(), scene, options);
    ASSERT_EQ(set.scans.size(), 3u);
    EXPECT_EQ(set.scans[1], dir.file(options.stem + "1.ply"));
    // One path per line in scanner order, each line ended by a newline, the last one too.
    EXPECT_EQ(testsupport::readFile(set.scanList), set.scans[0] + "\n" + set.scans[1] + "\n" + set.scans[2] + "\n");
    EXPECT_EQ(testsupport::readFile(set.transformList),
              set.transforms[0] + "\n" + set.transforms[1] + "\n" + set.transforms[2] + "\n");
    for (size_t i = 0; i < 3; ++i) {
      const PlyTable table = readPlyTable(set.scans[i]);
      EXPECT_EQ(table.has("range_grid"), kind == ScanKind::RangeGrid);
      const Mat4 m = readTransform(set.transforms[i]);
      // Range grids are in the scanner's frame; mesh-frame scan meshes need no move.
      const Mat4 expected = kind == ScanKind::RangeGrid ? scene.scanners[i].pose() : Mat4::identity();
      // No tolerance: the text file must hold enough digits to restore each double exactly.
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], expected.m[r][c]);
    }
  }
}

TEST(PlyFixtureWriter, RefusesValuesThatDoNotFitAndIncompleteFiles) {
  PlyFixtureWriter ply(PlyStorage::BinaryLittleEndian);
  ply.element("vertex", 2);
  ply.property(PlyType::UChar, "red");
  ply.property(PlyType::Short, "s");
  // 256 is too large for a uchar and 1.5 is not whole. A refused value must not use up its place,
  // as the 255 below still has to land in `red`.
  EXPECT_THROW(ply.value(256), std::logic_error);
  EXPECT_THROW(ply.value(1.5), std::logic_error);
  ply.value(255);
  // The next property is the scalar `s`, so a list does not fit there.
  EXPECT_THROW(ply.list(std::vector<int>{1}), std::logic_error);
  ply.value(-2);
  // One of the two announced rows is written, so the contents are refused unless the caller asks
  // for an incomplete file by passing false.
  EXPECT_THROW(ply.contents(), std::logic_error);
  // 255 is ff, and -2 as a little-endian short is fe ff.
  EXPECT_EQ(ply.contents(false).substr(ply.header().size()), std::string("\xff\xfe\xff", 3));
  // A new element cannot begin while the previous one still lacks rows.
  EXPECT_THROW(ply.element("face", 1), std::logic_error);
  ply.value(0);
  ply.value(300);
  // 300 is 0x012c, stored low byte first as 2c 01. The explicit length is needed because the
  // string contains a zero byte, where it would otherwise end.
  EXPECT_EQ(ply.contents().substr(ply.header().size()), std::string("\xff\xfe\xff\x00\x2c\x01", 6));
  // Both rows are full, so there is no property left to take a value.
  EXPECT_THROW(ply.value(0), std::logic_error);
}

TEST(PlyFixtureReader, RejectsShortAndMalformedFiles) {
  TempDir dir;
  const std::string path = dir.file("bad.ply");
  PlyFixtureWriter ply(PlyStorage::BinaryBigEndian);
  ply.element("vertex", 2);
  ply.property(PlyType::Float, "x");
  ply.value(1);
  // Passing false lets the writer save one vertex where the header announces two, which the reader
  // must notice.
  ASSERT_TRUE(ply.save(path, false));
  EXPECT_THROW(readPlyTable(path), std::runtime_error);
  // In turn: an unknown type word, a header without its end, a value that is not a number, and a
  // wrong first word.
  for (const char* text : {"ply\nformat ascii 1.0\nelement vertex 1\nproperty real x\nend_header\n1\n",
                           "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\n",
                           "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\nabc\n",
                           "plx\nformat ascii 1.0\nend_header\n"}) {
    testsupport::writeFile(path, text);
    EXPECT_THROW(readPlyTable(path), std::runtime_error) << text;
  }
  // Windows line ends must not become part of names or values. The comment has two spaces after
  // its keyword; one separates and the other belongs to the text, as expected below.
  testsupport::writeFile(path, "ply\r\nformat ascii 1.0\r\ncomment  two\r\nelement v 1\r\nproperty int8 a\r\nend_header\r\n-5\r\n");
  const PlyTable table = readPlyTable(path);
  EXPECT_EQ(table.comments, std::vector<std::string>{" two"});
  // int8 is signed, so the negative value must come back unchanged.
  EXPECT_EQ(table.element("v").value(0, "a"), -5);
}
