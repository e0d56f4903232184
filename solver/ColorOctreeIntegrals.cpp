// Integrals of the colour octree over its surface: of the solved field (over
// the finest nodes that carry a function of their own), of the input colour
// and of the surface measure, over every item or per group of the items'
// source triangles.
#include <algorithm>
#include <vector>

#include "geometry/TriangleQuadrature.h"
#include "solver/CellPolynomial.h"
#include "solver/ColorOctree.h"
#include "solver/SurfaceItemIntegrals.h"

// Sums the solved field, the input colours and the point weights over the surface items. Both
// solution queries go through integrateSolutionByGroup, which walks the tree and evaluates the
// field at the points of each finest cell. The colour and weight queries do not visit nodes; they
// pass the tree's item arrays, bundled by surfaceItems, to shared functions. The ungrouped forms
// pass a default TriangleGroups and take element 0, the grouped ones pass triangleGroups. The
// solution integrals need function indices and item ranges already set in the nodes, and
// coefficients indexed by those function indices.
template <int Degree, class Real>
Point3<Real> ColorOctree<Degree, Real>::integrateSolution(const std::vector<Point>& coefficients,
                                                          std::int32_t depth) {
  return integrateSolutionByGroup(coefficients, depth, TriangleGroups())[0];
}

// The result is indexed by group number and has one entry for each group that triangleGroups
// counts, so a group with no contributing item stays at zero.
template <int Degree, class Real>
std::vector<Point3<Real>> ColorOctree<Degree, Real>::groupSolutionIntegrals(const std::vector<Point>& coefficients,
                                                                            std::int32_t depth) {
  return integrateSolutionByGroup(coefficients, depth, triangleGroups);
}

// In a cell the field is a sum over the block of neighbouring nodes: coefficient times a product
// of three 1-D polynomials, one per axis. Each item therefore integrates these products first and
// multiplies by the coefficients afterwards, so the colour channels share one set of integrals.
template <int Degree, class Real>
std::vector<Point3<Real>> ColorOctree<Degree, Real>::integrateSolutionByGroup(
    const std::vector<Point>& coefficients, std::int32_t depth, const TriangleGroups& groups) {
  const std::int32_t D = finestDepth(depth);
  const std::int32_t firstFunction = functionData.depthStart(D);
  const std::int32_t cells = std::int32_t(1) << D;
  constexpr int maxPoints = TriangleQuadrature24::pointCount;

  // An item's integration points and, per offset and axis, the cell
  // polynomials at them.
  double position[3][maxPoints];
  double weight[maxPoints];
  double factor[blockWidth][3][maxPoints];
  TriangleQuadrature24 rule;

  // Per group, the node sums are formed apart and added to the group's
  // total node by node; `touched` lists the groups of the current node.
  const std::size_t groupCount = static_cast<std::size_t>(groups.count());
  std::vector<Point3<double>> total(groupCount), nodeSum(groupCount);
  std::vector<std::int32_t> touched;
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    // Items count only through the node at depth D that holds them; a triangle kept in a shallower
    // node adds nothing here.
    if (node->depth != D || node->data.functionIndex == -1 || node->data.itemStart == node->data.itemEnd) continue;
    const NeighborBlock3<Real>& block = neighborCache3.findNeighbors(node);

    // The polynomials depend on the cell alone, so they are fetched once per node and reused for
    // its items.
    Polynomial<Degree> polynomial[blockWidth][3];
    bool inRange[blockWidth][3];
    for (int o = blockLow; o <= 1; ++o)
      for (int axis = 0; axis < 3; ++axis) {
        // For cell index 0 an offset of -1 gives t = -1, and for the last cell an offset of 1
        // gives t = cells. Both would read a function of another depth or beyond the table, hence
        // the range test.
        const std::int32_t t = node->cellIndex(axis) + o;
        inRange[o - blockLow][axis] = t >= 0 && t < cells;
        // The piece number falls as the offset rises: offset 0 takes piece 2 and offset 1 takes
        // piece 1, because a function that starts further along the axis meets this cell with an
        // earlier piece.
        if (inRange[o - blockLow][axis])
          polynomial[o - blockLow][axis] =
              cellPolynomial(functionData.functions[static_cast<std::size_t>(firstFunction + t)], 2 - o);
      }

    for (std::int32_t item = node->data.itemStart; item < node->data.itemEnd; ++item) {
      const std::int32_t group = groups.of(sourceTriangle[static_cast<std::size_t>(item)]);
      if (group == TriangleGroups::none) continue;
      int n = 0;
      // A sample is a single point with its own weight, a triangle a full set of quadrature
      // points. Only the first n entries of the arrays are set for this item; the rest may be left
      // from an earlier one, so the loops below must stop at n.
      if (usePointSamples) {
        const Sample& sample = samples[static_cast<std::size_t>(item)];
        for (int axis = 0; axis < 3; ++axis) position[axis][0] = static_cast<double>(sample.position[axis]);
        weight[0] = sampleWeight(sample);
        n = 1;
      } else {
        const Triangle& t = triangles[static_cast<std::size_t>(item)];
        rule.setTriangle(vertexPositions[static_cast<std::size_t>(t[0])],
                         vertexPositions[static_cast<std::size_t>(t[1])],
                         vertexPositions[static_cast<std::size_t>(t[2])]);
        for (int k = 0; k < maxPoints; ++k) {
          for (int axis = 0; axis < 3; ++axis) position[axis][k] = rule.points[k][axis];
          weight[k] = rule.weights[k];
        }
        n = maxPoints;
      }
      // Offsets outside the depth have no node in the block; their factors
      // are zero so that the sums below may run over them.
      for (int o = 0; o < blockWidth; ++o)
        for (int axis = 0; axis < 3; ++axis) {
          double* values = factor[o][axis];
          if (!inRange[o][axis]) {
            for (int k = 0; k < n; ++k) values[k] = 0;
            continue;
          }
          for (int k = 0; k < n; ++k) values[k] = polynomial[o][axis](position[axis][k]);
        }

      // Every block entry's integral runs over the points in order; the
      // entries are summed side by side.
      double integral[blockWidth][blockWidth][blockWidth] = {};
      // The points form the outer loop, which gives each entry its terms in point order. Swapping
      // the factors or regrouping the product can change the last bits of the result.
      for (int k = 0; k < n; ++k)
        for (int ox = 0; ox < blockWidth; ++ox) {
          const double x = factor[ox][0][k];
          for (int oy = 0; oy < blockWidth; ++oy) {
            const double xy = x * factor[oy][1][k];
            for (int oz = 0; oz < blockWidth; ++oz) integral[ox][oy][oz] += (xy * factor[oz][2][k]) * weight[k];
          }
        }

      Point3<double> itemSum;
      for (int ox = 0; ox < blockWidth; ++ox)
        for (int oy = 0; oy < blockWidth; ++oy)
          for (int oz = 0; oz < blockWidth; ++oz) {
            const Node* neighbor = block.at(ox + blockLow, oy + blockLow, oz + blockLow);
            // A neighbour that is absent or has no function has no coefficient to read, as its
            // index would be -1; its integral is dropped.
            if (!neighbor || neighbor->data.functionIndex == -1) continue;
            const Point& c = coefficients[static_cast<std::size_t>(neighbor->data.functionIndex)];
            itemSum += c.template as<double>() * integral[ox][oy][oz];
          }
      Point3<double>& sum = nodeSum[static_cast<std::size_t>(group)];
      // nodeSum still holds sums of earlier nodes, so a group's entry is reset when the group
      // first appears in this node. If items of a node have groups 2, 5, 2, the first and second
      // items reset their entries and the third adds to entry 2. This avoids clearing all groups
      // for every node.
      if (std::find(touched.begin(), touched.end(), group) == touched.end()) {
        touched.push_back(group);
        sum = Point3<double>();
      }
      sum += itemSum;
    }
    for (std::int32_t group : touched)
      total[static_cast<std::size_t>(group)] += nodeSum[static_cast<std::size_t>(group)];
    // Without this, the next node would take these groups as already started and add their old
    // sums to the total again.
    touched.clear();
  }
  std::vector<Point> result;
  result.reserve(groupCount);
  // Sums are kept in double and narrowed to Real only here, once per group.
  for (const Point3<double>& t : total) result.push_back(t.template as<Real>());
  return result;
}

