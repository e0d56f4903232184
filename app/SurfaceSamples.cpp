/*
 * Fills two parallel arrays, the samples and their source triangles, in three consecutive runs:
 * vertices, triangles, then random points. The sizes noted after the first two runs mark the group
 * borders. The final count is known only after the last run, so the normals, which carry the
 * weights, are scaled at the end, group by group. Triangle geometry is computed in double, even in
 * float builds, and rounded when stored.
 */
#include "app/SurfaceSamples.h"

#include <cmath>

#include "io/MeshPreparation.h"
#include "io/SurfaceSampling.h"

namespace {

Point3<double> positionInDouble(const MeshVertex& v) { return Point3<double>(v[0], v[1], v[2]); }

// A sample computed in double, stored in the build's real type.
template <class Real>
SurfaceSample<Real> storedSample(const Point3<double>& position, const Point3<double>& normal) {
  SurfaceSample<Real> sample;
  sample.position = position.as<Real>();
  sample.normal = normal.as<Real>();
  return sample;
}

// The vertex's sample: its position and its normal times its area, in the
// build's real type (float builds multiply in float).
template <class Real>
SurfaceSample<Real> vertexSample(const MeshVertex& v, Real area) {
  SurfaceSample<Real> sample;
  sample.position = Point3<Real>(Real(v[0]), Real(v[1]), Real(v[2]));
  sample.normal = Point3<Real>(Real(v[3]), Real(v[4]), Real(v[5])) * area;
  return sample;
}

template <class Real>
void scaleNormals(std::vector<SurfaceSample<Real>>& samples, std::size_t begin, std::size_t end, Real share) {
  for (std::size_t i = begin; i < end; ++i) samples[i].normal *= share;
}

}  // namespace

template <class Real>
void buildSurfaceSamples(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                         const SampleChoice& choice, std::vector<SurfaceSample<Real>>& samples,
                         std::vector<std::int32_t>& sourceTriangles) {
  samples.clear();
  sourceTriangles.clear();

  // The last triangle (in order, corners 0, 1, 2) at each vertex.
  std::vector<std::int32_t> vertexTriangle(vertices.size(), 0);
  // Later triangles overwrite earlier ones: a vertex shared by triangles 2 and 7 gets 7, and one
  // that no triangle uses keeps 0.
  for (std::size_t l = 0; l < triangles.size(); ++l)
    for (int c = 0; c < 3; ++c) vertexTriangle[triangles[l][c]] = static_cast<std::int32_t>(l);

  if (choice.vertexSamples) {
    std::vector<Real> areas;
    computeVertexAreas<Real>(vertices, triangles, areas);
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      const MeshVertex& v = vertices[k];
      const double normalLength =
          std::sqrt(double(v[3]) * double(v[3]) + double(v[4]) * double(v[4]) + double(v[5]) * double(v[5]));
      // A NaN in the normal drops the vertex from both arrays, so a sample's index can fall behind
      // k; a zero normal is kept.
      if (std::isnan(normalLength)) continue;
      samples.push_back(vertexSample<Real>(v, areas[k]));
      sourceTriangles.push_back(vertexTriangle[k]);
    }
  }
  const std::size_t vertexCount = samples.size();

  if (choice.triangleSamples) {
    for (std::size_t m = 0; m < triangles.size(); ++m) {
      const Point3<double> p0 = positionInDouble(vertices[triangles[m][0]]);
      const Point3<double> p1 = positionInDouble(vertices[triangles[m][1]]);
      const Point3<double> p2 = positionInDouble(vertices[triangles[m][2]]);
      const Point3<double> n = cross(p1 - p0, p2 - p0);
      // Skips all samples of a triangle with a NaN normal; a zero-area triangle stays, with a zero
      // normal.
      if (std::isnan(length(n))) continue;
      const auto source = static_cast<std::int32_t>(m);
      samples.push_back(storedSample<Real>(((p0 + p1) + p2) * 0.3333333333333333, n));
      sourceTriangles.push_back(source);
      if (!choice.fourPerTriangle) continue;
      // The weights 4/6, 1/6, 1/6 put each point halfway between its corner and the centroid: with
      // p0, p1, p2 at x = 0, 6, 6 the centroid is at 4 and this point at 2.
      samples.push_back(storedSample<Real>(((p0 * 4.0 + p1) + p2) * 0.16666666666666666, n));
      samples.push_back(storedSample<Real>(((p1 * 4.0 + p0) + p2) * 0.16666666666666666, n));
      samples.push_back(storedSample<Real>(((p0 + p1) + p2 * 4.0) * 0.16666666666666666, n));
      sourceTriangles.insert(sourceTriangles.end(), 3, source);
    }
  }
  const std::size_t triangleEnd = samples.size();

  const std::int64_t placed = static_cast<std::int64_t>(triangleEnd);
  // Random samples only fill the gap: a total of 1000 with 300 placed draws 700, while 1200 placed
  // draws none and removes none. The gap never exceeds the 32-bit total, so the cast below loses
  // nothing.
  const std::int64_t randomCount = choice.total >= placed ? choice.total - placed : 0;
  if (randomCount > 0) {
    std::vector<SurfaceSample<Real>> random;
    std::vector<std::int32_t> randomSources;
    sampleSurface<Real>(vertices, triangles, static_cast<std::int32_t>(randomCount), random, randomSources);
    samples.insert(samples.end(), random.begin(), random.end());
    sourceTriangles.insert(sourceTriangles.end(), randomSources.begin(), randomSources.end());
  }

  // Must follow the random insert so that the shares sum to 1: groups of 100, 400 and 500 get 0.1,
  // 0.4 and 0.5. With no samples at all the ranges are empty and the 0/0 shares touch nothing.
  const Real total = Real(samples.size());
  scaleNormals(samples, 0, vertexCount, Real(vertexCount) / total);
  scaleNormals(samples, vertexCount, triangleEnd, Real(triangleEnd - vertexCount) / total);
  scaleNormals(samples, triangleEnd, samples.size(), Real(samples.size() - triangleEnd) / total);
}

template void buildSurfaceSamples<float>(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                         const SampleChoice&, std::vector<SurfaceSample<float>>&,
                                         std::vector<std::int32_t>&);
template void buildSurfaceSamples<double>(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                          const SampleChoice&, std::vector<SurfaceSample<double>>&,
                                          std::vector<std::int32_t>&);
