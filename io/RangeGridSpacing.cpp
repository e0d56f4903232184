/*
 * Estimates the sample distance of a range grid at a fractional raster position as the shortest of
 * the four sides of the cell square around it, or 0 when that square is incomplete.
 */
#include <cmath>

#include "io/RangeGrid.h"
#include "platform/Platform.h"

namespace {

double distance(const Point3<float>& a, const Point3<float>& b) {
  const Point3<float> d = a - b;
  return std::sqrt(static_cast<double>(d.x) * d.x + static_cast<double>(d.y) * d.y + static_cast<double>(d.z) * d.z);
}

}  // namespace

template <class Real>
double RangeGrid<Real>::sampleSpacing(double column, double row) const {
  // Floor comes first because truncation alone would turn -0.3 into 0 and let it pass the range
  // check.
  const std::int32_t c0 = platform::truncateToInt32(std::floor(column));
  const std::int32_t r0 = platform::truncateToInt32(std::floor(row));
  // Column c0 + 1 is read too: with width 5, column 3.7 uses columns 3 and 4, while 4.0 gives 0.
  if (c0 < 0 || c0 >= indexGrid.width - 1 || r0 < 0 || r0 >= indexGrid.height - 1) return 0;
  const GridVertex* v00 = cellVertex(c0, r0);
  const GridVertex* v10 = cellVertex(c0 + 1, r0);
  const GridVertex* v01 = cellVertex(c0, r0 + 1);
  const GridVertex* v11 = cellVertex(c0 + 1, r0 + 1);
  if (!v00 || !v10 || !v01 || !v11) return 0;
  const double across = std::fmin(distance(v00->position, v10->position), distance(v01->position, v11->position));
  const double down = std::fmin(distance(v00->position, v01->position), distance(v10->position, v11->position));
  return std::fmin(across, down);
}

template double RangeGrid<float>::sampleSpacing(double, double) const;
template double RangeGrid<double>::sampleSpacing(double, double) const;
