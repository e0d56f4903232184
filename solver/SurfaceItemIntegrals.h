// Integrals over the surface items of a colour octree (its samples, or its
// clipped triangles) that do not involve the basis: the input colour and
// the surface measure. They depend on the real type only.
#ifndef VELMORA_SOLVER_SURFACEITEMINTEGRALS_H
#define VELMORA_SOLVER_SURFACEITEMINTEGRALS_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/LinearColorField.h"
#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "solver/TriangleGroups.h"

// A view of a tree's items: the samples in sample mode, else the clipped
// triangles over their vertex positions; sourceTriangle holds the input
// triangle of every item.
template <class Real>
struct SurfaceItems {
  bool usePointSamples;
  const std::vector<SurfaceSample<Real>>& samples;
  const std::vector<Point3<Real>>& vertexPositions;
  const std::vector<Triangle>& triangles;
  const std::vector<std::int32_t>& sourceTriangle;
};

// A sample's integration weight, the length of its normal, in double from
// the widened components, squares summed y, x, z.
template <class Real>
double sampleWeight(const SurfaceSample<Real>& sample) {
  const double x = static_cast<double>(sample.normal.x);
  const double y = static_cast<double>(sample.normal.y);
  const double z = static_cast<double>(sample.normal.z);
  return std::sqrt((y * y + x * x) + z * z);
}

// Per group, the integral over its items of their source triangle's field
// (32-point rule per triangle), summed in double in item order and rounded
// to Real once. Items of triangles in no group add nothing.
template <class Real>
std::vector<Point3<Real>> surfaceColorIntegrals(const SurfaceItems<Real>& items, const TriangleGroups& groups,
                                                const std::vector<LinearColorField<Real>>& fields);

// Per group, the summed weight of its items, in double in item order and
// rounded to Real once: the sample weights, or the triangles' edge
// cross-product lengths (for float corners the cross product and its
// squared length in float). Items of triangles in no group add nothing.
template <class Real>
std::vector<Real> surfaceWeights(const SurfaceItems<Real>& items, const TriangleGroups& groups);

#endif
