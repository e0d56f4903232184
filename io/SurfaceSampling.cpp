/*
 * Spreads samples over a mesh in proportion to triangle area. Running sums of the doubled areas
 * are built first, one walk over them then assigns evenly spaced targets to triangles, and a
 * random point is drawn in each chosen triangle. Entry k of both output vectors describes the same
 * sample.
 */
#include "io/SurfaceSampling.h"

#include "geometry/MeshTriangleArea.h"
#include "geometry/RandomSurfacePoints.h"

template <class Real>
double sampleSurface(const std::vector<MeshVertex>& vertices,
                     const std::vector<Triangle>& triangles, std::int32_t count,
                     std::vector<SurfaceSample<Real>>& samples,
                     std::vector<std::int32_t>& sourceTriangles) {
  const std::size_t triangleCount = triangles.size();
  // The extra leading zero makes cumulative[i] the area before triangle i and keeps the total
  // readable for an empty mesh. Doubled areas 2, 0, 6 give 0, 2, 2, 8.
  std::vector<double> cumulative(triangleCount + 1);
  cumulative[0] = 0;
  for (std::size_t i = 0; i < triangleCount; ++i) {
    cumulative[i + 1] = doubledTriangleArea(vertices, triangles[i]) + cumulative[i];
  }
  const double total = cumulative[triangleCount];

  const std::size_t sampleCount = (triangleCount == 0 || count <= 0) ? 0 : count;
  samples.resize(sampleCount);
  sourceTriangles.resize(sampleCount);
  if (sampleCount == 0) return total;

  const double share = total / count;
  double target = 0;
  std::size_t j = 1;
  // With those areas and a count of 4, share is 2 and the targets 0, 2, 4, 6 pick triangles 0, 0,
  // 2, 2.
  for (std::size_t k = 0; k < sampleCount; ++k) {
    // The targets only grow, so one walk over the running sums serves all
    // samples; it stops at the last triangle whatever the rounding of the
    // running target.
    while (j < triangleCount && target > cumulative[j]) ++j;
    const std::size_t triangle = j - 1;
    SurfaceSample<Real>& sample = samples[k];
    randomTriangleSample(vertices, triangles[triangle], sample);
    const double normalLength = length(sample.normal.template as<double>());
    // Dividing by a zero length would put NaN into the normal.
    if (normalLength == 0) {
      sample.normal = Point3<Real>();
    } else {
      sample.normal *= static_cast<Real>(share / normalLength);
    }
    sourceTriangles[k] = static_cast<std::int32_t>(triangle);
    target += share;
  }
  return total;
}

template double sampleSurface(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                              std::int32_t, std::vector<SurfaceSample<float>>&,
                              std::vector<std::int32_t>&);
template double sampleSurface(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                              std::int32_t, std::vector<SurfaceSample<double>>&,
                              std::vector<std::int32_t>&);
