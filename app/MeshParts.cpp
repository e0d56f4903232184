/*
 * Joins the corners of each triangle in a union-find over vertex indices, then numbers the sets in
 * triangle order. The numbers go to the triangles first and from them to their corners. Triangles
 * (4,5,6), (0,1,2), (2,3,0) get parts 0, 1, 1.
 */
#include "app/MeshParts.h"

#include <numeric>

namespace {

// Union-find over the vertices, with path halving.
std::int32_t findRoot(std::vector<std::int32_t>& parent, std::int32_t v) {
  while (parent[static_cast<std::size_t>(v)] != v) {
    std::int32_t& up = parent[static_cast<std::size_t>(v)];
    up = parent[static_cast<std::size_t>(up)];
    v = up;
  }
  return v;
}

}  // namespace

MeshParts findMeshParts(std::size_t vertexCount, const std::vector<Triangle>& triangles) {
  std::vector<std::int32_t> parent(vertexCount);
  std::iota(parent.begin(), parent.end(), 0);
  for (const Triangle& t : triangles)
    for (int k = 1; k < 3; ++k) {
      const std::int32_t a = findRoot(parent, t[0]);
      const std::int32_t b = findRoot(parent, t[k]);
      // The smaller root becomes the parent, so links only lead to lower indices and cannot form a
      // loop.
      if (a != b) parent[static_cast<std::size_t>(a < b ? b : a)] = a < b ? a : b;
    }

  MeshParts parts;
  parts.ofVertex.assign(vertexCount, -1);
  parts.ofTriangle.resize(triangles.size());
  // A root's part number is kept in ofVertex of the root itself.
  for (std::size_t l = 0; l < triangles.size(); ++l) {
    const std::int32_t root = findRoot(parent, triangles[l][0]);
    std::int32_t& part = parts.ofVertex[static_cast<std::size_t>(root)];
    if (part < 0) part = parts.count++;
    parts.ofTriangle[l] = part;
  }
  // Vertices outside every triangle are not touched here and keep -1.
  for (std::size_t l = 0; l < triangles.size(); ++l)
    for (int k = 0; k < 3; ++k) parts.ofVertex[static_cast<std::size_t>(triangles[l][k])] = parts.ofTriangle[l];
  return parts;
}
