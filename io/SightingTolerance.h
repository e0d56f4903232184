// Whether a scan's hit is a sighting of the surface point it was looked up
// for. A hit counts only when it lies within the tolerance of the point:
// the larger of three times the scan's sample spacing at the hit (the shortest
// distance between its neighbouring samples there) and 2 % of
// the mesh's largest extent. Anything a scanner saw in front of or behind
// the surface (an occluder, a no-return point, the far side of the object
// seen through its near side) and a scan placed anywhere but on the mesh
// are farther than that; registration errors of real scans (a few tenths
// of a degree, a few thousandths of the object's size) are within it.
#ifndef VELMORA_IO_SIGHTINGTOLERANCE_H
#define VELMORA_IO_SIGHTINGTOLERANCE_H

#include <cmath>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"

class SightingTolerance {
 public:
  static constexpr double spacingFactor = 3.0;
  static constexpr double extentFraction = 0.02;

  // The mesh's extent from its unit-cube vertices and the cube's edge.
  SightingTolerance(const std::vector<MeshVertex>& unitCubeVertices, double cubeEdge) {
    double extent = 0;
    for (int axis = 0; axis < 3; ++axis) {
      double low = INFINITY, high = -INFINITY;
      for (const MeshVertex& v : unitCubeVertices) {
        low = std::fmin(low, static_cast<double>(v[axis]));
        high = std::fmax(high, static_cast<double>(v[axis]));
      }
      if (high > low) extent = std::fmax(extent, (high - low) * cubeEdge);
    }
    meshPart_ = extentFraction * extent;
  }

  // point: where the hit was looked for, in the input mesh's frame; hit:
  // the scan's position there; spacing: the scan's sample spacing at the
  // hit. A distance that is not a number is not within the tolerance.
  template <class Real>
  bool accepts(const Point3<Real>& point, const Point3<float>& hit, double spacing) const {
    const double dx = static_cast<double>(point.x) - static_cast<double>(hit.x);
    const double dy = static_cast<double>(point.y) - static_cast<double>(hit.y);
    const double dz = static_cast<double>(point.z) - static_cast<double>(hit.z);
    const double tolerance = std::fmax(spacingFactor * spacing, meshPart_);
    return dx * dx + dy * dy + dz * dz <= tolerance * tolerance;
  }

 private:
  double meshPart_ = 0;
};

#endif
