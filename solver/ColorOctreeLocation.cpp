// Construction of the colour octree, the geometry of its cells and point
// location.
#include <cstdio>
#include <cstdlib>

#include "solver/CellDescent.h"
#include "solver/ColorOctree.h"

namespace {

// Finds the cell that holds a point by stepping down from the root, one child per level, with a
// CellDescent that carries the position reached so far. The data cube is 0 to 1 on each axis with
// both ends included; for Degree 1 the root cell is twice as wide, so some lookups test against
// the cube and one against the root cell. Lookups return existing nodes and create none. Cell
// offsets and centres are computed from child numbers and cell indices, without searching the
// tree.
template <class Real>
bool outsideDataCube(const Point3<Real>& p) {
  return p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1 || p.z < 0 || p.z > 1;
}

}  // namespace

// The allocator settings are static members of the node type. They therefore apply to every tree
// with the same Real, whatever its Degree, and not just to the one being built.
template <int Degree, class Real>
ColorOctree<Degree, Real>::ColorOctree() {
  Node::allocatorEnabled = 1;
  Node::nodeAllocator.setBlockSize(Node::nodesPerBlock);
}

// Does no range check, so callers test the point first. The result is shallower than maxDepth
// where the tree ends early, and maxDepth 0 gives the root.
template <int Degree, class Real>
const OctNode<Real>* ColorOctree<Degree, Real>::descendExisting(const Point& p, std::int32_t maxDepth) const {
  const Node* node = &root;
  CellDescent<Degree, Real> descent;
  // The descent keeps state between calls, so step must run exactly once per level taken; its
  // result is the index into the eight children.
  for (std::int32_t level = 0; level < maxDepth && node->children; ++level) node = node->children + descent.step(p);
  return node;
}

template <int Degree, class Real>
const OctNode<Real>* ColorOctree<Degree, Real>::locateNode(const Point& p, std::int32_t maxDepth) const {
  if (outsideDataCube(p)) return nullptr;
  return descendExisting(p, maxDepth);
}

// Accepts the whole root cell, not just the data cube. With Degree 1 the point (1.5, 0.5, 0.5) is
// found here, while locateNode returns null for it.
template <int Degree, class Real>
OctNode<Real>* ColorOctree<Degree, Real>::locateInRootCell(const Point& p, std::int32_t maxDepth) {
  const Real size = Degree == 1 ? Real(2) : Real(1);
  for (int axis = 0; axis < 3; ++axis)
    if (p[axis] < 0 || p[axis] > size) return nullptr;
  return const_cast<Node*>(descendExisting(p, maxDepth));
}

template <int Degree, class Real>
OctNode<Real>* ColorOctree<Degree, Real>::locateNode(const Point& p, std::int32_t maxDepth) {
  // The cast to const selects the const overload; without it this method would call itself without
  // end.
  return const_cast<Node*>(static_cast<const ColorOctree*>(this)->locateNode(p, maxDepth));
}

// Unlike locateNode this has no depth limit and stops only at a node without children. A point
// outside the data cube gives null.
template <int Degree, class Real>
const OctNode<Real>* ColorOctree<Degree, Real>::locateLeaf(const Point& p) const {
  if (outsideDataCube(p)) return nullptr;
  const Node* node = &root;
  CellDescent<Degree, Real> descent;
  while (node->children) node = node->children + descent.step(p);
  return node;
}

template <int Degree, class Real>
OctNode<Real>* ColorOctree<Degree, Real>::locateLeaf(const Point& p) {
  return const_cast<Node*>(static_cast<const ColorOctree*>(this)->locateLeaf(p));
}

// Works out the cell's index per axis at the given depth without touching any node, so the cell
// need not exist. A point outside the data cube gives 0, 0, 0, the same as the first cell.
template <int Degree, class Real>
void ColorOctree<Degree, Real>::locateOffsets(const Point& p, std::int32_t depth, std::int32_t offsets[3]) const {
  std::uint32_t index[3] = {0, 0, 0};
  if (!outsideDataCube(p)) {
    CellDescent<Degree, Real> descent;
    for (std::int32_t level = 0; level < depth; ++level) {
      const int child = descent.step(p);
      // Bit 0 of the child number belongs to x, bit 1 to y and bit 2 to z. Each level appends one
      // bit: x bits 1, 0, 1 give 1, then 2, then 5.
      for (int axis = 0; axis < 3; ++axis) index[axis] = (index[axis] << 1) | ((child >> axis) & 1u);
    }
  }
  for (int axis = 0; axis < 3; ++axis) offsets[axis] = static_cast<std::int32_t>(index[axis]);
}

template <int Degree, class Real>
Point3<Real> ColorOctree<Degree, Real>::nodeCentre(const Node& node) {
  // This is the cell's width in a root of size 1, that is 0.25 at depth 2.
  const Real inverseWidth = Real(1) / static_cast<Real>(1 << node.depth);
  Point centre;
  for (int axis = 0; axis < 3; ++axis) {
    Real c = (static_cast<Real>(node.cellIndex(axis)) + Real(0.5)) * inverseWidth;
    // The Degree 1 root has size 2, as in locateInRootCell. Cell 1 at depth 2 has its centre at
    // 1.5 * 0.25 = 0.375, doubled here to 0.75.
    if (Degree == 1) c = c * 2;
    centre[axis] = c;
  }
  return centre;
}

// Returns only if D lies in the range, both ends included; otherwise it prints the limit and ends
// the process, so callers get no error value to test.
template <int Degree, class Real>
void ColorOctree<Degree, Real>::requireFinestDepth(std::int32_t D) {
  if (D >= 0 && D <= maxFinestDepth) return;
  std::fprintf(stderr, "Tree depth %d is not supported: the finest depth must lie in 0 .. %d\n", D, maxFinestDepth);
  std::exit(1);
}

// Const and non-const overloads are separate members, so each needs its own line here.
#define VELMORA_INSTANTIATE_LOCATION(Degree, Real)                                                               \
  template ColorOctree<Degree, Real>::ColorOctree();                                                             \
  template OctNode<Real>* ColorOctree<Degree, Real>::locateNode(const Point3<Real>&, std::int32_t);              \
  template const OctNode<Real>* ColorOctree<Degree, Real>::locateNode(const Point3<Real>&, std::int32_t) const;  \
  template const OctNode<Real>* ColorOctree<Degree, Real>::descendExisting(const Point3<Real>&, std::int32_t)    \
      const;                                                                                                     \
  template OctNode<Real>* ColorOctree<Degree, Real>::locateInRootCell(const Point3<Real>&, std::int32_t);        \
  template OctNode<Real>* ColorOctree<Degree, Real>::locateLeaf(const Point3<Real>&);                            \
  template const OctNode<Real>* ColorOctree<Degree, Real>::locateLeaf(const Point3<Real>&) const;                \
  template void ColorOctree<Degree, Real>::locateOffsets(const Point3<Real>&, std::int32_t, std::int32_t[3])    \
      const;                                                                                                     \
  template Point3<Real> ColorOctree<Degree, Real>::nodeCentre(const OctNode<Real>&);                            \
  template void ColorOctree<Degree, Real>::requireFinestDepth(std::int32_t);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_LOCATION)
