/*
 * Compacts a triangle mesh, scales it into a cube and derives per-vertex normals and areas from
 * it. Removal builds an old-to-new index table from the triangles, then squeezes the per-vertex
 * arrays through that one table so they stay aligned. Normals and areas both add each triangle's
 * double-precision edge cross product to its three corners. They use the positions present at the
 * call, so areas taken after the fit are in cube units.
 */
#include "io/MeshPreparation.h"

#include <cmath>
#include <cstdint>

namespace {

Point3<double> widenedPosition(const MeshVertex& v) {
  return Point3<double>(v[0], v[1], v[2]);
}

// (v1 - v0) x (v2 - v0) with the differences and products in double.
Point3<double> doubleEdgeCross(const std::vector<MeshVertex>& vertices, const Triangle& t) {
  Point3<double> v0 = widenedPosition(vertices[t[0]]);
  return cross(widenedPosition(vertices[t[1]]) - v0, widenedPosition(vertices[t[2]]) - v0);
}

}  // namespace

namespace {

// The new number of every vertex (-1 for one no triangle uses), in the order
// the triangles first use them; rewrites the triangles to them.
std::vector<std::int32_t> renumberUsedVertices(std::size_t vertexCount, std::vector<Triangle>& triangles,
                                               std::int32_t& used) {
  // With 5 vertices and the single triangle (4, 2, 0), the table becomes {2, -1, 1, -1, 0}, `used`
  // is 3 and the triangle turns into (0, 1, 2).
  std::vector<std::int32_t> newIndex(vertexCount, -1);
  used = 0;
  for (Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      std::int32_t& slot = newIndex[t[k]];
      if (slot == -1) slot = used++;
      t[k] = slot;
    }
  }
  return newIndex;
}

template <class T>
void keepRenumbered(std::vector<T>& values, const std::vector<std::int32_t>& newIndex, std::int32_t used) {
  std::vector<T> kept(static_cast<std::size_t>(used));
  for (std::size_t j = 0; j < values.size(); ++j) {
    // The table is indexed by old number, so `values` may not be longer than it.
    if (newIndex[j] != -1) kept[newIndex[j]] = values[j];
  }
  values.swap(kept);
}

}  // namespace

void removeUnusedVertices(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  std::int32_t used = 0;
  const std::vector<std::int32_t> newIndex = renumberUsedVertices(vertices.size(), triangles, used);
  keepRenumbered(vertices, newIndex, used);
}

void removeUnusedVertices(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                          std::vector<Point3<double>>& positions) {
  std::int32_t used = 0;
  const std::vector<std::int32_t> newIndex = renumberUsedVertices(vertices.size(), triangles, used);
  keepRenumbered(vertices, newIndex, used);
  if (!positions.empty()) keepRenumbered(positions, newIndex, used);
}

void fitToUnitCube(std::vector<MeshVertex>& vertices, double scale, Point3<double>& corner,
                   double& edge) {
  // The bounds pass over coordinates that are not a number, wherever they
  // stand in the array.
  Point3<double> lo, hi;
  // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
  // it. If a coordinate here is not a number, fmin and fmax replace it with the first number they
  // meet.
  if (!vertices.empty()) lo = hi = widenedPosition(vertices[0]);
  for (const MeshVertex& v : vertices) {
    for (int axis = 0; axis < 3; ++axis) {
      lo[axis] = std::fmin(lo[axis], static_cast<double>(v[axis]));
      hi[axis] = std::fmax(hi[axis], static_cast<double>(v[axis]));
    }
  }
  edge = hi.x - lo.x;
  if (hi.y - lo.y > edge) edge = hi.y - lo.y;
  if (hi.z - lo.z > edge) edge = hi.z - lo.z;
  // For x in 0..2, y in 0..1 and scale 1.1, the edge is 2.2 and the corner is -0.1 in x and -0.6
  // in y, so x = 2 maps to 2.1 / 2.2, about 0.95.
  edge = scale * edge;
  for (int axis = 0; axis < 3; ++axis) corner[axis] = (lo[axis] + hi[axis]) * 0.5 - edge * 0.5;

  const float inverseEdge = 1.0f / static_cast<float>(edge);
  // The vertices are moved with float copies of the corner and edge, while the caller keeps the
  // doubles.
  const float cornerF[3] = {static_cast<float>(corner.x), static_cast<float>(corner.y),
                            static_cast<float>(corner.z)};
  for (MeshVertex& v : vertices) {
    for (int axis = 0; axis < 3; ++axis) v[axis] = (v[axis] - cornerF[axis]) * inverseEdge;
  }
}

void computeVertexNormals(std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                          bool /*flag*/) {
  // The fields serve as running sums below, so they must start at zero.
  for (MeshVertex& v : vertices) v[3] = v[4] = v[5] = 0;
  for (const Triangle& t : triangles) {
    // The cross product is as long as twice the triangle's area, so adding it without normalizing
    // gives the area weighting.
    Point3<float> n = doubleEdgeCross(vertices, t).as<float>();
    for (int k = 0; k < 3; ++k) {
      MeshVertex& v = vertices[t[k]];
      v[3] += n.x;
      v[4] += n.y;
      v[5] += n.z;
    }
  }
  for (MeshVertex& v : vertices) {
    float l = std::sqrt((v[3] * v[3] + v[4] * v[4]) + v[5] * v[5]);
    float inverse = 1.0f / l;
    v[3] *= inverse;
    v[4] *= inverse;
    v[5] *= inverse;
  }
}

template <class Real>
void computeVertexAreas(const std::vector<MeshVertex>& vertices,
                        const std::vector<Triangle>& triangles, std::vector<Real>& areas) {
  areas.assign(vertices.size(), Real(0));
  for (const Triangle& t : triangles) {
    // A right triangle with legs of 1 has a cross product of length 1 and adds 1/3 to each corner.
    Real third = static_cast<Real>(length(doubleEdgeCross(vertices, t)) / 3);
    for (int k = 0; k < 3; ++k) areas[t[k]] += third;
  }
}

// The template body is visible only in this source file, so other files can link just the element
// types instantiated here.
template void computeVertexAreas(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                 std::vector<float>&);
template void computeVertexAreas(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                 std::vector<double>&);
