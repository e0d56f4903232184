// Surface pieces on the upper faces of finest cells, in trees of corner
// functions.
//
// A finest cell owns the corner function at its lower corner, which is zero
// on the cell's three upper faces. Point location puts a point on a face
// between two cells into the lower one, so a piece of surface lying in such
// a face (a flat mesh in an axis-aligned plane through cell faces) gives its
// cell's own function no weight: the cut-off drops that function, and the
// cell's points then take part in no integral at all, although the corner
// functions of the face carry them fully. Moved into the cell above, whose
// lower face it is, the piece weighs on that cell's own function.
#include <cmath>
#include <limits>
#include <vector>

#include "solver/ColorOctree.h"

namespace {

// Whether every coordinate along the axis lies on the plane up to the
// rounding of the vertices that clipping makes on it. The positions come
// from the float mesh, so a few float steps are the measure in every build.
template <class Real>
bool onPlane(const Real* coordinates, int count, double plane) {
  const double tolerance = 8 * static_cast<double>(std::numeric_limits<float>::epsilon());
  for (int k = 0; k < count; ++k)
    if (!(std::fabs(static_cast<double>(coordinates[k]) - plane) <= tolerance)) return false;
  return true;
}

}  // namespace

template <int Degree, class Real>
bool ColorOctree<Degree, Real>::moveUpperFaceItems(std::int32_t D, double threshold,
                                                   const DenseVector<Real>& weights) {
  const double width = std::ldexp(Degree == 1 ? 2.0 : 1.0, -D);
  // The upper faces an item lies on, one bit per axis.
  const auto upperFaces = [&](const Node& node, std::size_t item) {
    int faces = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const double face = static_cast<double>(node.cellIndex(axis) + 1) * width;
      Real coordinates[3];
      int count = 0;
      if (usePointSamples) {
        coordinates[count++] = samples[item].position[axis];
      } else {
        for (int k = 0; k < 3; ++k)
          coordinates[count++] = vertexPositions[static_cast<std::size_t>(triangles[item][k])][axis];
      }
      if (onPlane(coordinates, count, face)) faces |= 1 << axis;
    }
    return faces;
  };
  const auto dropped = [&](const Node& node) {
    const std::int32_t own = node.data.functionIndex;
    return node.depth == D && node.data.itemStart < node.data.itemEnd && own != -1 &&
           threshold > weights[static_cast<std::uint64_t>(own)];
  };

  bool anyToMove = false;
  for (Node* node = &root; node && !anyToMove; node = Node::nextInPreorder(&root, node)) {
    if (!dropped(*node)) continue;
    for (std::int32_t item = node->data.itemStart; item < node->data.itemEnd && !anyToMove; ++item)
      anyToMove = upperFaces(*node, static_cast<std::size_t>(item)) != 0;
  }
  if (!anyToMove) return false;

  // The node each item goes to: its own, or the node above on the axes of
  // its faces, which lies in the dropped node's block (created inside the
  // root cell by the provisional numbering).
  const std::size_t itemCount = usePointSamples ? samples.size() : triangles.size();
  std::vector<Node*> destination(itemCount, nullptr);
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    if (node->depth != D) continue;
    const bool movable = dropped(*node);
    const NeighborBlock3<Real>* block = movable ? &neighborCache3.findNeighbors(node) : nullptr;
    for (std::int32_t item = node->data.itemStart; item < node->data.itemEnd; ++item) {
      const std::size_t i = static_cast<std::size_t>(item);
      destination[i] = node;
      const int faces = movable ? upperFaces(*node, i) : 0;
      if (faces == 0) continue;
      Node* above = block->at(faces & 1, (faces >> 1) & 1, (faces >> 2) & 1);
      if (above) destination[i] = above;
    }
  }

  // Regroup every item by its node, keeping the order of the items inside
  // each node; every function number is cleared for the new numbering.
  for (Node* node = &root; node; node = Node::nextInPreorder(&root, node)) {
    node->data.functionIndex = -1;
    node->data.itemStart = node->data.itemEnd = 0;
  }
  NodeBucketing<Real> buckets;
  buckets.reserve(itemCount);
  for (Node* node : destination) buckets.add(node);
  buckets.group();
  const std::vector<std::int32_t> oldSources = sourceTriangle;
  const std::vector<Sample> oldSamples = usePointSamples ? samples : std::vector<Sample>();
  const std::vector<Triangle> oldTriangles = usePointSamples ? std::vector<Triangle>() : triangles;
  for (std::size_t l = 0; l < itemCount; ++l) {
    const std::size_t from = static_cast<std::size_t>(buckets.pairs[l].itemIndex);
    sourceTriangle[l] = oldSources[from];
    if (usePointSamples)
      samples[l] = oldSamples[from];
    else
      triangles[l] = oldTriangles[from];
  }
  neighborCache3.setDepth(D);
  return true;
}

#define VELMORA_INSTANTIATE_FACE_ITEMS(Degree, Real) \
  template bool ColorOctree<Degree, Real>::moveUpperFaceItems(std::int32_t, double, const DenseVector<Real>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_FACE_ITEMS)
