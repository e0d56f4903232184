#include "geometry/PolygonTriangulator.h"

#include <cmath>

namespace {

// The largest float: no admissible triangulation is this large.
constexpr double startingBound = 3.4028234663852886e38;

// Length of (a - c) x (b - c), the cross product and its squared length in
// the corners' precision, the root in double.
template <class Real>
double doubledArea(const Point3<Real>& a, const Point3<Real>& b, const Point3<Real>& c) {
  Real squared = squaredLength(cross(a - c, b - c));
  return std::sqrt(static_cast<double>(squared));
}

// The two splits of a quadrilateral: along 0-2 unless 1-3 is strictly
// smaller. Each triangle's area is |(second - first) x (third - first)|;
// the float twin rounds each area to float and sums in float.
template <class Real>
void triangulateQuadrilateral(const std::vector<Point3<Real>>& p, std::vector<Triangle>& triangles) {
  Real sumA = static_cast<Real>(doubledArea(p[1], p[2], p[0])) +
              static_cast<Real>(doubledArea(p[3], p[0], p[2]));
  Real sumB = static_cast<Real>(doubledArea(p[1], p[3], p[0])) +
              static_cast<Real>(doubledArea(p[1], p[2], p[3]));
  if (sumA > sumB) {
    triangles[0] = Triangle{{0, 1, 3}};
    triangles[1] = Triangle{{3, 1, 2}};
  } else {
    triangles[0] = Triangle{{0, 1, 2}};
    triangles[1] = Triangle{{2, 3, 0}};
  }
}

}  // namespace

template <class Real>
void PolygonTriangulator<Real>::triangulate(const std::vector<Point3<Real>>& corners,
                                            std::vector<Triangle>& triangles) {
  int n = static_cast<int>(corners.size());
  if (n < 3) {
    triangles.clear();
    return;
  }
  triangles.assign(n - 2, Triangle());
  if (n == 3) {
    triangles[0] = Triangle{{0, 1, 2}};
    return;
  }
  if (n == 4) {
    triangulateQuadrilateral(corners, triangles);
    return;
  }
  cornerCount = n;
  std::size_t entries = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  areaTable.assign(entries, -1.0);
  middleTable.assign(entries, -1);
  subPolygonArea(0, 1, corners);
  std::size_t next = 0;
  emitTriangles(0, 1, triangles, next);
  triangles.resize(next);
}

template <class Real>
double PolygonTriangulator<Real>::knownOrComputedArea(int x, int y,
                                                      const std::vector<Point3<Real>>& corners) {
  double known = areaTable[static_cast<std::size_t>(x) * cornerCount + y];
  return known >= 0 ? known : subPolygonArea(x, y, corners);
}

template <class Real>
double PolygonTriangulator<Real>::subPolygonArea(int x, int y, const std::vector<Point3<Real>>& corners) {
  const int n = cornerCount;
  const std::size_t slot = static_cast<std::size_t>(x) * n + y;
  const int end = chainEnd(x, y);
  if (y + 1 >= end) {
    areaTable[slot] = 0;
    return 0;
  }
  double best = startingBound;
  int middle = -1;
  for (int i = y + 1; i < end; i++) {
    const int e = i % n;
    const double area = doubledArea(corners[x], corners[y], corners[e]);
    // A computed area is never negative (nor a non-number: the best total
    // starts at a finite bound), so every entry >= 0 is known, zero areas of
    // collinear or coincident corners included.
    // A candidate is dropped as soon as a partial sum exceeds the best total:
    // areas are not negative, so the full total could not be smaller. The
    // total itself is always summed as area + A(x, e) + A(e, y).
    double total;
    const double knownLeft = areaTable[static_cast<std::size_t>(x) * n + e];
    if (knownLeft >= 0) {
      const double partial = area + knownLeft;
      if (partial > best) continue;
      total = partial + knownOrComputedArea(e, y, corners);
    } else {
      const double right = knownOrComputedArea(e, y, corners);
      if (area + right > best) continue;
      total = (area + knownOrComputedArea(x, e, corners)) + right;
    }
    if (total < best) {
      best = total;
      middle = e;
    }
  }
  areaTable[slot] = best;
  middleTable[slot] = middle;
  return best;
}

template <class Real>
void PolygonTriangulator<Real>::emitTriangles(int x, int y, std::vector<Triangle>& triangles,
                                              std::size_t& next) const {
  if (y + 1 >= chainEnd(x, y)) return;
  const int c = middleTable[static_cast<std::size_t>(x) * cornerCount + y];
  if (c < 0 || next >= triangles.size()) return;
  triangles[next++] = Triangle{{x, y, c}};
  emitTriangles(x, c, triangles, next);
  emitTriangles(c, y, triangles, next);
}

template class PolygonTriangulator<float>;
template class PolygonTriangulator<double>;
