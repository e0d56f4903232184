/*
 * Splits each triangle into four at its edge midpoints, with a separate dry run that predicts
 * whether several passes fit 32-bit indices. Both identify an edge by the same order-independent
 * key, so neighbouring triangles share one midpoint and no cracks open. A pass numbers its
 * midpoints first, then extends the vertices and finally rewrites the triangles. The dry run
 * reports failure to its caller, whereas a pass that does not fit ends the process.
 */
#include "io/MidpointSubdivision.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {

// Both indices of an edge in one key, the smaller in the upper half.
std::uint64_t edgeKey(std::int32_t a, std::int32_t b) {
  // Edges (7, 3) and (3, 7) both give 3 in the upper half and 7 in the lower.
  std::uint64_t lo = static_cast<std::uint32_t>(a < b ? a : b);
  std::uint64_t hi = static_cast<std::uint32_t>(a < b ? b : a);
  return (lo << 32) | hi;
}

// Averages fields 3 to 5 along with the position; a normal held there is not brought back to unit
// length.
MeshVertex midpoint(const MeshVertex& a, const MeshVertex& b) {
  MeshVertex m;
  for (int i = 0; i < 6; ++i) m[i] = 0.5f * (a[i] + b[i]);
  return m;
}

}  // namespace

void requireSubdivisionCountFits(std::int64_t count, const char* what) {
  constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  if (count <= limit) return;
  std::fprintf(stderr, "Cannot subdivide the mesh: the pass would make %lld %s, more than %lld\n",
               static_cast<long long>(count), what, static_cast<long long>(limit));
  std::exit(1);
}

bool subdivisionsFit(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles, int passes) {
  if (passes <= 0) return true;
  std::vector<std::uint64_t> edges;
  edges.reserve(3 * triangles.size());
  for (const Triangle& t : triangles)
    for (int k = 0; k < 3; ++k) edges.push_back(edgeKey(t[k], t[(k + 1) % 3]));
  // An edge shared by two triangles was pushed twice; sorting puts equal keys side by side so that
  // unique can count each once.
  std::sort(edges.begin(), edges.end());
  const std::int64_t edgeCount = std::unique(edges.begin(), edges.end()) - edges.begin();
  constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
  // Every count stays below 4 (2^31 - 1) + 3 (2^31 - 1) before the loop ends.
  std::int64_t v = static_cast<std::int64_t>(vertices.size()), t = static_cast<std::int64_t>(triangles.size());
  std::int64_t e = edgeCount;
  for (int pass = 1; pass <= passes; ++pass) {
    // The order matters, since each line needs the counts from before the pass. Every edge splits
    // in two and every triangle gains three inner edges: a tetrahedron with v = 4, e = 6, t = 4
    // becomes v = 10, e = 24, t = 16.
    v += e;
    e = 2 * e + 3 * t;
    t = 4 * t;
    const char* what = t > limit ? "triangles" : v > limit ? "vertices" : nullptr;
    if (!what) continue;
    std::fprintf(stderr, "Cannot subdivide the mesh %d times: pass %d would make %lld %s, more than %lld\n", passes,
                 pass, static_cast<long long>(t > limit ? t : v), what, static_cast<long long>(limit));
    return false;
  }
  return true;
}

void subdivideMidpoints(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                        std::vector<Point3<double>>* positions) {
  const std::size_t n = triangles.size();
  requireSubdivisionCountFits(4 * static_cast<std::int64_t>(n), "triangles");
  requireSubdivisionCountFits(static_cast<std::int64_t>(vertices.size()), "vertices");

  // Number the midpoints first, so that a pass that would not fit is refused
  // before anything changes. midpointOf[3 i + k] is the midpoint of edge
  // (k, k + 1) of triangle i.
  std::unordered_map<std::uint64_t, std::int32_t> edgeMidpoint;
  // A closed mesh has 3n/2 edges, which this holds without rehashing; open meshes may have more
  // and let the map grow.
  edgeMidpoint.reserve(n + n / 2 + 1);
  std::vector<std::int32_t> midpointOf(3 * n);
  std::vector<std::int32_t> edgeEnds;  // two vertex indices per midpoint, in creation order
  std::int64_t vertexCount = static_cast<std::int64_t>(vertices.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Triangle& t = triangles[i];
    for (int k = 0; k < 3; ++k) {
      std::int32_t a = t[k], b = t[(k + 1) % 3];
      // The 0 is a placeholder, replaced below when the edge is new; for a known edge, emplace
      // leaves the stored midpoint number alone.
      auto inserted = edgeMidpoint.emplace(edgeKey(a, b), 0);
      if (inserted.second) {
        requireSubdivisionCountFits(vertexCount + 1, "vertices");
        inserted.first->second = static_cast<std::int32_t>(vertexCount++);
        edgeEnds.push_back(a);
        edgeEnds.push_back(b);
      }
      midpointOf[3 * i + k] = inserted.first->second;
    }
  }

  const std::size_t oldVertexCount = vertices.size();
  vertices.resize(static_cast<std::size_t>(vertexCount));
  for (std::size_t m = oldVertexCount, e = 0; m < vertices.size(); ++m, e += 2) {
    // Both ends are old vertices, already in place, and the midpoints are filled in the order in
    // which they were numbered.
    vertices[m] = midpoint(vertices[edgeEnds[e]], vertices[edgeEnds[e + 1]]);
  }
  // The double positions get their own midpoints instead of widened float ones, which keeps their
  // precision.
  if (positions && !positions->empty()) {
    positions->resize(vertices.size());
    for (std::size_t m = oldVertexCount, e = 0; m < vertices.size(); ++m, e += 2)
      (*positions)[m] = ((*positions)[edgeEnds[e]] + (*positions)[edgeEnds[e + 1]]) * 0.5;
  }

  triangles.resize(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t* m = &midpointOf[3 * i];  // m[0] = m01, m[1] = m12, m[2] = m20
    Triangle t = triangles[i];
    for (int k = 0; k < 3; ++k) {
      // The middle triangle takes over slot i and the corner ones go to n + 3i onwards, so no
      // unread triangle is overwritten. A lone triangle (0, 1, 2) with midpoints 3, 4, 5 gives (5,
      // 0, 3), (3, 1, 4), (4, 2, 5) and the middle (3, 4, 5), all in the original winding.
      Triangle& corner = triangles[n + 3 * i + k];
      corner[0] = m[(k + 2) % 3];
      corner[1] = t[k];
      corner[2] = m[k];
    }
    triangles[i][0] = m[0];
    triangles[i][1] = m[1];
    triangles[i][2] = m[2];
  }
}