template <int Degree, class Real>
Point3<Real> ColorOctree<Degree, Real>::colorIntegral(const std::vector<LinearColorField<Real>>& fields) const {
  return surfaceColorIntegrals(surfaceItems(), TriangleGroups(), fields)[0];
}

template <int Degree, class Real>
Real ColorOctree<Degree, Real>::totalWeight() const {
  return surfaceWeights(surfaceItems(), TriangleGroups())[0];
}

template <int Degree, class Real>
std::vector<Point3<Real>> ColorOctree<Degree, Real>::groupColorIntegrals(
    const std::vector<LinearColorField<Real>>& fields) const {
  return surfaceColorIntegrals(surfaceItems(), triangleGroups, fields);
}

template <int Degree, class Real>
std::vector<Real> ColorOctree<Degree, Real>::groupWeights() const {
  return surfaceWeights(surfaceItems(), triangleGroups);
}

// usePointSamples travels with both kinds of item, since it tells which of the arrays describe the
// surface. sourceTriangle links an item to its mesh triangle, through which its group is found.
template <int Degree, class Real>
SurfaceItems<Real> ColorOctree<Degree, Real>::surfaceItems() const {
  return SurfaceItems<Real>{usePointSamples, samples, vertexPositions, triangles, sourceTriangle};
}

// The member templates are defined in a source file, so callers elsewhere link against these
// instantiations. integrateSolutionByGroup and surfaceItems are instantiated only through the
// calls above; list them here before calling them from another source file.
#define VELMORA_INSTANTIATE_INTEGRALS(Degree, Real)                                                            \
  template Point3<Real> ColorOctree<Degree, Real>::integrateSolution(const std::vector<Point3<Real>>&,         \
                                                                     std::int32_t);                            \
  template Point3<Real> ColorOctree<Degree, Real>::colorIntegral(const std::vector<LinearColorField<Real>>&) \
      const;                                                                                                   \
  template Real ColorOctree<Degree, Real>::totalWeight() const;                                                \
  template std::vector<Point3<Real>> ColorOctree<Degree, Real>::groupSolutionIntegrals(                         \
      const std::vector<Point3<Real>>&, std::int32_t);                                                         \
  template std::vector<Point3<Real>> ColorOctree<Degree, Real>::groupColorIntegrals(                            \
      const std::vector<LinearColorField<Real>>&) const;                                                       \
  template std::vector<Real> ColorOctree<Degree, Real>::groupWeights() const;

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_INTEGRALS)
