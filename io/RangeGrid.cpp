#include "io/RangeGrid.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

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
  emptyNoReturnCells();
  for (GridVertex& vertex : vertices) vertex = transformGridVertex(vertex, transform);
  projection = fitProjection();
  if (!allElementsFinite(projection)) {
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
void RangeGrid<Real>::emptyNoReturnCells() {
  for (std::int32_t& index : indexGrid.values) {
    if (index < 0 || static_cast<std::size_t>(index) >= vertices.size()) continue;
    const Point3<float>& p = vertices[index].position;
    if (p.x == 0 && p.y == 0 && p.z == 0) index = -1;
  }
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

namespace {

// A filled cell with a finite ray: its column and row, and the x/z and y/z
// of its vertex in the scanner's frame (float quotients).
// Far outliers of the raster fit: residuals beyond this many times the
// median residual, and beyond this many raster cells.
constexpr double kOutlierSpreads = 1000;
constexpr double kOutlierFloorCells = 1;

struct RayCell {
  int column, row;
  float xOverZ, yOverZ;
};

// The least-squares raster fit over the cells not marked left out: the map
// from (x/z, y/z, 1) to (column, row, 1), not all finite when the system is
// singular. Two equations per cell, in the cells' order:
// (1, 0, c, 0, r, 0) p = x/z and (0, 1, 0, c, 0, r) p = y/z; the normal
// equations are summed in double in equation order, from coefficients and
// right-hand sides held in the real type.
template <class Real>
XForm4x4<Real> leastSquaresRaster(const std::vector<RayCell>& cells, const std::vector<char>& leftOut) {
  SquareMatrix<double, 6> normal;
  double rightSide[6] = {0, 0, 0, 0, 0, 0};
  for (std::size_t k = 0; k < cells.size(); k++) {
    if (!leftOut.empty() && leftOut[k]) continue;
    const RayCell& cell = cells[k];
    const Real column = static_cast<Real>(cell.column), row = static_cast<Real>(cell.row);
    const Real coefficients[2][6] = {{1, 0, column, 0, row, 0}, {0, 1, 0, column, 0, row}};
    const Real sides[2] = {cell.xOverZ, cell.yOverZ};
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

double median(std::vector<double>& values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The cells left out of the fit as far outliers, marked 1 (none: empty).
std::vector<char> farOutliers(const std::vector<RayCell>& cells, int width, int height) {
  // Slopes of x/z and y/z per column and per row from the cells next to each
  // other in the raster, and the offsets, all as medians: a fit that a few
  // wild cells do not move.
  std::vector<std::int32_t> rayCellOf(static_cast<std::size_t>(width) * height, -1);
  for (std::size_t k = 0; k < cells.size(); k++)
    rayCellOf[static_cast<std::size_t>(cells[k].column) * height + cells[k].row] =
        static_cast<std::int32_t>(k);
  std::vector<double> slopes[4];  // d(x/z)/dc, d(y/z)/dc, d(x/z)/dr, d(y/z)/dr
  for (const RayCell& cell : cells) {
    const int next[2][2] = {{cell.column + 1, cell.row}, {cell.column, cell.row + 1}};
    for (int d = 0; d < 2; d++) {
      if (next[d][0] >= width || next[d][1] >= height) continue;
      const std::int32_t k = rayCellOf[static_cast<std::size_t>(next[d][0]) * height + next[d][1]];
      if (k < 0) continue;
      slopes[2 * d].push_back(static_cast<double>(cells[k].xOverZ) - cell.xOverZ);
      slopes[2 * d + 1].push_back(static_cast<double>(cells[k].yOverZ) - cell.yOverZ);
    }
  }
  if (slopes[0].empty() || slopes[2].empty()) return {};
  const double xc = median(slopes[0]), yc = median(slopes[1]), xr = median(slopes[2]), yr = median(slopes[3]);
  const double determinant = xc * yr - xr * yc;
  if (!std::isfinite(determinant) || determinant == 0) return {};
  std::vector<double> offsets[2];
  for (const RayCell& cell : cells) {
    offsets[0].push_back(cell.xOverZ - xc * cell.column - xr * cell.row);
    offsets[1].push_back(cell.yOverZ - yc * cell.column - yr * cell.row);
  }
  const double x0 = median(offsets[0]), y0 = median(offsets[1]);

  // Each cell's residual in raster cells: how far from its own cell its ray
  // falls under that fit.
  std::vector<double> residuals;
  residuals.reserve(cells.size());
  for (const RayCell& cell : cells) {
    const double ex = cell.xOverZ - (x0 + xc * cell.column + xr * cell.row);
    const double ey = cell.yOverZ - (y0 + yc * cell.column + yr * cell.row);
    const double dc = (yr * ex - xr * ey) / determinant, dr = (xc * ey - yc * ex) / determinant;
    residuals.push_back(std::sqrt(dc * dc + dr * dr));
  }
  std::vector<double> sorted = residuals;
  const double limit = std::max(kOutlierSpreads * median(sorted), kOutlierFloorCells);
  std::vector<char> leftOut(cells.size(), 0);
  bool any = false;
  for (std::size_t k = 0; k < cells.size(); k++)
    if (!(residuals[k] <= limit)) leftOut[k] = 1, any = true;

  if (!any) return {};
  return leftOut;
}

}  // namespace

template <class Real>
XForm4x4<Real> RangeGrid<Real>::fitProjection() const {
  const XForm4x4<Real> toScanner = transform.adjugateInverse();
  // The filled cells column by column and down each column.
  std::vector<RayCell> cells;
  for (int c = 0; c < indexGrid.width; c++)
    for (int r = 0; r < indexGrid.height; r++) {
      const GridVertex* vertex = cellVertex(c, r);
      if (!vertex) continue;
      const Point3<float> q = transformPoint(toScanner, vertex->position);
      const float xOverZ = q.x / q.z, yOverZ = q.y / q.z;
      // A cell whose position is not finite (or lies in the scanner's own
      // plane) would make every sum a non-number; it is never sampled either.
      if (!std::isfinite(xOverZ) || !std::isfinite(yOverZ)) continue;
      cells.push_back({c, r, xOverZ, yOverZ});
    }
  return leastSquaresRaster<Real>(cells, farOutliers(cells, indexGrid.width, indexGrid.height));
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
