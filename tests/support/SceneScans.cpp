/*
 * Samples a scene through one scanner's raster and joins the samples into a mesh. castRangeGrid()
 * stores one point per hit and, per cell, the index of that point or -1; triangulateRangeGrid()
 * finds neighbours through those indices. Both need the same scanner, because its position decides
 * which way the faces turn.
 */
#include "support/SceneScans.h"

#include <algorithm>

namespace fixture {

RangeGridData castRangeGrid(const Scene& scene, const Scanner& scanner) {
  RangeGridData grid;
  grid.width = scanner.width;
  grid.height = scanner.height;
  grid.cells.assign(static_cast<size_t>(grid.width) * grid.height, -1);
  const Mat4 pose = scanner.pose();
  const Mat4 toScanner = pose.rigidInverse();
  for (int r = 0; r < grid.height; ++r) {
    for (int c = 0; c < grid.width; ++c) {
      Hit hit;
      if (!scene.raycast(scanner.position, pose.applyVector(scanner.rayDirection(c, r)), &hit)) continue;
      ScanPoint p;
      p.meshPosition = hit.point;
      p.meshNormal = hit.normal;
      p.scannerPosition = toScanner.applyPoint(hit.point);
      p.scannerNormal = toScanner.applyVector(hit.normal);
      p.color = scanColor(scene.color, hit.point, scanner.gain);
      p.surface = hit.surface;
      p.column = c;
      p.row = r;
      // Taken before the push, the size is the index the new point is about to get.
      grid.cells[static_cast<size_t>(r) * grid.width + c] = static_cast<int>(grid.points.size());
      grid.points.push_back(p);
    }
  }
  return grid;
}

namespace {

// Reverses the face when its normal points away from the scanner.
void orientTowards(std::vector<int>& face, const std::vector<ScanPoint>& points, Vec3 scannerPosition) {
  const Vec3 a = points[face[0]].meshPosition;
  Vec3 normal;
  // Sums the cross products of a fan around the first corner, which serves triangles and quads
  // alike; only the direction of the sum matters.
  for (size_t i = 1; i + 1 < face.size(); ++i)
    normal = normal + cross(points[face[i]].meshPosition - a, points[face[i + 1]].meshPosition - a);
  if (dot(normal, scannerPosition - a) < 0) std::reverse(face.begin(), face.end());
}

}  // namespace

ScanMeshData triangulateRangeGrid(const RangeGridData& grid, const Scanner& scanner, bool quads) {
  std::vector<std::vector<int>> faces;  // indices into grid.points
  // Squares sit between cells, so a 64 x 48 grid has at most 63 x 47 of them.
  for (int r = 0; r + 1 < grid.height; ++r) {
    for (int c = 0; c + 1 < grid.width; ++c) {
      const int a = grid.cell(c, r), b = grid.cell(c + 1, r);
      const int d = grid.cell(c, r + 1), e = grid.cell(c + 1, r + 1);
      if (a < 0 || b < 0 || d < 0 || e < 0) continue;
      const int surface = grid.points[a].surface;
      // Joining a sphere point to a box point would span the gap between the two with a face that
      // is not in the scene.
      if (grid.points[b].surface != surface || grid.points[d].surface != surface ||
          grid.points[e].surface != surface)
        continue;
      if (quads) {
        // Going a, b, e, d follows the outline; a, b, d, e would cross itself.
        faces.push_back({a, b, e, d});
      } else {
        faces.push_back({a, b, e});
        faces.push_back({a, e, d});
      }
    }
  }
  // Must run before the renumbering, while the indices still refer to grid.points.
  for (auto& face : faces) orientTowards(face, grid.points, scanner.position);

  // Keep the used points, in grid order.
  ScanMeshData mesh;
  // Unused points stay at -1, used ones are marked 0 and then get their new index: with 0, 2 and 3
  // used out of four, the table ends as 0, -1, 1, 2.
  std::vector<int> renumber(grid.points.size(), -1);
  for (const auto& face : faces)
    for (int index : face) renumber[index] = 0;
  for (size_t i = 0; i < grid.points.size(); ++i) {
    if (renumber[i] < 0) continue;
    renumber[i] = static_cast<int>(mesh.points.size());
    mesh.points.push_back(grid.points[i]);
  }
  for (auto& face : faces)
    for (int& index : face) index = renumber[index];
  mesh.faces = std::move(faces);
  return mesh;
}

}  // namespace fixture
