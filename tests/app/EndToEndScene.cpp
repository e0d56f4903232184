/*
 * Writes one synthetic scene in several file formats and compares a run's output with what the
 * scene is known to hold. The constructor stores the same mesh in three PLY storages and the same
 * scans as range grids and as scan meshes, all in one folder. The comparison functions then take
 * the output as a table and reduce it to figures a test can bound: colour deviation, shift of the
 * triangle corners, and colour jumps along edges.
 */
#include "app/EndToEndScene.h"

#include <algorithm>
#include <cmath>

namespace endtoend {

namespace {

fixture::Vec3 position(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "x"), vertices.value(k, "y"), vertices.value(k, "z")};
}

fixture::Vec3 color(const fixture::PlyTable::Element& vertices, long long k) {
  return {vertices.value(k, "red"), vertices.value(k, "green"), vertices.value(k, "blue")};
}

// Differences of colours and of positions are both measured by their largest component, so a bound
// on the result holds for each channel or axis separately.
double largestChannel(fixture::Vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

}  // namespace

Scene::Scene() {
  fixture::writeInputMesh(meshAscii, mesh, {fixture::PlyStorage::Ascii});
  fixture::writeInputMesh(meshLittle, mesh, {fixture::PlyStorage::BinaryLittleEndian});
  fixture::writeInputMesh(meshBig, mesh, {fixture::PlyStorage::BinaryBigEndian});
  fixture::ScanSetOptions gridOptions;
  // The test that overwrites a vertex coordinate inside a grid's records relies on this byte
  // order, and the one that cuts bytes off the end relies on binary records.
  gridOptions.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
  gridOptions.stem = "grid";
  grids = fixture::writeScanSet(dir.path(), scene, gridOptions);
  fixture::ScanSetOptions meshOptions;
  meshOptions.kind = fixture::ScanKind::ScanMesh;
  meshOptions.ply.storage = fixture::PlyStorage::BinaryBigEndian;
  // Both sets go into the same folder, so the stems must differ or one set would overwrite the
  // other's files.
  meshOptions.stem = "scanmesh";
  scanMeshes = fixture::writeScanSet(dir.path(), scene, meshOptions);
}

ColorReport compareColors(const fixture::Scene& scene, const fixture::PlyTable& output, double tolerance) {
  ColorReport report;
  const auto& vertices = output.element("vertex");
  double deviationSum = 0;
  double lowGain = INFINITY, highGain = 0;
  for (const fixture::Scanner& s : scene.scanners) {
    lowGain = std::min(lowGain, s.gain);
    highGain = std::max(highGain, s.gain);
  }
  for (long long k = 0; k < vertices.count; ++k) {
    const fixture::Vec3 p = position(vertices, k);
    const std::vector<int> seeing = scene.scannersSeeing(p, 1e-3);
    // Vertices that no scanner sees have no known colour to meet, so they enter none of the
    // figures.
    if (seeing.empty()) continue;
    ++report.seenVertices;
    const fixture::Vec3 c = color(vertices, k);
    const double deviation = largestChannel(c - scene.color(p));
    report.largestDeviation = std::max(report.largestDeviation, deviation);
    deviationSum += deviation;
    const fixture::Vec3 known = scene.color(p);
    bool inRange = true;
    // Each channel must lie between the field times the lowest gain and the field times the
    // highest, widened by the tolerance. With gains 0.9 and 1.1, a field value of 100 and
    // tolerance 2, the range is 88 to 112.
    for (const auto& [value, field] : {std::pair{c.x, known.x}, std::pair{c.y, known.y}, std::pair{c.z, known.z}})
      inRange = inRange && value >= lowGain * field - tolerance && value <= highGain * field + tolerance;
    report.withinGainRange += inRange;
    for (int s : seeing)
      if (largestChannel(c - fixture::scanColor(scene.color, p, scene.scanners[s].gain)) <= tolerance) {
        ++report.matchingAScan;
        // A vertex is counted once, however many of the scans it matches.
        break;
      }
  }
  report.meanDeviation = report.seenVertices ? deviationSum / report.seenVertices : 0;
  return report;
}

double largestCornerDistance(const fixture::PolygonMesh& mesh, const fixture::PlyTable& output) {
  const auto& vertices = output.element("vertex");
  const auto& faces = output.element("face");
  const auto input = mesh.triangles();
  // Triangles are compared by index, so a different number of them gives infinity, which fails any
  // finite bound.
  if (faces.count != static_cast<long long>(input.size())) return INFINITY;
  double largest = 0;
  for (long long f = 0; f < faces.count; ++f) {
    const std::vector<double> corners = faces.list(f, "vertex_indices");
    for (int c = 0; c < 3; ++c) {
      // Comparing corner by corner through the faces lets the output number its vertices
      // differently from the input. The order of the triangles and of the corners in each must
      // still agree.
      const fixture::Vec3 d = position(vertices, static_cast<long long>(corners[c])) - mesh.vertices[input[f][c]];
      largest = std::max(largest, largestChannel(d));
    }
  }
  return largest;
}

double meanEdgeJump(const fixture::Scene& scene, const fixture::PlyTable& output) {
  const auto& vertices = output.element("vertex");
  const auto& faces = output.element("face");
  double sum = 0;
  long long edges = 0;
  for (long long f = 0; f < faces.count; ++f) {
    const std::vector<double> corners = faces.list(f, "vertex_indices");
    for (int c = 0; c < 3; ++c) {
      // The remainder closes the triangle: edges 0-1, 1-2 and 2-0. An edge shared by two triangles
      // is visited from both and so weighs twice in the mean.
      const auto a = static_cast<long long>(corners[c]), b = static_cast<long long>(corners[(c + 1) % 3]);
      const fixture::Vec3 pa = position(vertices, a), pb = position(vertices, b);
      const double colourJump = largestChannel(color(vertices, a) - color(vertices, b));
      const double fieldJump = largestChannel(scene.color(pa) - scene.color(pb));
      // Only the part of a jump beyond the field's own change counts. A jump of 12 where the field
      // changes by 5 adds 7, and a jump of 3 adds 0 rather than -2, so smooth edges cannot cancel
      // seams.
      sum += std::max(0.0, colourJump - fieldJump);
      ++edges;
    }
  }
  return edges ? sum / edges : 0;
}

}  // namespace endtoend
