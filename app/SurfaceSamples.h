// The surface samples of the sample path: one per vertex (optional), one or
// four per triangle (optional), and area-stratified random ones up to the
// requested total, each group weighted by its share of the total count.
#ifndef VELMORA_APP_SURFACESAMPLES_H
#define VELMORA_APP_SURFACESAMPLES_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"

struct SampleChoice {
  std::int32_t total = 0;      // --monteCarlo
  bool vertexSamples = false;  // --vSamples
  bool triangleSamples = true; // not --noTSamples
  bool fourPerTriangle = true; // not --noRSampling
};

// Builds the samples in the order vertex samples, triangle samples (per
// triangle the centroid, then the points towards corners 0, 1 and 2), random
// samples, with the source triangle of each. The vertices' fields 3 to 5
// hold their normals.
template <class Real>
void buildSurfaceSamples(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                         const SampleChoice& choice, std::vector<SurfaceSample<Real>>& samples,
                         std::vector<std::int32_t>& sourceTriangles);

#endif
