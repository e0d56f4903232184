/*
 * Computes twice a triangle's area from its indexed corner positions.
 */
#include "geometry/MeshTriangleArea.h"

#include <cmath>

#include "geometry/MeshVertexPosition.h"

double doubledTriangleArea(const std::vector<MeshVertex>& vertices, const Triangle& t) {
  Point3<float> v0 = positionOf(vertices[t[0]]);
  Point3<float> normal = cross(positionOf(vertices[t[1]]) - v0, positionOf(vertices[t[2]]) - v0);
  // Perpendicular edges of 3 and 4 give 144, then 12.
  return std::sqrt(static_cast<double>(squaredLength(normal)));
}
