#include "io/RangeGrid.h"

#include <cmath>
#include <cstdio>

#include "geometry/FloatRounding.h"
#include "geometry/SquareMatrix.h"
#include "geometry/TransformPoint.h"
#include "io/RangeGridPly.h"
#include "io/RealConversion.h"
#include "io/TransformFile.h"
#include "platform/Platform.h"

namespace {

// Value k (0..8) of a grid vertex in the order x, y, z, nx, ny, nz, red,
// green, blue.
template <class Vertex>
auto& gridValue(Vertex& vertex, int k) {
  auto& group = k < 3 ? vertex.position : (k < 6 ? vertex.normal : vertex.color);
  return group[k % 3];
}

}  // namespace

template <class Real>
bool RangeGrid<Real>::read(const char* scanFileName, const char* transformFileName) {
  vertices.clear();
  PlyFormat format = 0;
  if (!readRangeGridPly(scanFileName, vertices, indexGrid, format)) return false;
  if (!transformFileName) {
    transform.makeIdentity();
  } else if (!readRangeGridTransform(transformFileName, transform)) {
    // A transform read only in part could still be invertible; without
    // cells the unplaced vertices are never sampled.
    indexGrid.clear();
    return false;
  }
  for (GridVertex& vertex : vertices) vertex = transformGridVertex(vertex, transform);
  if (!allElementsFinite(fitProjection())) {
    std::fprintf(stderr,
                 "Failed to fit the raster projection (no filled cell with a finite position, or a "
                 "singular system) of: %s\n",
                 scanFileName);
    indexGrid.clear();
    return false;
  }
  return true;
}

template <class Real>
const GridVertex* RangeGrid<Real>::cellVertex(int column, int row) const {
  if (column < 0 || column >= indexGrid.width || row < 0 || row >= indexGrid.height) return nullptr;
  const std::size_t cell = static_cast<std::size_t>(column) * indexGrid.height + row;
  if (cell >= indexGrid.values.size()) return nullptr;
  const std::int32_t index = indexGrid.values[cell];
  if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) return nullptr;
  return &vertices[index];
}

template <class Real>
XForm4x4<Real> RangeGrid<Real>::fitProjection() const {
  const XForm4x4<Real> toScanner = transform.adjugateInverse();

  // Two equations per filled cell, taken column by column and down each
  // column: (1, 0, c, 0, r, 0) p = x/z and (0, 1, 0, c, 0, r) p = y/z.
  // The normal equations are summed in double in equation order.
  SquareMatrix<double, 6> normal;
  double rightSide[6] = {0, 0, 0, 0, 0, 0};
  for (int c = 0; c < indexGrid.width; c++)
    for (int r = 0; r < indexGrid.height; r++) {
      const GridVertex* vertex = cellVertex(c, r);
      if (!vertex) continue;
      const Point3<float> q = transformPoint(toScanner, vertex->position);
      const float xOverZ = q.x / q.z, yOverZ = q.y / q.z;
      // A cell whose position is not finite (or lies in the scanner's own
      // plane) would make every sum a non-number; it is never sampled either.
      if (!std::isfinite(xOverZ) || !std::isfinite(yOverZ)) continue;
      const Real column = static_cast<Real>(c), row = static_cast<Real>(r);
      const Real coefficients[2][6] = {{1, 0, column, 0, row, 0}, {0, 1, 0, column, 0, row}};
      const Real sides[2] = {xOverZ, yOverZ};
      for (int e = 0; e < 2; e++)
        for (int i = 0; i < 6; i++) {
          const double a = coefficients[e][i];
          for (int j = i; j < 6; j++) normal(i, j) += a * static_cast<double>(coefficients[e][j]);
          rightSide[i] += a * static_cast<double>(sides[e]);
        }
    }

  // The lower triangle holds the same sums of the same products.
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < i; j++) normal(i, j) = normal(j, i);

  const SquareMatrix<double, 6> inverse = normal.adjugateInverse();
  double p[6];
  for (int i = 0; i < 6; i++) {
    double sum = 0;
    for (int j = 0; j < 6; j++) sum += inverse(i, j) * rightSide[j];
    p[i] = sum;
  }

  // (c, r, 1) -> (x/z, y/z, 1).
  XForm4x4<Real> raster;
  raster.makeIdentity();
  raster(0, 0) = toReal<Real>(p[2]);
  raster(0, 1) = toReal<Real>(p[4]);
  raster(0, 2) = toReal<Real>(p[0]);
  raster(1, 0) = toReal<Real>(p[3]);
  raster(1, 1) = toReal<Real>(p[5]);
  raster(1, 2) = toReal<Real>(p[1]);
  return raster.adjugateInverse();
}

template <class Real>
GridSample RangeGrid<Real>::sample(double column, double row) const {
  GridSample result;
  const std::int32_t c0 = platform::truncateToInt32(std::floor(column));
  const std::int32_t r0 = platform::truncateToInt32(std::floor(row));
  if (c0 < 0 || c0 >= indexGrid.width - 1 || r0 < 0 || r0 >= indexGrid.height - 1) return result;
  const GridVertex* v00 = cellVertex(c0, r0);
  const GridVertex* v10 = cellVertex(c0 + 1, r0);
  const GridVertex* v01 = cellVertex(c0, r0 + 1);
  const GridVertex* v11 = cellVertex(c0 + 1, r0 + 1);
  if (!v00 || !v10 || !v01 || !v11) return result;

  const double u = column - c0, v = row - r0;
  const float w00 = roundToFloat((1 - u) * (1 - v));
  const float w10 = roundToFloat(u * (1 - v));
  const float w01 = roundToFloat((1 - u) * v);
  const float w11 = roundToFloat(u * v);

  GridVertex mixed;
  for (int k = 0; k < 9; k++) {
    float value = gridValue(*v00, k) * w00 + gridValue(*v01, k) * w01;
    value += gridValue(*v11, k) * w11;
    value += gridValue(*v10, k) * w10;
    if (!std::isfinite(value)) return result;
    gridValue(mixed, k) = value;
  }
  result.valid = 1;
  result.position = mixed.position;
  result.normal = mixed.normal;
  result.color = mixed.color;
  return result;
}

template class RangeGrid<float>;
template class RangeGrid<double>;
