// Small hand-made scans of the plane z = depth seen by a scanner at the
// origin looking along +z, with an affine colour, as range grids and as scan
// meshes; and single-triangle meshes to colour from them.
#ifndef VELMORA_TESTS_IO_PLANESCANS_H
#define VELMORA_TESTS_IO_PLANESCANS_H

#include <cmath>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "io/RangeGrid.h"
#include "io/ScanMesh.h"

namespace planescans {

// 11 x 11 cells: x / z = -0.5 + 0.1 c and y / z = -0.5 + 0.1 r, so at
// depth 10 the raster covers x, y in [-5, 5] (points of x or y 5 and beyond
// fall off it).
constexpr int kCells = 11;

// The colour a scan of the given gain records at p.
inline Point3<double> planeColor(const Point3<double>& p, double gain) {
  return Point3<double>(100 + 10 * p.x, 50 + 5 * p.y, 80 - 2 * p.x + 3 * p.y) * gain;
}

struct PlaneScan {
  double depth = 10;
  double gain = 1;
  Point3<float> normal{0, 0, -1};  // towards the scanner
};

inline Point3<float> planePoint(const PlaneScan& scan, int c, int r) {
  const double z = scan.depth;
  return Point3<double>((-0.5 + 0.1 * c) * z, (-0.5 + 0.1 * r) * z, z).as<float>();
}

template <class Real>
RangeGrid<Real> planeGrid(const PlaneScan& scan) {
  RangeGrid<Real> grid;
  grid.transform.makeIdentity();
  grid.indexGrid.resize(kCells, kCells);
  for (int r = 0; r < kCells; r++)
    for (int c = 0; c < kCells; c++) {
      GridVertex v;
      v.position = planePoint(scan, c, r);
      v.normal = scan.normal;
      v.color = planeColor(v.position.as<double>(), scan.gain).as<float>();
      grid.indexGrid.cell(c, r) = static_cast<int>(grid.vertices.size());
      grid.vertices.push_back(v);
    }
  grid.projection = grid.fitProjection();
  return grid;
}

inline MeshVertex meshVertex(const Point3<float>& p, const Point3<float>& color = {}) {
  MeshVertex v;
  for (int a = 0; a < 3; a++) {
    v[a] = p[a];
    v[3 + a] = color[a];
  }
  return v;
}

inline Triangle triangle(int a, int b, int c) {
  Triangle t;
  t[0] = a, t[1] = b, t[2] = c;
  return t;
}

// The same plane as a scan mesh, two triangles per raster square, with its
// kd-tree and view direction.
inline void setPlaneMesh(ScanMesh& mesh, const PlaneScan& scan) {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  for (int r = 0; r < kCells; r++)
    for (int c = 0; c < kCells; c++) {
      const Point3<float> p = planePoint(scan, c, r);
      vertices.push_back(meshVertex(p, planeColor(p.as<double>(), scan.gain).as<float>()));
    }
  for (int r = 0; r + 1 < kCells; r++)
    for (int c = 0; c + 1 < kCells; c++) {
      const int v = r * kCells + c;
      triangles.push_back(triangle(v, v + kCells, v + 1));
      triangles.push_back(triangle(v + 1, v + kCells, v + kCells + 1));
    }
  mesh.setMesh(vertices, triangles);
  mesh.setKdTree();
  mesh.setViewDirection();
}

// A mesh of one triangle per entry, each given by its three corners in the
// input mesh's frame, stored at the unit-cube positions (p - corner) / edge.
struct TriangleMesh {
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
};

inline TriangleMesh unitCubeMesh(const std::vector<std::vector<Point3<double>>>& corners,
                                 const Point3<double>& cubeCorner, double cubeEdge) {
  TriangleMesh mesh;
  for (const auto& t : corners) {
    const int first = static_cast<int>(mesh.vertices.size());
    for (const Point3<double>& p : t)
      mesh.vertices.push_back(meshVertex(((p - cubeCorner) * (1 / cubeEdge)).as<float>()));
    mesh.triangles.push_back(triangle(first, first + 1, first + 2));
  }
  return mesh;
}

template <class Real>
Point3<Real> unitCubePosition(const TriangleMesh& mesh, int triangle, int corner) {
  const MeshVertex& v = mesh.vertices[mesh.triangles[triangle][corner]];
  return Point3<Real>(v[0], v[1], v[2]);
}

}  // namespace planescans

#endif
