#include "app/MeshCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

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

// A backward pass for vertex k meets the triangles that hold k in descending
// position, and each removal moves the last triangle (one already passed,
// so without k) into the gap. Handling only those positions, in that order,
// with a vertex-to-positions index kept up to date, gives the same array as
// one full pass per unusable vertex, without its vertices x triangles cost.
void removeTrianglesAtBadNormals(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles) {
  std::vector<std::int32_t> unusable;
  for (std::size_t k = 0; k < vertices.size(); ++k)
    if (normalUnusable(vertices[k])) unusable.push_back(static_cast<std::int32_t>(k));
  if (unusable.empty()) return;

  // positionsOf[v]: the current positions of the triangles with corner v.
  std::vector<std::vector<std::size_t>> positionsOf(vertices.size());
  for (std::size_t j = 0; j < triangles.size(); ++j)
    for (int c = 0; c < 3; ++c) {
      auto& list = positionsOf[triangles[j][c]];
      if (list.empty() || list.back() != j) list.push_back(j);
    }
  auto replacePosition = [&](std::int32_t vertex, std::size_t from, std::size_t to) {
    for (std::size_t& p : positionsOf[vertex])
      if (p == from) p = to;
  };
  auto removePosition = [&](std::int32_t vertex, std::size_t position) {
    auto& list = positionsOf[vertex];
    list.erase(std::remove(list.begin(), list.end(), position), list.end());
  };

  for (const std::int32_t k : unusable) {
    std::vector<std::size_t> positions = positionsOf[k];
    std::sort(positions.begin(), positions.end(), std::greater<>());
    for (const std::size_t j : positions) {
      const Triangle removed = triangles[j];
      for (int c = 0; c < 3; ++c) removePosition(removed[c], j);
      const std::size_t last = triangles.size() - 1;
      if (j != last) {
        const Triangle moved = triangles[last];
        for (int c = 0; c < 3; ++c) replacePosition(moved[c], last, j);
        triangles[j] = moved;
      }
      triangles.pop_back();
    }
  }
}

bool usedPositionsFinite(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles) {
  for (const Triangle& t : triangles)
    for (int c = 0; c < 3; ++c) {
      const MeshVertex& v = vertices[t[c]];
      if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) return false;
    }
  return true;
}
