// Finishing the colour octree: which nodes carry a basis function at each
// depth, and their numbering.
//
// At the finest depth D the candidates are the functions of the data
// nodes' blocks; each gets its integral over the surface as weight, and
// those below cutOff / 4^D are dropped. A coarser node keeps a function
// when a function of the next finer depth enters its two-scale relation.
// Every depth is numbered consecutively in pre-order.
#include <cmath>
#include <vector>

#include "console/MemoryUsage.h"
#include "geometry/TriangleQuadrature.h"
#include "solver/CellPolynomial.h"
#include "solver/ColorOctree.h"

namespace {

template <class Real>
bool isDataNode(const OctNode<Real>& node, std::int32_t D) {
  return node.depth == D && node.data.itemStart < node.data.itemEnd;
}

// The fine positions of a coarse function's two-scale window along one
// axis, as (offset of the coarse node's neighbour, child half in it):
// fine cell indices 2c - 1 .. 2c + 1 (corner functions) or 2c - 1 .. 2c + 2
// (centre functions) of the coarse index c.
struct FinePosition {
  int neighborOffset;
  int half;
};
constexpr FinePosition cornerWindow[3] = {{-1, 1}, {0, 0}, {0, 1}};
constexpr FinePosition centreWindow[4] = {{-1, 1}, {0, 0}, {0, 1}, {1, 0}};

}  // namespace

