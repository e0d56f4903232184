// Per-triangle colour functions from registered, coloured scans. For every
// triangle of the prepared mesh (positions in the unit cube) the scan that
// sees its centroid best is chosen (ScanChoice.h), and the colours that scan
// has at the triangle's three corners become an affine colour function over
// unit-cube positions. The scans stay in the input mesh's frame; triangles
// are carried there by the cube corner and edge (p -> p edge + corner).
//
// A scan sees a point only where its hit lies on the surface there, within
// the tolerance of SightingTolerance.h: hits farther away are no sightings.
// A triangle that no scan sees gets the zero function (black). A triangle
// whose centroid is seen but one of whose corners is not gets the constant
// colour of the centroid's hit.
//
// Triangles are visited in a spatial order (SpatialOrder.h); the results,
// written by triangle index, do not depend on it.
#ifndef VELMORA_IO_SCANCOLORS_H
#define VELMORA_IO_SCANCOLORS_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/LinearColorField.h"
#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "io/RangeGrid.h"
#include "io/ScanMesh.h"
#include "io/SpatialOrder.h"

// What the scans saw of the mesh.
struct ScanSightings {
  // Per triangle, the index of the scan chosen for it; -1 where no scan sees
  // the triangle.
  std::vector<std::int32_t> chosenScans;
  // Per scan: whether it was read and placed (not left out).
  std::vector<char> scanUsable;
  // Per scan: the number of triangles whose centroid it sees.
  std::vector<std::int64_t> centroidsSeen;
};

// Reads every scan, places it in the input mesh's frame by its transform
// file (the i-th for the i-th scan; `xFormNames` empty when there are none)
// and sets one colour function per triangle in `colorFunctions`. With the
// `useKD` option the scans are coloured scan meshes searched by kd-tree,
// otherwise range grids; with `progress` the loops draw progress bars.
//
// A scan that cannot be read (also a malformed one, one without colours, or
// a range grid whose transform is not usable or whose raster projection
// cannot be fitted) is reported on standard error by name and left out; the
// run goes on with the others. On the scan-mesh path a transform file that
// cannot be opened leaves its scan in place, and one that holds fewer than
// sixteen numbers or is not usable ends the process (TransformFile.h).
// `xFormNames` must be empty or as long as `scanNames`; otherwise a message
// is printed and every triangle gets the zero function.
//
// Returns the number of scans read and placed (not left out). When
// `sightings` is given it is filled for the triangles and the scans.
template <class Real>
int readScansAndSetColors(const std::vector<MeshVertex>& vertices,
                           const std::vector<Triangle>& triangles,
                           const std::vector<std::string>& scanNames,
                           const std::vector<std::string>& xFormNames,
                           const Point3<double>& cubeCorner, double cubeEdge,
                           double grazingFallOff,
                           std::vector<LinearColorField<Real>>& colorFunctions,
                           ScanSightings* sightings = nullptr);

// The two paths below fill, when given, the per-triangle choice and the
// per-scan counts of `sightings` (not scanUsable). `order` is the order in
// which they visit the triangles; the results do not depend on it.
//
// The range-grid path once the grids are read. A grid is sampled through the
// inverse of its transform and its fitted raster projection; the direction
// towards its scanner is from the triangle's centroid to the origin of the
// scanner's frame.
template <class Real>
void setColorFunctionsFromRangeGrids(const std::vector<MeshVertex>& vertices,
                                     const std::vector<Triangle>& triangles,
                                     const Point3<double>& cubeCorner, double cubeEdge,
                                     double grazingFallOff,
                                     const std::vector<RangeGrid<Real>>& grids,
                                     std::vector<LinearColorField<Real>>& colorFunctions,
                                     ScanSightings* sightings = nullptr,
                                     TriangleOrder order = TriangleOrder::spatial);

// The scan-mesh path once the scans have their kd-trees and view
// directions. A hit is the closest point on the scan to a triangle's
// centroid or corner; the direction towards the scanner is the scan's
// view direction. Corner hits whose weights are not numbers are reported
// ("Bad barycentric coordinates: %f %f %f\n") and take the mean colour of
// their triangle's corners.
template <class Real>
void setColorFunctionsFromScanMeshes(const std::vector<MeshVertex>& vertices,
                                     const std::vector<Triangle>& triangles,
                                     const Point3<double>& cubeCorner, double cubeEdge,
                                     double grazingFallOff, std::vector<ScanMesh>& scans,
                                     std::vector<LinearColorField<Real>>& colorFunctions,
                                     ScanSightings* sightings = nullptr,
                                     TriangleOrder order = TriangleOrder::spatial);

#endif
