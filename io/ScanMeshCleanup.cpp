#include "io/ScanMeshCleanup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/MeshTriangleArea.h"
#include "geometry/MeshVertexPosition.h"

namespace {

constexpr double kZeroDoubledArea = 1e-15;
// Scans whose coordinates reach 2^kSmallScanExponent keep the plain cut.
constexpr int kSmallScanExponent = -10;

// The k for which 2^k M lies in [2^-10, 2^-9), or 0 when M is at least 2^-10
// or the scan has no finite non-zero coordinate.
int smallScanExponent(const std::vector<MeshVertex>& vertices) {
  float largest = 0;
  for (const MeshVertex& v : vertices)
    if (positionFinite(v))
      for (int a = 0; a < 3; ++a) largest = std::max(largest, std::fabs(v[a]));
  if (largest == 0 || largest >= std::ldexp(1.0f, kSmallScanExponent)) return 0;
  // largest = g 2^ilogb with g in [1, 2).
  return kSmallScanExponent - std::ilogb(largest);
}

// The corner's position times 2^k, exactly (the result stays below 2^-9).
Point3<float> scaledCorner(const MeshVertex& v, int k) {
  return Point3<float>(std::ldexp(v[0], k), std::ldexp(v[1], k), std::ldexp(v[2], k));
}

// doubledTriangleArea of the triangle with its corners scaled by 2^k.
double scaledDoubledArea(const std::vector<MeshVertex>& vertices, const Triangle& t, int k) {
  const Point3<float> v0 = scaledCorner(vertices[t[0]], k);
  const Point3<float> normal = cross(scaledCorner(vertices[t[1]], k) - v0, scaledCorner(vertices[t[2]], k) - v0);
  return std::sqrt(static_cast<double>(squaredLength(normal)));
}

}  // namespace

void removeDegenerateTriangles(ScanMesh& scan) {
  const int k = smallScanExponent(scan.vertices);
  std::vector<Triangle>& triangles = scan.triangles;
  for (std::size_t i = triangles.size(); i-- > 0;) {
    const double area = k == 0 ? doubledTriangleArea(scan.vertices, triangles[i])
                               : scaledDoubledArea(scan.vertices, triangles[i], k);
    if (area < kZeroDoubledArea) {
      triangles[i] = triangles.back();
      triangles.pop_back();
    }
  }
}

int leaveOutNonFiniteVertices(ScanMesh& scan, const char* fileName) {
  int count = 0;
  for (const MeshVertex& v : scan.vertices) count += positionFinite(v) ? 0 : 1;
  if (count == 0) return 0;
  std::vector<Triangle>& triangles = scan.triangles;
  const std::size_t before = triangles.size();
  const auto usesOne = [&scan](const Triangle& t) {
    return !positionFinite(scan.vertices[t[0]]) || !positionFinite(scan.vertices[t[1]]) ||
           !positionFinite(scan.vertices[t[2]]);
  };
  triangles.erase(std::remove_if(triangles.begin(), triangles.end(), usesOne), triangles.end());
  std::fprintf(stderr,
               "Scan mesh %s: %d vertices with a position that is not finite (or beyond the float range) are "
               "left out, with the %d triangles that use them\n",
               fileName, count, static_cast<int>(before - triangles.size()));
  return count;
}
