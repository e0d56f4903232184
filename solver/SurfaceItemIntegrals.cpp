/*
 * Walks the active item list (samples or clipped triangles), maps each item through its source
 * triangle to a group, and adds its contribution to that group's double total. Both functions
 * share this path and narrow to Real when the walk is over. sourceTriangle must run parallel to
 * the active list, while fields is indexed by input triangle, so several items cut from one
 * triangle share a field.
 */
#include "solver/SurfaceItemIntegrals.h"

#include "geometry/TriangleQuadrature.h"

namespace {

// The entries of t index vertexPositions without a bounds check; the reference stays valid as long
// as that vector is left unchanged.
template <class Real>
const Point3<Real>& corner(const SurfaceItems<Real>& items, const Triangle& t, int k) {
  return items.vertexPositions[static_cast<std::size_t>(t[k])];
}

}  // namespace

template <class Real>
std::vector<Point3<Real>> surfaceColorIntegrals(const SurfaceItems<Real>& items, const TriangleGroups& groups,
                                                const std::vector<LinearColorField<Real>>& fields) {
  std::vector<Point3<double>> totals(static_cast<std::size_t>(groups.count()));
  if (items.usePointSamples) {
    for (std::size_t i = 0; i < items.samples.size(); ++i) {
      const std::int32_t source = items.sourceTriangle[i];
      const std::int32_t group = groups.of(source);
      // This test must precede the indexing below: none is -1, which as a size_t would be a huge
      // index.
      if (group == TriangleGroups::none) continue;
      const SurfaceSample<Real>& sample = items.samples[i];
      const Point3<double> colour =
          fields[static_cast<std::size_t>(source)].evaluate(sample.position).template as<double>();
      totals[static_cast<std::size_t>(group)] += colour * sampleWeight(sample);
    }
  } else {
    // One rule object serves every triangle, so setTriangle has to run before points and
    // doubledArea are read for the current one.
    TriangleQuadrature32 rule;
    for (std::size_t i = 0; i < items.triangles.size(); ++i) {
      const std::int32_t source = items.sourceTriangle[i];
      const std::int32_t group = groups.of(source);
      if (group == TriangleGroups::none) continue;
      const Triangle& t = items.triangles[i];
      rule.setTriangle(corner(items, t, 0), corner(items, t, 1), corner(items, t, 2));
      const LinearColorField<Real>& field = fields[static_cast<std::size_t>(source)];
      // Points are rounded to Real for the evaluation and the colours widened again, so the
      // summation itself stays in double.
      for (int k = 0; k < TriangleQuadrature32::pointCount; ++k)
        rule.values[k] = field.evaluate(rule.points[k].template as<Real>()).template as<double>();
      const Point3<double> sum = TriangleQuadrature32::weightedSum(rule.values);
      totals[static_cast<std::size_t>(group)] += (sum * rule.doubledArea) * 0.5;
    }
  }
  std::vector<Point3<Real>> result;
  result.reserve(totals.size());
  for (const Point3<double>& total : totals) result.push_back(total.template as<Real>());
  return result;
}

template <class Real>
std::vector<Real> surfaceWeights(const SurfaceItems<Real>& items, const TriangleGroups& groups) {
  std::vector<double> totals(static_cast<std::size_t>(groups.count()), 0.0);
  // The flag chooses the list to count; the other list is not read for the weights.
  const std::size_t count = items.usePointSamples ? items.samples.size() : items.triangles.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t group = groups.of(items.sourceTriangle[i]);
    if (group == TriangleGroups::none) continue;
    double weight;
    if (items.usePointSamples) {
      weight = sampleWeight(items.samples[i]);
    } else {
      const Triangle& t = items.triangles[i];
      const Point3<Real>& a = corner(items, t, 0);
      // Corners (0,0,0), (2,0,0) and (0,3,0) give c = (0,0,6), squared 36 and weight 6.
      const Point3<Real> c = cross(corner(items, t, 1) - a, corner(items, t, 2) - a);
      const Real squared = (c.y * c.y + c.x * c.x) + c.z * c.z;
      weight = std::sqrt(static_cast<double>(squared));
    }
    totals[static_cast<std::size_t>(group)] += weight;
  }
  // A group that received no item keeps its initial 0.
  return std::vector<Real>(totals.begin(), totals.end());
}

// The templates are defined in this source file, so another real type needs its own instantiation
// here to link.
template std::vector<Point3<float>> surfaceColorIntegrals(const SurfaceItems<float>&, const TriangleGroups&,
                                                          const std::vector<LinearColorField<float>>&);
template std::vector<Point3<double>> surfaceColorIntegrals(const SurfaceItems<double>&, const TriangleGroups&,
                                                           const std::vector<LinearColorField<double>>&);
template std::vector<float> surfaceWeights(const SurfaceItems<float>&, const TriangleGroups&);
template std::vector<double> surfaceWeights(const SurfaceItems<double>&, const TriangleGroups&);
