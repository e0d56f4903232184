// Cuts a convex polygon, held as indices into a growing vertex list, by a
// plane into its part below and its part above. The vertex on a crossed
// edge is made once per clipping pass and shared by every polygon with that
// edge.
#ifndef VELMORA_GEOMETRY_POLYGONSPLIT_H
#define VELMORA_GEOMETRY_POLYGONSPLIT_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/Point3.h"

struct ClipPolygon {
  std::vector<std::int32_t> vertexIndices;  // into the vertex list, in polygon order
  std::int32_t sourceIndex = 0;             // the triangle the polygon came from
};

// Edge key -> index of the vertex made on that edge.
using EdgeVertexMap = std::unordered_map<std::uint64_t, std::int32_t>;

// The key of the edge {a, b} (non-negative indices): the smaller index in the
// low 32 bits, the larger in the high 32 bits.
inline std::uint64_t edgeKey(std::int32_t a, std::int32_t b) {
  std::uint64_t low = static_cast<std::uint32_t>(a < b ? a : b);
  std::uint64_t high = static_cast<std::uint32_t>(a < b ? b : a);
  return low | (high << 32);
}

// Splits `polygon` by the plane n . p = offset, where the signed value of a
// vertex p is (((0 + p.x n.x) + p.y n.y) + p.z n.z) - offset. Both outputs
// are cleared, then filled with indices in polygon order and orientation:
// a polygon with no corner strictly above goes whole to `lower`, one with
// corners strictly above and none strictly below whole to `upper`; else
// corners below go to `lower`, corners above (or with a signed value that is
// not a number) to `upper`, corners on the plane to both, and the vertex on
// every strictly crossed edge to both, between the corners of its edge.
// New vertices are appended to `vertices` and recorded in `edgeVertices`.
template <class Real>
void splitPolygonByPlane(std::vector<Point3<Real>>& vertices, EdgeVertexMap& edgeVertices,
                         const ClipPolygon& polygon, const Point3<Real>& normal, Real offset,
                         std::vector<std::int32_t>& lower, std::vector<std::int32_t>& upper);

#endif
