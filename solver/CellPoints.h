// The integration points of one finest node of a colour octree, gathered
// into flat arrays: one point per sample (sample mode) or the 24 points of
// the triangle rule per clipped triangle (triangle mode), items in node
// order and a triangle's points in rule order. Every value is double, also
// in the float builds (stored floats are widened as they are read).
#ifndef VELMORA_SOLVER_CELLPOINTS_H
#define VELMORA_SOLVER_CELLPOINTS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/ProgressBar.h"
#include "geometry/TriangleQuadrature.h"
#include "solver/ColorOctree.h"
#include "solver/DoubleLanes.h"

template <int Degree, class Real>
class CellPoints {
 public:
  // Points per item: 1 for samples, 24 for clipped triangles.
  static std::size_t pointsPerItem(bool usePointSamples) {
    return usePointSamples ? 1 : static_cast<std::size_t>(TriangleQuadrature24::pointCount);
  }

  // Room for the points of nodes of up to largestItemCount items; unit
  // normals are gathered only withNormals.
  CellPoints(const ColorOctree<Degree, Real>& tree, std::int32_t largestItemCount, bool withNormals)
      : tree_(tree), withNormals_(withNormals) {
    // A vector's worth more than the largest node: kernels read four
    // points at a time.
    const std::size_t capacity =
        static_cast<std::size_t>(largestItemCount > 0 ? largestItemCount : 0) * pointsPerItem(tree.usePointSamples) +
        lanes::width;
    for (std::vector<double>& c : position) c.resize(capacity);
    weight.resize(capacity);
    source.resize(capacity);
    if (withNormals)
      for (std::vector<double>& c : normal) c.resize(capacity);
  }

  // The node's points; returns their count. bar, when given, advances once
  // per item. With skipZeroWeight, points of weight exactly 0 are left out:
  // they add nothing, and a sample without a normal has no unit normal.
  //
  // Sample mode: the sample's position; weight sqrt((x^2 + y^2) + z^2) of
  // its normal; unit normal = normal * (1 / weight). Triangle mode: the
  // rule placed on vertices 0, 1, 2 of the clipped triangle; unit normal =
  // that of the input triangle it came from.
  std::size_t gather(const OctNode<Real>& node, ProgressBar* bar, bool skipZeroWeight) {
    count = 0;
    for (std::int32_t item = node.data.itemStart; item < node.data.itemEnd; ++item) {
      if (bar) bar->advance();
      const std::size_t i = static_cast<std::size_t>(item);
      const std::int32_t from = tree_.sourceTriangle[i];
      if (tree_.usePointSamples) {
        const SurfaceSample<Real>& sample = tree_.samples[i];
        const Point3<double> n = sample.normal.template as<double>();
        const double w = std::sqrt((n.x * n.x + n.y * n.y) + n.z * n.z);
        if (skipZeroWeight && w == 0) continue;
        add(sample.position.template as<double>(), w, from);
        if (withNormals_) {
          const double inverse = 1.0 / w;
          for (int axis = 0; axis < 3; ++axis) normal[axis][count - 1] = n[axis] * inverse;
        }
      } else {
        const Triangle& t = tree_.triangles[i];
        constexpr int rulePoints = TriangleQuadrature24::pointCount;
        // The rule goes straight into the arrays; points of weight 0, when
        // left out, are then squeezed out in order.
        const std::size_t first = count;
        TriangleQuadrature24::placeSideBySide(tree_.vertexPositions[static_cast<std::size_t>(t[0])],
                                              tree_.vertexPositions[static_cast<std::size_t>(t[1])],
                                              tree_.vertexPositions[static_cast<std::size_t>(t[2])],
                                              position[0].data() + first, position[1].data() + first,
                                              position[2].data() + first, weight.data() + first);
        std::size_t kept = rulePoints;
        bool zeroWeight = false;
        if (skipZeroWeight)
          for (int k = 0; k < rulePoints; ++k) zeroWeight |= weight[first + static_cast<std::size_t>(k)] == 0;
        if (zeroWeight) {
          kept = 0;
          for (int k = 0; k < rulePoints; ++k) {
            const std::size_t at = first + static_cast<std::size_t>(k);
            if (weight[at] == 0) continue;
            const std::size_t to = first + kept++;
            for (int axis = 0; axis < 3; ++axis) position[axis][to] = position[axis][at];
            weight[to] = weight[at];
          }
        }
        count = first + kept;
        for (std::size_t p = first; p < count; ++p) source[p] = from;
        if (withNormals_) {
          const Point3<double> n = tree_.triangleNormals[static_cast<std::size_t>(from)].template as<double>();
          for (int axis = 0; axis < 3; ++axis)
            for (std::size_t p = first; p < count; ++p) normal[axis][p] = n[axis];
        }
      }
    }
    return count;
  }

  std::size_t count = 0;
  std::vector<double> position[3];
  std::vector<double> weight;
  // The input triangle of each point.
  std::vector<std::int32_t> source;
  // Unit normals (withNormals only).
  std::vector<double> normal[3];

 private:
  void add(const Point3<double>& p, double w, std::int32_t from) {
    for (int axis = 0; axis < 3; ++axis) position[axis][count] = p[axis];
    weight[count] = w;
    source[count] = from;
    ++count;
  }

  const ColorOctree<Degree, Real>& tree_;
  bool withNormals_;
};

#endif
