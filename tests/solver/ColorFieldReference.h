// Reference computations for the colour field tests: the field of a finished
// tree summed over every finest function (each a product of three whole 1-D
// piecewise polynomials), and the integration points of a tree's items.
#ifndef VELMORA_TESTS_SOLVER_COLORFIELDREFERENCE_H
#define VELMORA_TESTS_SOLVER_COLORFIELDREFERENCE_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/TriangleQuadrature.h"
#include "solver/ColorOctree.h"

namespace fieldreference {

// The field at p: every node of depth D with a function, whatever the
// neighbourhood, in double.
template <int Degree, class Real>
Point3<double> fieldAt(const ColorOctree<Degree, Real>& tree, const std::vector<Point3<Real>>& coefficients, int D,
                       const Point3<double>& p) {
  using Node = OctNode<Real>;
  const std::int32_t first = tree.functionData.depthStart(D);
  Point3<double> sum;
  for (const Node* n = &tree.root; n; n = Node::nextInPreorder(&tree.root, n)) {
    if (n->depth != D || n->data.functionIndex == -1) continue;
    double value = 1;
    for (int axis = 0; axis < 3; ++axis)
      value *= tree.functionData.functions[static_cast<std::size_t>(first + n->cellIndex(axis))](p[axis]);
    sum += coefficients[static_cast<std::size_t>(n->data.functionIndex)].template as<double>() * value;
  }
  return sum;
}

struct WeightedPoint {
  Point3<double> position;
  double weight;
};

// The integration points of one item: a sample with the length of its
// normal, or the 24-point rule on a clipped triangle.
template <int Degree, class Real>
std::vector<WeightedPoint> itemPoints(const ColorOctree<Degree, Real>& tree, std::int32_t item) {
  std::vector<WeightedPoint> points;
  const std::size_t i = static_cast<std::size_t>(item);
  if (tree.usePointSamples) {
    points.push_back({tree.samples[i].position.template as<double>(), length(tree.samples[i].normal.template as<double>())});
    return points;
  }
  const Triangle& t = tree.triangles[i];
  TriangleQuadrature24 rule;
  rule.setTriangle(tree.vertexPositions[static_cast<std::size_t>(t[0])],
                   tree.vertexPositions[static_cast<std::size_t>(t[1])],
                   tree.vertexPositions[static_cast<std::size_t>(t[2])]);
  for (int k = 0; k < TriangleQuadrature24::pointCount; ++k) points.push_back({rule.points[k], rule.weights[k]});
  return points;
}

inline double maxAbsDifference(const Point3<double>& a, const Point3<double>& b) {
  return std::fmax(std::fabs(a.x - b.x), std::fmax(std::fabs(a.y - b.y), std::fabs(a.z - b.z)));
}

}  // namespace fieldreference

#endif
