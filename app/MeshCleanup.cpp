#include "app/MeshCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

bool normalUnusable(const MeshVertex& v) {
  if (std::isnan(v[3]) || std::isnan(v[4]) || std::isnan(v[5])) return true;
  const float squared = v[3] * v[3] + v[4] * v[4] + v[5] * v[5];
  return squared == 0.0f;
}

}  // namespace

void removeZeroAreaTriangles(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  for (std::size_t j = triangles.size(); j-- > 0;) {
    const MeshVertex& p0 = vertices[triangles[j][0]];
    const MeshVertex& p1 = vertices[triangles[j][1]];
    const MeshVertex& p2 = vertices[triangles[j][2]];
    const float d1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const float d2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double cx = double(d1[1]) * double(d2[2]) - double(d1[2]) * double(d2[1]);
    const double cy = double(d1[2]) * double(d2[0]) - double(d1[0]) * double(d2[2]);
    const double cz = double(d1[0]) * double(d2[1]) - double(d1[1]) * double(d2[0]);
    if (std::sqrt(cx * cx + cy * cy + cz * cz) == 0.0) {
      triangles[j] = triangles.back();
      triangles.pop_back();
    }
  }
}

namespace {

// Sorts ascending in time linear in the number of values: a comparison sort
// for short lists, else one counting pass per byte of the largest value.
template <class Index>
void sortLinear(std::vector<Index>& values, std::vector<Index>& scratch) {
  if (values.size() < 256) {
    std::sort(values.begin(), values.end());
    return;
  }
  const Index largest = *std::max_element(values.begin(), values.end());
  scratch.resize(values.size());
  for (unsigned shift = 0; shift < 8 * sizeof(Index) && (largest >> shift) != 0; shift += 8) {
    std::size_t start[257] = {};
    for (const Index v : values) ++start[((v >> shift) & 0xff) + 1];
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (const Index v : values) scratch[start[(v >> shift) & 0xff]++] = v;
    values.swap(scratch);
  }
}

// The triangles at each vertex by current position, kept up to date as
// triangles are removed and moved, each change in constant time. A
// triangle is listed once per distinct corner; the lists only shrink, so
// they sit in one array at fixed offsets. Index is wide enough for three
// entries per triangle.
template <class Index>
class TrianglesAtVertices {
 public:
  TrianglesAtVertices(std::size_t vertexCount, const std::vector<Triangle>& triangles)
      : triangles_(triangles), begin_(vertexCount + 1, 0), slot_(3 * triangles.size(), none) {
    for (std::size_t j = 0; j < triangles.size(); ++j)
      for (int c = 0; c < 3; ++c)
        if (firstOccurrence(triangles[j], c)) ++begin_[triangles[j][c] + 1];
    for (std::size_t v = 0; v < vertexCount; ++v) begin_[v + 1] += begin_[v];
    size_.assign(vertexCount, 0);
    entries_.resize(begin_[vertexCount]);
    for (std::size_t j = 0; j < triangles.size(); ++j)
      for (int c = 0; c < 3; ++c)
        if (firstOccurrence(triangles[j], c)) {
          const std::int32_t v = triangles[j][c];
          const Index at = begin_[v] + size_[v]++;
          entries_[at] = static_cast<Index>(j);
          slot_[3 * j + c] = at;
        }
  }

  // The current positions of the triangles at vertex v, in no order.
  void positionsAt(std::int32_t v, std::vector<Index>& out) const {
    out.assign(entries_.begin() + begin_[v], entries_.begin() + begin_[v] + size_[v]);
  }

  // Before the triangle at position j goes.
  void forget(std::size_t j) {
    for (int c = 0; c < 3; ++c) {
      const Index at = slot_[3 * j + c];
      if (at == none) continue;
      const std::int32_t v = triangles_[j][c];
      const Index lastAt = begin_[v] + --size_[v];
      if (at != lastAt) {
        // The vertex's last entry fills the gap.
        const Index q = entries_[lastAt];
        entries_[at] = q;
        slot_[3 * static_cast<std::size_t>(q) + cornerOf(q, v)] = at;
      }
      slot_[3 * j + c] = none;
    }
  }

  // Before the triangle at position `from` is copied to position `to`.
  void move(std::size_t from, std::size_t to) {
    for (int c = 0; c < 3; ++c) {
      const Index at = slot_[3 * from + c];
      slot_[3 * to + c] = at;
      if (at != none) entries_[at] = static_cast<Index>(to);
    }
  }

 private:
  static constexpr Index none = static_cast<Index>(-1);

  static bool firstOccurrence(const Triangle& t, int c) {
    return (c < 1 || t[0] != t[c]) && (c < 2 || t[1] != t[c]);
  }
  int cornerOf(Index position, std::int32_t v) const {
    const Triangle& t = triangles_[position];
    return t[0] == v ? 0 : (t[1] == v ? 1 : 2);
  }

  const std::vector<Triangle>& triangles_;
  std::vector<Index> begin_;    // vertex v's entries start at begin_[v]
  std::vector<Index> size_;     // ... and number size_[v]
  std::vector<Index> entries_;  // triangle positions
  std::vector<Index> slot_;     // 3 j + c: the entry of triangle j at its corner c, none for a repeat
};

// A backward pass for vertex k meets the triangles that hold k in descending
// position, and each removal moves the last triangle (one already passed,
// so without k) into the gap. Handling only those positions, in that order,
// gives the same array as one full pass per unusable vertex.
template <class Index>
void removeAtVertices(std::size_t vertexCount, const std::vector<std::int32_t>& unusable,
                      std::vector<Triangle>& triangles) {
  TrianglesAtVertices<Index> at(vertexCount, triangles);
  std::vector<Index> positions, scratch;
  for (const std::int32_t k : unusable) {
    at.positionsAt(k, positions);
    sortLinear(positions, scratch);
    for (std::size_t i = positions.size(); i-- > 0;) {
      const std::size_t j = positions[i];
      const std::size_t last = triangles.size() - 1;
      at.forget(j);
      if (j != last) {
        at.move(last, j);
        triangles[j] = triangles[last];
      }
      triangles.pop_back();
    }
  }
}

}  // namespace

void removeTrianglesAtBadNormals(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  std::vector<std::int32_t> unusable;
  for (std::size_t k = 0; k < vertices.size(); ++k)
    if (normalUnusable(vertices[k])) unusable.push_back(static_cast<std::int32_t>(k));
  if (unusable.empty()) return;
  // 32-bit entries while three per triangle (and the vertex offsets) fit.
  const std::size_t largest = std::max(3 * triangles.size(), vertices.size() + 1);
  if (largest < std::numeric_limits<std::uint32_t>::max())
    removeAtVertices<std::uint32_t>(vertices.size(), unusable, triangles);
  else
    removeAtVertices<std::uint64_t>(vertices.size(), unusable, triangles);
}

bool usedPositionsFinite(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles) {
  for (const Triangle& t : triangles)
    for (int c = 0; c < 3; ++c) {
      const MeshVertex& v = vertices[t[c]];
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
    }
  return true;
}
