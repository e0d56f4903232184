/*
 * Holds a coloured scan mesh and answers closest-point queries on it. A query finds the nearest
 * vertex through the kd-tree, then tries just the triangles around that vertex and returns the
 * best hit with blended position and colour. The tree points into the vertex array, so it must be
 * built after the last change to the vertices. The vertex-triangle lists are built by the first
 * query that needs them and kept until the mesh is replaced.
 */
#include "io/ScanMesh.h"

#include <cmath>
#include <utility>

#include "io/Barycentric.h"

namespace {

Point3<float> position(const MeshVertex& v) { return Point3<float>(v[0], v[1], v[2]); }

}  // namespace

ScanMesh::ScanMesh(std::vector<MeshVertex> vertices_, std::vector<Triangle> triangles_)
    : vertices(std::move(vertices_)), triangles(std::move(triangles_)) {}

void ScanMesh::setMesh(std::vector<MeshVertex> vertices_, std::vector<Triangle> triangles_) {
  kdTree.reset();
  vertexTriangles.clear();
  vertices = std::move(vertices_);
  triangles = std::move(triangles_);
}

void ScanMesh::setKdTree() {
  // Resetting first frees the old tree before the new one is allocated, so the two are not held at
  // once.
  kdTree.reset();
  kdTree = std::make_unique<KdTree>(vertices.data(), static_cast<int>(vertices.size()));
}

Point3<double> ScanMesh::triangleNormal(int triangle) const {
  const Triangle& t = triangles[triangle];
  const Point3<double> v0 = position(vertices[t[0]]).as<double>();
  const Point3<double> v1 = position(vertices[t[1]]).as<double>();
  const Point3<double> v2 = position(vertices[t[2]]).as<double>();
  // The result is not normalised: its length is twice the triangle's area, so larger triangles
  // weigh more in the sums of setViewDirection.
  return cross(v1 - v0, v2 - v0);
}

void ScanMesh::setViewDirection() {
  viewDirection = Point3<float>(0, 0, 0);
  std::vector<Point3<double>> sums(vertices.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    // Each normal is rounded to float before it is summed in double.
    const Point3<double> n = triangleNormal(static_cast<int>(i)).as<float>().as<double>();
    for (int k = 0; k < 3; ++k) sums[triangles[i][k]] += n;
  }
  for (const Point3<double>& s : sums) {
    const double length = std::sqrt(dot(s, s));
    // A vertex without triangles, or one whose normals cancel, has no direction and would lead to
    // a division by zero below.
    if (length == 0) continue;
    const double inverse = 1.0 / length;
    // Scaling by the inverse length twice gives s / |s|^2, so a longer sum counts for less: (0, 0,
    // 2) adds 0.5 to z and (0, 0, 4) adds 0.25.
    viewDirection.x += static_cast<float>(s.x * inverse * inverse);
    viewDirection.y += static_cast<float>(s.y * inverse * inverse);
    viewDirection.z += static_cast<float>(s.z * inverse * inverse);
  }
}

void ScanMesh::buildVertexTriangles() {
  // Only the sizes are compared, so code that edits the triangles directly after a query must
  // clear the lists itself.
  if (vertexTriangles.size() == vertices.size()) return;
  vertexTriangles.assign(vertices.size(), std::vector<std::int32_t>());
  for (std::size_t i = 0; i < triangles.size(); ++i)
    for (int k = 0; k < 3; ++k)
      vertexTriangles[triangles[i][k]].push_back(static_cast<std::int32_t>(i));
}

std::int32_t ScanMesh::closestPoint(const Point3<float>& p, MeshVertex& hit, float& w0, float& w1,
                                    float& w2) {
  if (!kdTree) return -1;
  KdQuery query;
  query.point[0] = p.x;
  query.point[1] = p.y;
  query.point[2] = p.z;
  const float radius = kdTree->boundingRadius();
  query.radius2 = radius * radius;
  query.radius = std::sqrt(query.radius2);
  kdTree->nearest(query);
  // The tree returns a pointer into the vertex array, and subtracting the array's start gives the
  // index. No vertex found becomes -1, which closestPointNearVertex turns down.
  const std::int32_t v =
      query.best ? static_cast<std::int32_t>(query.best - vertices.data()) : -1;
  return closestPointNearVertex(v, p, hit, w0, w1, w2);
}

std::int32_t ScanMesh::closestPointNearVertex(std::int32_t v, const Point3<float>& p,
                                              MeshVertex& hit, float& w0, float& w1, float& w2) {
  if (v < 0 || static_cast<std::size_t>(v) >= vertices.size()) return -1;
  buildVertexTriangles();
  std::int32_t best = -1;
  float bestD2 = 0;
  for (const std::int32_t t : vertexTriangles[v]) {
    const MeshVertex& c0 = vertices[triangles[t][0]];
    const MeshVertex& c1 = vertices[triangles[t][1]];
    const MeshVertex& c2 = vertices[triangles[t][2]];
    float w[3];
    barycentricCoordinates(p, position(c0), position(c1), position(c2), w[0], w[1], w[2]);
    // Negative weights mean p lies beyond an edge. Clamping and rescaling bring the hit back onto
    // the triangle: (0.6, 0.6, -0.2) becomes (0.6, 0.6, 0) with sum 1.2, then (0.5, 0.5, 0), the
    // middle of an edge.
    for (float& weight : w)
      if (weight < 0) weight = 0;
    const float sum = w[0] + w[1] + w[2];
    for (float& weight : w) weight = weight / sum;
    float q[3];
    for (int a = 0; a < 3; ++a) q[a] = c2[a] * w[2] + (c1[a] * w[1] + c0[a] * w[0]);
    const float dx = q[0] - p.x, dy = q[1] - p.y, dz = q[2] - p.z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    // The strict comparison keeps the first of equally distant triangles, which is the one with
    // the lowest index.
    if (best < 0 || bestD2 > d2) {
      best = t;
      bestD2 = d2;
      for (int a = 0; a < 3; ++a) hit[a] = q[a];
      for (int a = 3; a < 6; ++a) hit[a] = c0[a] * w[0] + c1[a] * w[1] + c2[a] * w[2];
      w0 = w[0];
      w1 = w[1];
      w2 = w[2];
    }
  }
  return best;
}
