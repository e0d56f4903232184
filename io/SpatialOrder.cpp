#include "io/SpatialOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// Cells per axis of the code: 2^10, finer than a scan's memory needs.
constexpr int bitsPerAxis = 10;

std::uint32_t cellOf(double coordinate) {
  constexpr std::uint32_t last = (1u << bitsPerAxis) - 1;
  if (!(coordinate > 0)) return 0;
  if (coordinate >= 1) return last;
  return static_cast<std::uint32_t>(coordinate * (last + 1));
}

// The 10 low bits of v, spread to every third bit.
std::uint32_t spread(std::uint32_t v) {
  v &= 0x3ff;
  v = (v | v << 16) & 0x030000ff;
  v = (v | v << 8) & 0x0300f00f;
  v = (v | v << 4) & 0x030c30c3;
  v = (v | v << 2) & 0x09249249;
  return v;
}

}  // namespace

std::vector<std::uint32_t> visitingOrder(const std::vector<MeshVertex>& vertices,
                                         const std::vector<Triangle>& triangles, TriangleOrder order) {
  std::vector<std::uint32_t> visit(triangles.size());
  if (order == TriangleOrder::file) {
    std::iota(visit.begin(), visit.end(), 0u);
    return visit;
  }
  // The code in the high half and the index in the low half of one key, so
  // that equal codes keep index order.
  std::vector<std::uint64_t> keys(triangles.size());
  for (std::size_t t = 0; t < triangles.size(); ++t) {
    std::uint32_t code = 0;
    for (int axis = 0; axis < 3; ++axis) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += static_cast<double>(vertices[static_cast<std::size_t>(triangles[t][k])][axis]);
      code |= spread(cellOf(sum / 3)) << axis;
    }
    keys[t] = static_cast<std::uint64_t>(code) << 32 | static_cast<std::uint32_t>(t);
  }
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i) visit[i] = static_cast<std::uint32_t>(keys[i]);
  return visit;
}
