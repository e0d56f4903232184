// Cuts a polygon (planar or not) into triangles along diagonals between its
// own corners, choosing the triangulation of least total area in space.
#ifndef VELMORA_GEOMETRY_POLYGONTRIANGULATOR_H
#define VELMORA_GEOMETRY_POLYGONTRIANGULATOR_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"

// Areas are doubled areas (cross-product lengths). The float twin takes
// differences, cross products and squared lengths in single precision and
// the roots in double; totals are double in both.
//
// The chain (x, y) is the corner run y, y + 1, ..., x in polygon order,
// wrapping past the last corner; the whole polygon is the chain (0, 1).
template <class Real>
class PolygonTriangulator {
 public:
  // Replaces `triangles` by the triangles of the polygon, indices 0..n-1 into
  // `corners`, each in the polygon's orientation: n - 2 of them, none for
  // fewer than three corners, and only those found when a chain has no
  // admissible middle corner (corners that are not numbers, or areas beyond
  // the largest float).
  void triangulate(const std::vector<Point3<Real>>& corners, std::vector<Triangle>& triangles);

  // The least total doubled area of the chain (x, y), memoised (each chain is
  // searched once, so time grows with the cube of the corner count). Valid only
  // after triangulate has made the tables for this polygon (five or more
  // corners).
  double subPolygonArea(int x, int y, const std::vector<Point3<Real>>& corners);

  // Writes the chosen triangles of the chain (x, y) depth first from
  // `triangles[next]` on, advancing `next`.
  void emitTriangles(int x, int y, std::vector<Triangle>& triangles, std::size_t& next) const;

 private:
  // Last index (unwrapped) of the chain (x, y).
  int chainEnd(int x, int y) const { return x < y ? x + cornerCount : x; }
  double knownOrComputedArea(int x, int y, const std::vector<Point3<Real>>& corners);

  int cornerCount = 0;
  std::vector<double> areaTable;           // x * n + y: A(x, y), -1 until computed
  std::vector<std::int32_t> middleTable;   // x * n + y: middle corner, -1 if none
};

extern template class PolygonTriangulator<float>;
extern template class PolygonTriangulator<double>;

#endif