template <int Degree, class Real>
int ColorOctree<Degree, Real>::finishTree(std::int32_t D, double cutOff) {
  requireFinestDepth(D);
  functionCount.assign(static_cast<std::size_t>(D) + 1, 0);
  {
    const PiecewisePolynomial<Degree> base = PiecewisePolynomial<Degree>::cardinalBSpline(0.5);
    functionData.setUp(D, base, 0, 1, Degree == 1, 0.0, Degree == 1 ? 2.0 : 1.0);
  }
  neighborCache3.setDepth(D);
  if (Degree == 2) neighborCache5.setDepth(D);

  // A weight equal to the threshold, or one that is not a number, keeps its
  // function.
  const double threshold = cutOff / static_cast<double>(std::int32_t(1) << (2 * D));
  DenseVector<Real> weights;
  weighFinestCandidates(D, weights);
  // Corner functions vanish on their cell's upper faces: a cell whose
  // surface lies there loses its own function to the cut-off, and with it
  // every point of its surface. Such pieces go to the cell above, and the
  // candidates are weighed again, until no cell is left in that state: a
  // function kept only by the pieces of a neighbouring cell loses its
  // weight when they move. (A moved piece lies on a lower face of its new
  // cell, so every piece moves at most once.)
  if constexpr (Degree == 1)
    while (moveUpperFaceItems(D, threshold, weights)) weighFinestCandidates(D, weights);

  std::int32_t& finestCount = functionCount[static_cast<std::size_t>(D)];
  finestCount = 0;
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    if (node->depth != D) continue;
    std::int32_t& index = node->data.functionIndex;
    if (index == -1 || threshold > weights[static_cast<std::uint64_t>(index)])
      index = -1;
    else
      index = finestCount++;
  }

  assignCoarseIndices();
  // Leave no cached level of these walks to the steps that follow.
  neighborCache3.setDepth(D);
  if (Degree == 2) neighborCache5.setDepth(D);
  measureMemoryMB<Degree, Real>();
  return 1;
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::weighFinestCandidates(std::int32_t D, DenseVector<Real>& weights) {
  // Provisional numbering: every node of a data node's block, created where
  // it is missing inside the root cell. Only the finest depth's numbers are
  // used (as weight indices); the coarser depths are numbered afresh later.
  std::int32_t& finestCount = functionCount[static_cast<std::size_t>(D)];
  finestCount = 0;
  std::int32_t largestItemCount = 0;
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    if (!isDataNode(*node, D)) continue;
    const std::int32_t items = node->data.itemEnd - node->data.itemStart;
    if (items > largestItemCount) largestItemCount = items;
    NeighborBlock3<Real>& block = neighborCache3.createNeighbors(node, blockLow);
    for (int dx = blockLow; dx <= 1; ++dx)
      for (int dy = blockLow; dy <= 1; ++dy)
        for (int dz = blockLow; dz <= 1; ++dz) {
          Node* neighbor = block.at(dx, dy, dz);
          if (neighbor && neighbor->data.functionIndex == -1) neighbor->data.functionIndex = finestCount++;
        }
  }
  // The creating fill leaves levels that miss the neighbours outside its
  // window and were built while the tree still grew; the walks below must
  // not start from them.
  neighborCache3.setDepth(D);

  weights = DenseVector<Real>(static_cast<std::uint64_t>(finestCount));
  addFunctionWeights(D, largestItemCount, weights);
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::addFunctionWeights(std::int32_t D, std::int32_t largestItemCount,
                                                   DenseVector<Real>& weights) {
  const std::size_t pointsPerItem = usePointSamples ? 1 : TriangleQuadrature24::pointCount;
  const std::size_t capacity = static_cast<std::size_t>(largestItemCount) * pointsPerItem;
  std::vector<double> position[3], weight(capacity);
  for (std::vector<double>& coordinate : position) coordinate.resize(capacity);
  // factor[o - blockLow][axis][k]: the 1-D function at offset o along the
  // axis, on the node's cell, at point k; the x factors carry the weight.
  std::vector<double> factor[blockWidth][3];
  for (auto& offsetFactors : factor)
    for (std::vector<double>& axisFactors : offsetFactors) axisFactors.resize(capacity);

  const std::int32_t firstFunction = functionData.depthStart(D);
  const std::int32_t cells = 1 << D;
  TriangleQuadrature24 rule;
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    if (!isDataNode(*node, D)) continue;
    const NeighborBlock3<Real>& block = neighborCache3.findNeighbors(node);

    std::size_t n = 0;
    for (std::int32_t item = node->data.itemStart; item < node->data.itemEnd; ++item) {
      if (usePointSamples) {
        const Sample& sample = samples[static_cast<std::size_t>(item)];
        const Point3<double> normal = sample.normal.template as<double>();
        for (int axis = 0; axis < 3; ++axis) position[axis][n] = static_cast<double>(sample.position[axis]);
        weight[n++] = std::sqrt((normal.x * normal.x + normal.y * normal.y) + normal.z * normal.z);
      } else {
        const Triangle& t = triangles[static_cast<std::size_t>(item)];
        rule.setTriangle(vertexPositions[static_cast<std::size_t>(t[0])],
                         vertexPositions[static_cast<std::size_t>(t[1])],
                         vertexPositions[static_cast<std::size_t>(t[2])]);
        for (int k = 0; k < TriangleQuadrature24::pointCount; ++k) {
          for (int axis = 0; axis < 3; ++axis) position[axis][n] = rule.points[k][axis];
          weight[n++] = rule.weights[k];
        }
      }
    }

    // Offsets whose 1-D function lies outside the depth have no node in the
    // block; their factors are zero so that the sums below may run over them.
    bool inRange[blockWidth][3];
    for (int o = blockLow; o <= 1; ++o) {
      for (int axis = 0; axis < 3; ++axis) {
        const std::int32_t t = node->cellIndex(axis) + o;
        bool& valid = inRange[o - blockLow][axis];
        valid = t >= 0 && t < cells;
        double* values = factor[o - blockLow][axis].data();
        if (!valid) {
          for (std::size_t k = 0; k < n; ++k) values[k] = 0;
          continue;
        }
        const Polynomial<Degree> p =
            cellPolynomial(functionData.functions[static_cast<std::size_t>(firstFunction + t)], 2 - o);
        const double* x = position[axis].data();
        for (std::size_t k = 0; k < n; ++k) values[k] = p(x[k]);
        if (axis == 0)
          for (std::size_t k = 0; k < n; ++k) values[k] = values[k] * weight[k];
      }
    }

    // Each block entry's sum runs over the points in order; the entries of
    // one x offset are summed side by side.
    const double* fy[blockWidth];
    const double* fz[blockWidth];
    for (int o = 0; o < blockWidth; ++o) {
      fy[o] = factor[o][1].data();
      fz[o] = factor[o][2].data();
    }
    for (int ox = 0; ox < blockWidth; ++ox) {
      if (!inRange[ox][0]) continue;
      const double* fx = factor[ox][0].data();
      double sums[blockWidth][blockWidth] = {};
      for (std::size_t k = 0; k < n; ++k) {
        const double x = fx[k];
        double z[blockWidth];
        for (int oz = 0; oz < blockWidth; ++oz) z[oz] = fz[oz][k];
        for (int oy = 0; oy < blockWidth; ++oy) {
          const double xy = x * fy[oy][k];
          for (int oz = 0; oz < blockWidth; ++oz) sums[oy][oz] += xy * z[oz];
        }
      }
      for (int oy = 0; oy < blockWidth; ++oy)
        for (int oz = 0; oz < blockWidth; ++oz) {
          if (!inRange[oy][1] || !inRange[oz][2]) continue;
          const Node* neighbor = block.at(ox + blockLow, oy + blockLow, oz + blockLow);
          if (!neighbor || neighbor->data.functionIndex == -1) continue;
          Real& w = weights[static_cast<std::uint64_t>(neighbor->data.functionIndex)];
          w += static_cast<Real>(sums[oy][oz]);
        }
    }
  }
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::assignCoarseIndices() {
  const std::int32_t D = static_cast<std::int32_t>(functionCount.size()) - 1;
  std::int32_t height = root.subtreeHeight();
  if (height > D) height = D;
  const FinePosition* window = Degree == 1 ? cornerWindow : centreWindow;
  const int windowSize = Degree == 1 ? 3 : 4;

  for (std::int32_t d = height - 1; d >= 0; --d) {
    std::int32_t& count = functionCount[static_cast<std::size_t>(d)];
    count = 0;
    // Pre-order over the nodes down to depth d; deeper ones are skipped.
    for (Node* node = &root; node;) {
      if (node->depth < d) {
        node = Node::nextInPreorder(&root, node);
        continue;
      }
      const NeighborBlock3<Real>& block = neighborCache3.findNeighbors(node);
      bool hasFinerFunction = false;
      for (int i = 0; i < windowSize && !hasFinerFunction; ++i)
        for (int j = 0; j < windowSize && !hasFinerFunction; ++j)
          for (int k = 0; k < windowSize && !hasFinerFunction; ++k) {
            const Node* neighbor =
                block.at(window[i].neighborOffset, window[j].neighborOffset, window[k].neighborOffset);
            if (!neighbor || !neighbor->children) continue;
            const Node& fine = neighbor->children[window[i].half + 2 * window[j].half + 4 * window[k].half];
            hasFinerFunction = fine.data.functionIndex != -1;
          }
      node->data.functionIndex = hasFinerFunction ? count++ : -1;
      node = Node::nextAfterSubtree(&root, node);
    }
  }
}

#define VELMORA_INSTANTIATE_FINISH(Degree, Real)                                                   \
  template int ColorOctree<Degree, Real>::finishTree(std::int32_t, double);                        \
  template void ColorOctree<Degree, Real>::weighFinestCandidates(std::int32_t, DenseVector<Real>&); \
  template void ColorOctree<Degree, Real>::addFunctionWeights(std::int32_t, std::int32_t,          \
                                                               DenseVector<Real>&);                \
  template void ColorOctree<Degree, Real>::assignCoarseIndices();

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_FINISH)
