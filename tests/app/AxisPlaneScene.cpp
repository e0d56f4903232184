/*
 * Builds test scenes on disk and measures how far a run's output colours lie from the colour the
 * scan was painted with. A shape becomes a list of grid patches, once for the input mesh and once,
 * twice as dense, for the scan; emitPatch turns each patch into vertices and faces through
 * callbacks. For the shapes with a wall, the wall height is first searched with the program's own
 * fit, and mesh and scan must both use that height. The colour function is shared: scan points are
 * painted with it and the output is compared with it at its own vertex positions.
 */
#include "app/AxisPlaneScene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "io/MeshPreparation.h"
#include "support/SceneFiles.h"

namespace axisplane {

namespace {

using fixture::Vec3;

constexpr int kVertices = 11;  // per side of a square
constexpr int kCubeVertices = 31;  // per side of a cube face
// The scan reaches this far past the free edges, so the border vertices of the mesh lie inside the
// scanned area.
constexpr double kScanMargin = 0.1;

// A grid of rows x columns vertices origin + i / (rows - 1) u + j / (columns - 1) v,
// two triangles per quad.
struct Patch {
  Vec3 origin, u, v;
  // Both must be at least 2, since emitPatch divides by rows - 1 and columns - 1. The vectors u
  // and v span the whole patch, not one quad.
  int rows, columns;
};

// Vertices go out row by row and faces are computed from the first index, so addVertex must return
// consecutive indices. Both triangles of a quad are wound about u x v. With 4 columns and first =
// 0, the quad at i = 1, j = 2 has k = 6 and gives {6, 10, 11} and {6, 11, 7}.
template <class AddVertex, class AddFace>
void emitPatch(const Patch& patch, AddVertex addVertex, AddFace addFace) {
  int first = -1;
  for (int i = 0; i < patch.rows; ++i)
    for (int j = 0; j < patch.columns; ++j) {
      const int k = addVertex(patch.origin + patch.u * (double(i) / (patch.rows - 1)) +
                              patch.v * (double(j) / (patch.columns - 1)));
      if (first < 0) first = k;
    }
  for (int i = 0; i + 1 < patch.rows; ++i)
    for (int j = 0; j + 1 < patch.columns; ++j) {
      const int k = first + i * patch.columns + j;
      addFace({k, k + patch.columns, k + patch.columns + 1});
      addFace({k, k + patch.columns + 1, k + 1});
    }
}

Vec3 axis(int a, double length) {
  Vec3 v;
  v[a] = length;
  return v;
}

bool hasWall(Shape shape) { return shape == Shape::FloorAtQuarter || shape == Shape::FloorBelowFace; }

// The patches of a shape, the scan's grown by `margin` beyond the free edges.
std::vector<Patch> patches(Shape shape, double wallHeight, double margin, int perUnit) {
  // Gives a vertex count, one more than the number of quads: length 1.2 at 20 per unit gives 25.
  // Rounding absorbs floating-point error in the product, and the minimum of 2 keeps emitPatch
  // from dividing by zero.
  const auto cells = [&](double length) { return std::max(2, int(std::lround(length * perUnit)) + 1); };
  if (shape == Shape::Cube) {
    // The cube has no free edges. Each face is wound with its normal
    // pointing outwards.
    std::vector<Patch> faces;
    for (int normal = 0; normal < 3; ++normal) {
      // The axes normal, a, b are in cyclic order, so a x b points along +normal. The face at 0
      // therefore takes its vectors as (b, a) and the face at 1 as (a, b).
      const int a = (normal + 1) % 3, b = (normal + 2) % 3;
      faces.push_back({Vec3{}, axis(b, 1), axis(a, 1), cells(1), cells(1)});
      faces.push_back({axis(normal, 1), axis(a, 1), axis(b, 1), cells(1), cells(1)});
    }
    return faces;
  }
  if (!hasWall(shape)) {
    const int normal = shape == Shape::PlaneX ? 0 : shape == Shape::PlaneY ? 1 : 2;
    const int a = (normal + 1) % 3, b = (normal + 2) % 3;
    const double side = 1 + 2 * margin;
    return {{axis(a, -margin) + axis(b, -margin), axis(a, side), axis(b, side), cells(side), cells(side)}};
  }
  // The floor is not grown at x = 1, where the wall stands on it. With a margin of 0.1 it covers x
  // from -0.1 to 1 and y from -0.1 to 1.1; the wall grows sideways and upwards but still starts at
  // z = 0.
  const double floorX = 1 + margin, side = 1 + 2 * margin, wall = wallHeight + margin;
  return {{axis(0, -margin) + axis(1, -margin), axis(0, floorX), axis(1, side), cells(floorX), cells(side)},
          {axis(0, 1) + axis(1, -margin), axis(1, side), axis(2, wall), cells(side), cells(wall)}};
}

fixture::PolygonMesh inputMesh(Shape shape, double wallHeight) {
  fixture::PolygonMesh mesh;
  const int perUnit = shape == Shape::Cube ? kCubeVertices - 1 : kVertices - 1;
  for (const Patch& patch : patches(shape, wallHeight, 0, perUnit))
    emitPatch(
        patch,
        [&](Vec3 p) {
          // All patches append to one mesh, and the returned index is that of the vertex just
          // added. Patches share no vertices, so the points along a common edge are stored twice.
          mesh.vertices.push_back(p);
          return int(mesh.vertices.size()) - 1;
        },
        [&](std::vector<int> face) { mesh.faces.push_back(face); });
  return mesh;
}

// The fitted height of the square for a wall of the given height, by the
// program's own fit (positions as the mesh file stores them, in float).
float fittedFloor(double wallHeight, float scale) {
  std::vector<MeshVertex> vertices;
  for (const Vec3& p : inputMesh(Shape::FloorAtQuarter, wallHeight).vertices) {
    MeshVertex v{};
    for (int a = 0; a < 3; ++a) v[a] = float(p[a]);
    vertices.push_back(v);
  }
  Point3<double> corner;
  double edge = 0;
  fitToUnitCube(vertices, static_cast<double>(scale), corner, edge);
  // Vertex 0 belongs to the floor because patches lists the floor before the wall; changing that
  // order could make this read a wall vertex.
  return vertices[0][2];
}

// A wall height, stored as a float, for which the fit puts the square at
// exactly z = floor: near (1 - 2 floor) scale, searched float by float.
// (Not every float near 0.25 is a fitted height; every one between 0.25
// and 0.5 is.)
double wallHeightForFloor(float floor, float scale) {
  // A mesh centred in a cube of edge scale has its floor at 0.5 - height / (2 scale). Solved for
  // the height, floor 0.25 and scale 1.1 give about 0.55; rounding in the fit is why the search
  // still follows.
  float height = (1 - 2 * floor) * scale;
  for (int step = 0; step < 4096; ++step) {
    const float fitted = fittedFloor(height, scale);
    if (fitted == floor) return height;
    // A taller wall pushes the floor down, so a floor that came out too low calls for a smaller
    // height. The step limit also ends a search that jumps back and forth across the target
    // without hitting it.
    height = std::nextafter(height, fitted < floor ? 0.0f : 2.0f);
  }
  throw std::runtime_error("no wall height puts the square at the floor height");
}

double wallHeight(Shape shape, float scale) {
  if (shape == Shape::FloorAtQuarter) return wallHeightForFloor(0.25f, scale);
  // The target is the largest float below 3/8, so the square lies just under that plane instead of
  // on it.
  if (shape == Shape::FloorBelowFace) return wallHeightForFloor(std::nextafter(0.375f, 0.0f), scale);
  // The remaining shapes have no wall, and patches ignores the height for them.
  return 0;
}

}  // namespace

// The names become part of the scene's file names, so two shapes must not share one.
const char* shapeName(Shape shape) {
  switch (shape) {
    case Shape::PlaneX: return "PlaneX";
    case Shape::PlaneY: return "PlaneY";
    case Shape::PlaneZ: return "PlaneZ";
    case Shape::FloorAtQuarter: return "FloorAtQuarter";
    case Shape::FloorBelowFace: return "FloorBelowFace";
    case Shape::Cube: return "Cube";
  }
  return "?";
}

const std::vector<Build>& allBuilds() {
  static const std::vector<Build> builds = {
      {"Dual", false, false}, {"DualDouble", false, true}, {"Primal", true, false}, {"PrimalDouble", true, true}};
  return builds;
}

// The dual single-precision build adds no option, so it runs on the program's defaults.
void addBuildOptions(const Build& build, std::vector<std::string>& args) {
  if (build.primal) args.push_back("--primal");
  if (build.doublePrecision) args.push_back("--double");
}

const fixture::ColorFunction& knownColor() {
  static const fixture::ColorFunction color = [] {
    fixture::ColorFunction c;
    c.offset = {50, 40, 200};
    // Rows are axes and columns are channels: at (1, 1, 1) red is 50 + 130 + 0 + 20 = 200. Over
    // the unit cube red spans 50 to 200, green 40 to 170 and blue 80 to 210, so no channel leaves
    // 0 to 255.
    const double gradient[3][3] = {{130, 0, -120}, {0, 100, 10}, {20, 30, 0}};
    for (int a = 0; a < 3; ++a)
      for (int ch = 0; ch < 3; ++ch) c.gradient[a][ch] = gradient[a][ch];
    return c;
  }();
  return color;
}

SceneFiles writeScene(const testsupport::TempDir& dir, Shape shape, float scale) {
  const double wall = wallHeight(shape, scale);
  // The scale is part of the stem, so one directory can hold the same shape at several scales;
  // writing the same pair again reuses the names.
  const std::string stem = dir.file(std::string(shapeName(shape)) + "-" + std::to_string(scale));
  SceneFiles files{stem + "-mesh.ply", stem + "-scans.txt"};

  fixture::ScanMeshData scan;
  // That is 20 quads per unit for the flat shapes and 60 for the cube, against 10 and 30 in the
  // input mesh.
  const int scanPerUnit = 2 * (shape == Shape::Cube ? kCubeVertices - 1 : kVertices - 1);
  for (const Patch& patch : patches(shape, wall, shape == Shape::Cube ? 0 : kScanMargin, scanPerUnit))
    emitPatch(
        patch,
        [&](Vec3 p) {
          fixture::ScanPoint point;
          point.meshPosition = p;
          point.color = knownColor()(p);
          scan.points.push_back(point);
          return int(scan.points.size()) - 1;
        },
        [&](std::vector<int> face) { scan.faces.push_back(face); });
  fixture::PlyOptions options;
  options.floatColors = true;
  const std::string scanPath = stem + "-scan.ply";
  // The writes run in order and stop at the first failure, which throws so that no run starts on
  // an incomplete scene.
  if (!fixture::writeInputMesh(files.mesh, inputMesh(shape, wall)) ||
      !fixture::writeScanMesh(scanPath, scan, fixture::Frame::Mesh, options) ||
      !fixture::writeList(files.scanList, {scanPath}))
    throw std::runtime_error("cannot write the scene " + stem);
  return files;
}

// The result is the largest difference in a single channel, not a distance over all three.
// Truncation alone can cost almost 1: a known 102.9 written as 102 counts as 0.9. A table without
// vertices gives 0.
double largestColorError(const fixture::PlyTable& output) {
  const auto& vertices = output.element("vertex");
  double largest = 0;
  for (long long k = 0; k < vertices.count; ++k) {
    const Vec3 known = knownColor()({vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")});
    for (int ch = 0; ch < 3; ++ch) {
      static const char* const names[3] = {"red", "green", "blue"};
      largest = std::max(largest, std::abs(vertices.value(k, names[ch]) - known[ch]));
    }
  }
  return largest;
}

}  // namespace axisplane
