#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "geometry/TransformPoint.h"
#include "io/LoopProgress.h"
#include "io/ScanChoice.h"
#include "io/ScanColors.h"
#include "io/SightingTolerance.h"
#include "io/TriangleColorFunction.h"

namespace {

// Where a point falls on a scan mesh: the hit triangle (-1 for none), the
// hit position and colour, and the weights of the triangle's corners.
struct ScanProjection {
  std::int32_t triangle = -1;
  // Has a meaning only when the triangle is not -1, because a miss leaves the outputs of
  // closestPoint untouched.
  MeshVertex vertex;
  float w0 = 0, w1 = 0, w2 = 0;

  Point3<float> position() const { return Point3<float>(vertex[0], vertex[1], vertex[2]); }
  Point3<float> color() const { return Point3<float>(vertex[3], vertex[4], vertex[5]); }
};

// The shortest edge of a scan triangle: the scan's sample spacing there
// (a long triangle that bridges a depth jump does not widen it).
double shortestEdge(const ScanMesh& scan, std::int32_t triangle) {
  const Triangle& t = scan.triangles[static_cast<std::size_t>(triangle)];
  double shortest = INFINITY;
  for (int k = 0; k < 3; ++k) {
    const MeshVertex& a = scan.vertices[static_cast<std::size_t>(t[k])];
    const MeshVertex& b = scan.vertices[static_cast<std::size_t>(t[(k + 1) % 3])];
    const double dx = double(a[0]) - double(b[0]), dy = double(a[1]) - double(b[1]), dz = double(a[2]) - double(b[2]);
    shortest = std::fmin(shortest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return shortest;
}

// Where a hit lies for the sighting test: its position, or, when its
// weights are not numbers (a degenerate scan triangle), the mean of its
// triangle's corners, where the repair of the weights puts it.
Point3<float> testedPosition(const ScanMesh& scan, const ScanProjection& projection) {
  if (!std::isnan(projection.w0) && !std::isnan(projection.w1) && !std::isnan(projection.w2))
    return projection.position();
  const Triangle& t = scan.triangles[static_cast<std::size_t>(projection.triangle)];
  Point3<float> sum;
  for (int k = 0; k < 3; ++k) {
    const MeshVertex& v = scan.vertices[static_cast<std::size_t>(t[k])];
    sum += Point3<float>(v[0], v[1], v[2]);
  }
  return sum * (1.0f / 3);
}

// The closest point on the scan to p, in the input mesh's frame; no hit
// (triangle -1) when it is not a sighting of p.
template <class Real>
ScanProjection project(ScanMesh& scan, const Point3<Real>& p, const SightingTolerance& tolerance) {
  ScanProjection projection;
  projection.triangle =
      scan.closestPoint(p.template as<float>(), projection.vertex, projection.w0, projection.w1,
                        projection.w2);
  if (projection.triangle >= 0 &&
      !tolerance.accepts(p, testedPosition(scan, projection), shortestEdge(scan, projection.triangle)))
    projection = ScanProjection();
  return projection;
}

// A corner hit whose weights are not numbers has a colour that is not a
// number either: it is reported and takes the equal weights instead.
void repairWeights(const ScanMesh& scan, ScanProjection& projection) {
  // The triangle must be a real hit, since its corners are looked up below; the caller checks this
  // first.
  if (!std::isnan(projection.w0) && !std::isnan(projection.w1) && !std::isnan(projection.w2)) return;
  std::printf("Bad barycentric coordinates: %f %f %f\n", static_cast<double>(projection.w0),
              static_cast<double>(projection.w1), static_cast<double>(projection.w2));
  const float third = 0.33333334f;
  projection.w0 = projection.w1 = projection.w2 = third;
  const Triangle& corners = scan.triangles[projection.triangle];
  const MeshVertex& c0 = scan.vertices[corners[0]];
  const MeshVertex& c1 = scan.vertices[corners[1]];
  const MeshVertex& c2 = scan.vertices[corners[2]];
  // Only the colour is replaced and the hit position stays as it was. Corner reds of 30, 60 and 90
  // give about 60.
  for (int a = 3; a < 6; a++) projection.vertex[a] = c0[a] * third + c1[a] * third + c2[a] * third;
}

}  // namespace

template <class Real>
void setColorFunctionsFromScanMeshes(const std::vector<MeshVertex>& vertices,
                                     const std::vector<Triangle>& triangles,
                                     const Point3<double>& cubeCorner, double cubeEdge,
                                     double grazingFallOff, std::vector<ScanMesh>& scans,
                                     std::vector<LinearColorField<Real>>& colorFunctions,
                                     ScanSightings* sightings, TriangleOrder order) {
  const XForm4x4<Real> cubeMap = unitCubeToMeshFrame<Real>(cubeCorner, cubeEdge);
  const SightingTolerance tolerance(vertices, cubeEdge);
  colorFunctions.assign(triangles.size(), LinearColorField<Real>());
  std::vector<std::int32_t> chosen(triangles.size(), -1);
  std::vector<std::int64_t> seen(scans.size(), 0);
  std::vector<ScanProjection> hits(scans.size());
  LoopProgress setting(triangles.size(), "Setting Functions");
  for (const std::uint32_t t : visitingOrder(vertices, triangles, order)) {
    setting.advance();
    Point3<Real> corners[3];
    triangleCorners(vertices, triangles[t], corners);
    const Point3<Real> m = transformPoint(cubeMap, triangleCentroid(corners));

    ScanChoice<Real> choice(grazingFallOff);
    for (std::size_t g = 0; g < scans.size(); g++) {
      hits[g] = project(scans[g], m, tolerance);
      if (hits[g].triangle < 0) continue;
      ++seen[g];
      const Point3<float> normal = scans[g].triangleNormal(hits[g].triangle).as<float>();
      choice.consider(static_cast<int>(g), m, hits[g].position().template as<Real>(),
                      normal.as<Real>(), scans[g].viewDirection.as<Real>());
    }
    const int b = choice.chosen();
    if (b < 0) continue;
    chosen[t] = b;

    ScanMesh& scan = scans[b];
    BadGradientDetails details;
    details.scan = b;
    Point3<float> colors[3];
    bool allHit = true;
    for (int k = 0; k < 3; k++) {
      ScanProjection corner = project(scan, transformPoint(cubeMap, corners[k]), tolerance);
      if (corner.triangle >= 0) repairWeights(scan, corner);
      allHit = allHit && corner.triangle >= 0;
      details.hitTriangles[k] = corner.triangle;
      colors[k] = corner.color();
    }
    colorFunctions[t] = allHit ? cornerColorFunction(static_cast<int>(t), corners, colors, &details)
                               : constantColorFunction<Real>(hits[b].color());
  }
  setting.finish();
  if (sightings) {
    sightings->chosenScans = std::move(chosen);
    sightings->centroidsSeen = std::move(seen);
  }
}

template void setColorFunctionsFromScanMeshes(const std::vector<MeshVertex>&,
                                              const std::vector<Triangle>&, const Point3<double>&,
                                              double, double, std::vector<ScanMesh>&,
                                              std::vector<LinearColorField<float>>&, ScanSightings*, TriangleOrder);
template void setColorFunctionsFromScanMeshes(const std::vector<MeshVertex>&,
                                              const std::vector<Triangle>&, const Point3<double>&,
                                              double, double, std::vector<ScanMesh>&,
                                              std::vector<LinearColorField<double>>&, ScanSightings*, TriangleOrder);
