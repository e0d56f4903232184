// Evaluating the solved colour field at points: the field is the sum of the
// finest functions' coefficients times their tensor-product B-splines, and
// at a point only the functions of the point's 2x2x2 (corner functions) or
// 3x3x3 (centre functions) neighbourhood do not vanish. Each of them is a
// product of three 1-D functions, so a point costs 2 x 3 or 3 x 3 1-D
// evaluations and one product per neighbour.
#include <cmath>
#include <type_traits>

#include "geometry/FloatRounding.h"
#include "solver/ColorOctree.h"

template <int Degree, class Real>
NeighborBlock3<Real> ColorOctree<Degree, Real>::neighborsAtPoint(const Point& p, std::int32_t d,
                                                                 std::int32_t cellIndex[3]) {
  NeighborBlock3<Real> block;
  Node* leaf = locateLeaf(p);
  if (!leaf) {
    for (int axis = 0; axis < 3; ++axis) cellIndex[axis] = 0;
    return block;
  }
  if (leaf->depth == d) {
    for (int axis = 0; axis < 3; ++axis) cellIndex[axis] = leaf->cellIndex(axis);
    return neighborCache3.findNeighbors(leaf);
  }
  // The tree does not reach depth d here: probe the neighbouring cells.
  const Real width = static_cast<Real>(std::ldexp(Degree == 1 ? 2.0 : 1.0, -d));
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j)
      for (int k = -1; k <= 1; ++k) {
        const Point probe(static_cast<Real>(i) * width + p.x, static_cast<Real>(j) * width + p.y,
                          static_cast<Real>(k) * width + p.z);
        // Degree-1 trees: the probes above a point on the data cube's upper
        // faces find the nodes just outside it, as the cached block does.
        Node* node = locateInRootCell(probe, d);
        block.at(i, j, k) = node && node->depth == d ? node : nullptr;
      }
  locateOffsets(p, d, cellIndex);
  return block;
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::evaluateAtVertices(const std::vector<MeshVertex>& vertices,
                                                   const std::vector<Point>& coefficients,
                                                   std::vector<Point>& colours) {
  const std::int32_t D = root.subtreeHeight();
  colours.resize(vertices.size());
  const std::int32_t firstFunction = functionData.depthStart(D);
  const std::int32_t cells = std::int32_t(1) << D;

  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const Point p(static_cast<Real>(vertices[v][0]), static_cast<Real>(vertices[v][1]),
                  static_cast<Real>(vertices[v][2]));
    std::int32_t index[3];
    const NeighborBlock3<Real> block = neighborsAtPoint(p, D, index);

    // value[o - blockLow][axis]: the 1-D function at offset o along the
    // axis, at p. Offsets outside the depth have no node in the block.
    double value[blockWidth][3] = {};
    for (int axis = 0; axis < 3; ++axis) {
      const double x = static_cast<double>(p[axis]);
      for (int o = blockLow; o <= 1; ++o) {
        const std::int32_t t = index[axis] + o;
        if (t >= 0 && t < cells) value[o - blockLow][axis] = functionData.functions[static_cast<std::size_t>(firstFunction + t)](x);
      }
    }

    Point colour;
    for (int ox = blockLow; ox <= 1; ++ox)
      for (int oy = blockLow; oy <= 1; ++oy)
        for (int oz = blockLow; oz <= 1; ++oz) {
          const Node* node = block.at(ox, oy, oz);
          if (!node || node->data.functionIndex == -1) continue;
          const double product =
              (value[ox - blockLow][0] * value[oy - blockLow][1]) * value[oz - blockLow][2];
          const Point& c = coefficients[static_cast<std::size_t>(node->data.functionIndex)];
          if constexpr (std::is_same<Real, float>::value)
            colour += c * roundToFloat(product);
          else
            colour += c * product;
        }
    colours[v] = colour;
  }
}

#define VELMORA_INSTANTIATE_EVALUATION(Degree, Real)                                                       \
  template NeighborBlock3<Real> ColorOctree<Degree, Real>::neighborsAtPoint(const Point3<Real>&, std::int32_t, \
                                                                            std::int32_t[3]);              \
  template void ColorOctree<Degree, Real>::evaluateAtVertices(                                             \
      const std::vector<MeshVertex>&, const std::vector<Point3<Real>>&, std::vector<Point3<Real>>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_EVALUATION)
