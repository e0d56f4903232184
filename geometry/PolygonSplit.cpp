/*
 * Measures the corners against the plane first, and those signed values decide the rest: a polygon
 * on one side is copied whole, a straddling one is walked once, filling both outputs together. New
 * corners are looked up in the caller's map before being made, so neighbours crossing the same
 * edge share one index.
 */
#include "geometry/PolygonSplit.h"

namespace {

template <class Real>
Real signedValue(const Point3<Real>& p, const Point3<Real>& normal, Real offset) {
  return dotFromZero(p, normal) - offset;
}

// 1 - t; the float twin forms it in double and rounds.
template <class Real>
Real complement(Real t) {
  return static_cast<Real>(1.0 - static_cast<double>(t));
}

// The vertex on the edge from g to i, made when the edge is first crossed:
// at P[g] t + P[i] (1 - t) with t = d_i / (d_i - d_g).
template <class Real>
std::int32_t crossingVertex(std::vector<Point3<Real>>& vertices, EdgeVertexMap& edgeVertices,
                            std::int32_t g, std::int32_t i, Real dg, Real di) {
  std::uint64_t key = edgeKey(g, i);
  auto found = edgeVertices.find(key);
  // The key ignores direction, so a neighbour walking the edge the other way finds the same
  // vertex. It says nothing of the plane, so entries must not be carried over to a different
  // plane.
  if (found != edgeVertices.end()) return found->second;
  // dg and di have opposite signs here, so the divisor is not zero; dg = -1 and di = 3 give t =
  // 0.75, a vertex nearer g.
  Real t = di / (di - dg);
  Real s = complement(t);
  const Point3<Real> pg = vertices[g], pi = vertices[i];
  Point3<Real> position(pg.x * t + pi.x * s, pg.y * t + pi.y * s, pg.z * t + pi.z * s);
  std::int32_t index = static_cast<std::int32_t>(vertices.size());
  vertices.push_back(position);
  edgeVertices.emplace(key, index);
  return index;
}

}  // namespace

template <class Real>
void splitPolygonByPlane(std::vector<Point3<Real>>& vertices, EdgeVertexMap& edgeVertices,
                         const ClipPolygon& polygon, const Point3<Real>& normal, Real offset,
                         std::vector<std::int32_t>& lower, std::vector<std::int32_t>& upper) {
  // The outputs are emptied before the polygon is read, so neither may be its own index list.
  lower.clear();
  upper.clear();
  const std::vector<std::int32_t>& v = polygon.vertexIndices;
  const std::size_t k = v.size();
  std::vector<Real> d(k);
  bool anyBelow = false, anyAbove = false;
  for (std::size_t i = 0; i < k; i++) {
    d[i] = signedValue(vertices[v[i]], normal, offset);
    anyBelow = anyBelow || d[i] < 0;
    anyAbove = anyAbove || d[i] > 0;
  }
  // An empty polygon also leaves here, which keeps k from being zero in the modulo below.
  if (!anyAbove) {
    lower = v;
    return;
  }
  if (!anyBelow) {
    upper = v;
    return;
  }
  for (std::size_t i = 0; i < k; i++) {
    const std::size_t g = (i + k - 1) % k;
    if (d[g] * d[i] < 0) {
      // Added before corner i to keep polygon order: values -1, -1, 1, 1 give lower m30, v0, v1,
      // m12 and upper m30, m12, v2, v3.
      std::int32_t made = crossingVertex(vertices, edgeVertices, v[g], v[i], d[g], d[i]);
      lower.push_back(made);
      upper.push_back(made);
    }
    if (d[i] < 0) {
      lower.push_back(v[i]);
    } else if (d[i] == 0) {
      lower.push_back(v[i]);
      upper.push_back(v[i]);
    } else {
      upper.push_back(v[i]);
    }
  }
}

template void splitPolygonByPlane(std::vector<Point3<float>>&, EdgeVertexMap&, const ClipPolygon&,
                                  const Point3<float>&, float, std::vector<std::int32_t>&,
                                  std::vector<std::int32_t>&);
template void splitPolygonByPlane(std::vector<Point3<double>>&, EdgeVertexMap&, const ClipPolygon&,
                                  const Point3<double>&, double, std::vector<std::int32_t>&,
                                  std::vector<std::int32_t>&);
