/*
 * Gives each triangle a linear colour function taken from range-grid scans. Every grid is first
 * reduced to maps that carry a unit-cube point to its raster, computed once before the triangle
 * loop. For each triangle the centroid is looked up in all grids, one grid is chosen among those
 * that see it, and the three corners are then looked up in that grid alone. Centroid and corner
 * lookups go through the same sighting test, so a sample too far from the surface point counts as
 * no sample.
 */
#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/TransformPoint.h"
#include "io/LoopProgress.h"
#include "io/ScanChoice.h"
#include "io/ScanColors.h"
#include "io/SightingTolerance.h"
#include "io/TriangleColorFunction.h"

namespace {

// A grid placed for the colour transfer: unit cube -> scanner frame, then
// scanner frame -> raster, and the scanner's position in the input mesh's
// frame.
template <class Real>
struct PlacedGrid {
  XForm4x4<Real> fromUnitCube;
  XForm4x4<Real> projection;
  Point3<Real> scanner;
};

// The grid's bilinear sample at the raster point of unit-cube position p,
// kept only when it is a sighting of p (at m, p in the input mesh's frame).
template <class Real>
GridSample sightingAt(const RangeGrid<Real>& grid, const PlacedGrid<Real>& placed, const Point3<Real>& p,
                      const Point3<Real>& m, const SightingTolerance& tolerance) {
  // The projection is linear in x, y and z, so the scanner-frame point needs no division by its
  // depth beforehand. If it maps (1, 2, 1) to (5, 7, 1), the point (2, 4, 2) gives q = (10, 14,
  // 2), hence column 5 and row 7.
  const Point3<Real> q = transformPoint(placed.projection, transformPoint(placed.fromUnitCube, p));
  const double column = static_cast<double>(q.x / q.z), row = static_cast<double>(q.y / q.z);
  GridSample sample = grid.sample(column, row);
  // A rejected sample is replaced by an empty one, so callers need to test only `valid`.
  if (sample.valid && !tolerance.accepts(m, sample.position, grid.sampleSpacing(column, row))) sample = GridSample();
  return sample;
}

}  // namespace

template <class Real>
void setColorFunctionsFromRangeGrids(const std::vector<MeshVertex>& vertices,
                                     const std::vector<Triangle>& triangles,
                                     const Point3<double>& cubeCorner, double cubeEdge,
                                     double grazingFallOff,
                                     const std::vector<RangeGrid<Real>>& grids,
                                     std::vector<LinearColorField<Real>>& colorFunctions,
                                     ScanSightings* sightings, TriangleOrder order) {
  const XForm4x4<Real> cubeMap = unitCubeToMeshFrame<Real>(cubeCorner, cubeEdge);
  const SightingTolerance tolerance(vertices, cubeEdge);

  std::vector<PlacedGrid<Real>> placed(grids.size());
  LoopProgress transforming(grids.size(), "Transforming Grids");
  for (std::size_t g = 0; g < grids.size(); g++) {
    transforming.advance();
    // The inverse leads from the mesh frame back to the scanner; the cube map has to act before
    // it, since the points looked up are in the unit cube.
    XForm4x4<Real> fromUnitCube = grids[g].transform.adjugateInverse();
    fromUnitCube.multiplyInPlace(cubeMap);
    placed[g].fromUnitCube = fromUnitCube;
    placed[g].projection = grids[g].projection;
    // The scanner sits at the origin of its own frame.
    placed[g].scanner = transformPoint(grids[g].transform, Point3<Real>(0, 0, 0));
  }
  transforming.finish();

  // A triangle that no grid is chosen for keeps this default function, and -1 in `chosen`.
  colorFunctions.assign(triangles.size(), LinearColorField<Real>());
  std::vector<std::int32_t> chosen(triangles.size(), -1);
  std::vector<std::int64_t> seen(grids.size(), 0);
  std::vector<GridSample> samples(grids.size());
  LoopProgress setting(triangles.size(), "Setting Functions");
  for (const std::uint32_t t : visitingOrder(vertices, triangles, order)) {
    setting.advance();
    Point3<Real> corners[3];
    triangleCorners(vertices, triangles[t], corners);
    const Point3<Real> centroid = triangleCentroid(corners);
    const Point3<Real> m = transformPoint(cubeMap, centroid);

    ScanChoice<Real> choice(grazingFallOff);
    for (std::size_t g = 0; g < grids.size(); g++) {
      samples[g] = sightingAt(grids[g], placed[g], centroid, m, tolerance);
      if (!samples[g].valid) continue;
      // Counted before the choice: a triangle seen by grids 0 and 2 raises both counts, though
      // only one of them is chosen.
      ++seen[g];
      choice.consider(static_cast<int>(g), m, samples[g].position.template as<Real>(),
                      samples[g].normal.template as<Real>(), placed[g].scanner - m);
    }
    const int b = choice.chosen();
    if (b < 0) continue;
    chosen[t] = b;

    Point3<float> colors[3];
    bool allValid = true;
    // Stops at the first corner without a sighting; the colours left unset are then not used.
    for (int k = 0; k < 3 && allValid; k++) {
      const GridSample s = sightingAt(grids[b], placed[b], corners[k], transformPoint(cubeMap, corners[k]), tolerance);
      allValid = s.valid != 0;
      colors[k] = s.color;
    }
    // With a corner missing, the centroid's sample from the chosen grid colours the whole triangle
    // evenly.
    colorFunctions[t] = allValid ? cornerColorFunction(static_cast<int>(t), corners, colors,
                                                       static_cast<const BadGradientDetails*>(nullptr))
                                 : constantColorFunction<Real>(samples[b].color);
  }
  setting.finish();
  if (sightings) {
    sightings->chosenScans = std::move(chosen);
    sightings->centroidsSeen = std::move(seen);
  }
}

// The template's body is in this source file, so other sources can link only to the instantiations
// made here.
template void setColorFunctionsFromRangeGrids(const std::vector<MeshVertex>&,
                                              const std::vector<Triangle>&, const Point3<double>&,
                                              double, double, const std::vector<RangeGrid<float>>&,
                                              std::vector<LinearColorField<float>>&, ScanSightings*, TriangleOrder);
template void setColorFunctionsFromRangeGrids(const std::vector<MeshVertex>&,
                                              const std::vector<Triangle>&, const Point3<double>&,
                                              double, double, const std::vector<RangeGrid<double>>&,
                                              std::vector<LinearColorField<double>>&, ScanSightings*, TriangleOrder);
