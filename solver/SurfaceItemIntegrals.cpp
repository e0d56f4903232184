/*
 * Sums a colour integral and a total weight over the same view of surface items, with
 * usePointSamples choosing between samples and clipped triangles. Colour comes from the field of
 * an item's source triangle, so pieces clipped from one input triangle share one field. Both sums
 * build up in double, which keeps small items from being lost against a large float total.
 */
#include "solver/SurfaceItemIntegrals.h"

#include "geometry/TriangleQuadrature.h"

namespace {

template <class Real>
const Point3<Real>& corner(const SurfaceItems<Real>& items, const Triangle& t, int k) {
  return items.vertexPositions[static_cast<std::size_t>(t[k])];
}

}  // namespace

template <class Real>
Point3<Real> surfaceColorIntegral(const SurfaceItems<Real>& items, const std::vector<LinearColorField<Real>>& fields) {
  Point3<double> total;
  // The item number indexes the samples or the triangles, whichever are in use, so sourceTriangle
  // must run parallel to that list, and its values must be indices into fields; neither is checked
  // here.
  const auto fieldOf = [&](std::size_t item) -> const LinearColorField<Real>& {
    return fields[static_cast<std::size_t>(items.sourceTriangle[item])];
  };
  if (items.usePointSamples) {
    for (std::size_t i = 0; i < items.samples.size(); ++i) {
      const SurfaceSample<Real>& sample = items.samples[i];
      const Point3<double> colour = fieldOf(i).evaluate(sample.position).template as<double>();
      total += colour * sampleWeight(sample);
    }
  } else {
    // One rule object serves all triangles; setTriangle has to come before its points and
    // doubledArea are read.
    TriangleQuadrature32 rule;
    for (std::size_t i = 0; i < items.triangles.size(); ++i) {
      const Triangle& t = items.triangles[i];
      rule.setTriangle(corner(items, t, 0), corner(items, t, 1), corner(items, t, 2));
      const LinearColorField<Real>& field = fieldOf(i);
      for (int k = 0; k < TriangleQuadrature32::pointCount; ++k)
        rule.values[k] = field.evaluate(rule.points[k].template as<Real>()).template as<double>();
      const Point3<double> sum = TriangleQuadrature32::weightedSum(rule.values);
      // The factor 0.5 turns the doubled area into the area: a doubledArea of 12 scales the
      // weighted sum by 6.
      total += (sum * rule.doubledArea) * 0.5;
    }
  }
  return total.template as<Real>();
}

template <class Real>
Real surfaceTotalWeight(const SurfaceItems<Real>& items) {
  double total = 0;
  if (items.usePointSamples) {
    for (const SurfaceSample<Real>& sample : items.samples) total += sampleWeight(sample);
  } else {
    for (const Triangle& t : items.triangles) {
      const Point3<Real>& a = corner(items, t, 0);
      const Point3<Real> c = cross(corner(items, t, 1) - a, corner(items, t, 2) - a);
      // Still in Real; only the root is taken in double. A right triangle with legs 3 and 4 gives
      // 144 here and adds 12, and one with collinear corners such as (0,0,0), (1,0,0), (2,0,0)
      // adds 0.
      const Real squared = (c.y * c.y + c.x * c.x) + c.z * c.z;
      total += std::sqrt(static_cast<double>(squared));
    }
  }
  return static_cast<Real>(total);
}

template Point3<float> surfaceColorIntegral(const SurfaceItems<float>&, const std::vector<LinearColorField<float>>&);
template Point3<double> surfaceColorIntegral(const SurfaceItems<double>&,
                                             const std::vector<LinearColorField<double>>&);
template float surfaceTotalWeight(const SurfaceItems<float>&);
template double surfaceTotalWeight(const SurfaceItems<double>&);
