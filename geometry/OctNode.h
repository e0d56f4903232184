// A node of the adaptive octree: a cell that is either a leaf or split into
// eight children of half its size. A node knows its depth and its integer
// cell coordinates; what its data fields mean is the owning tree's business.
//
// The node type exists once per tree real type. The real type selects only
// which process-wide allocator flag and node allocator the nodes use;
// layout and operations are the same.
#ifndef VELMORA_GEOMETRY_OCTNODE_H
#define VELMORA_GEOMETRY_OCTNODE_H

#include <cstdint>
#include <new>

#include "geometry/AllocationFailure.h"
#include "geometry/Allocator.h"

// The per-node record of the owning tree.
struct OctNodeData {
  // The node's range in the tree's list of samples or clipped triangles:
  // itemStart .. itemEnd - 1 (empty when equal).
  std::int32_t itemStart = 0;
  std::int32_t itemEnd = 0;
  // Index of the node's basis function in the system of its depth, or -1.
  std::int32_t functionIndex = -1;
  // Not used; always -1.
  std::int32_t spare = -1;
};

template <class Real>
class OctNode {
 public:
  // The stored offsets are 16-bit and reach 2^(depth + 1) - 2, so nodes of
  // this depth are the deepest there can be: they must not get children.
  static constexpr int maxDepth = 14;
  // Nodes per allocator block once a tree has been constructed: 512 groups
  // of children per block, nothing abandoned.
  static constexpr std::int32_t nodesPerBlock = 4096;

  // 1 once a tree of this real type exists: children then come from
  // nodeAllocator and a node never frees its children itself. Starts at 0;
  // a tree's constructor sets it to 1 and nothing sets it back.
  static std::int32_t allocatorEnabled;
  // The one allocator of the nodes of this real type.
  static Allocator<OctNode> nodeAllocator;

  OctNode* parent = nullptr;
  // Eight consecutive nodes, child c = x + 2y + 4z where bit x (y, z) marks
  // the upper half of this cell along x (y, z); null for a leaf.
  OctNode* children = nullptr;
  std::int16_t depth = 0;
  // Per axis (x, y, z): 2^depth + cell index - 1 (0 at the root).
  std::int16_t offset[3] = {0, 0, 0};
  OctNodeData data;

  OctNode() = default;
  OctNode(const OctNode&) = delete;
  OctNode& operator=(const OctNode&) = delete;

  // Without the allocator a node owns its children and destroys them with
  // itself; with it the blocks own every node and nothing is freed here.
  ~OctNode() {
    if (!allocatorEnabled && children) delete[] children;
    children = nullptr;
    parent = nullptr;
  }

  // The cell index 0 .. 2^depth - 1 along an axis (0 x, 1 y, 2 z).
  int cellIndex(int axis) const { return (offset[axis] + 1) & ~(1 << depth); }

  // Gives the node eight children one level deeper, replacing any it had
  // (from the allocator the old ones stay in their block until the next
  // reset; without it they are destroyed). Returns 1; when no children can
  // be had the process ends with status 1.
  int initChildren() {
    if (allocatorEnabled) {
      children = nodeAllocator.allocateElements(8);
    } else {
      delete[] children;
      children = new (std::nothrow) OctNode[8];
    }
    if (!children) failAllocation("Failed to initialize children in OctNode::initChildren\n");
    const int childDepth = depth + 1;
    int base[3];
    for (int axis = 0; axis < 3; ++axis) base[axis] = (1 << childDepth) + 2 * cellIndex(axis) - 1;
    for (int z = 0; z < 2; ++z) {
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
          OctNode& child = children[x + 2 * y + 4 * z];
          child.parent = this;
          child.children = nullptr;
          child.depth = static_cast<std::int16_t>(childDepth);
          child.offset[0] = static_cast<std::int16_t>(base[0] + x);
          child.offset[1] = static_cast<std::int16_t>(base[1] + y);
          child.offset[2] = static_cast<std::int16_t>(base[2] + z);
        }
      }
    }
    return 1;
  }

  // 0 for a leaf, else 1 + the largest height among the children.
  std::int32_t subtreeHeight() const {
    if (!children) return 0;
    std::int32_t height = children[0].subtreeHeight();
    for (int c = 1; c < 8; ++c) {
      const std::int32_t h = children[c].subtreeHeight();
      if (h > height) height = h;
    }
    return height + 1;
  }

  // The number of leaves of the subtree (1 for a leaf).
  std::int32_t leafCount() const {
    if (!children) return 1;
    std::int32_t count = 0;
    for (int c = 0; c < 8; ++c) count += children[c].leafCount();
    return count;
  }

  // The number of nodes of the subtree, the node included.
  std::int32_t nodeCount() const {
    if (!children) return 1;
    std::int32_t count = 1;
    for (int c = 0; c < 8; ++c) count += children[c].nodeCount();
    return count;
  }

  // Pre-order walk over the subtree of root (children 0 to 7): start at root
  // and step with nextInPreorder until null; to prune a node, step past it
  // with nextAfterSubtree instead. The walk never leaves root's subtree.
  static const OctNode* nextInPreorder(const OctNode* root, const OctNode* node) {
    if (node->children) return node->children;
    return nextAfterSubtree(root, node);
  }
  static OctNode* nextInPreorder(const OctNode* root, OctNode* node) {
    return const_cast<OctNode*>(nextInPreorder(root, static_cast<const OctNode*>(node)));
  }

  // The node that follows node's whole subtree in pre-order, or null when
  // none does within root's subtree.
  static const OctNode* nextAfterSubtree(const OctNode* root, const OctNode* node) {
    while (node->parent && node != root) {
      if (node != node->parent->children + 7) return node + 1;
      node = node->parent;
    }
    return nullptr;
  }
  static OctNode* nextAfterSubtree(const OctNode* root, OctNode* node) {
    return const_cast<OctNode*>(nextAfterSubtree(root, static_cast<const OctNode*>(node)));
  }
};

// The flags and allocators of the two tree real types are defined, in this
// order, in OctNodeAllocators.cpp.
template <> std::int32_t OctNode<double>::allocatorEnabled;
template <> std::int32_t OctNode<float>::allocatorEnabled;
template <> Allocator<OctNode<double>> OctNode<double>::nodeAllocator;
template <> Allocator<OctNode<float>> OctNode<float>::nodeAllocator;

static_assert(sizeof(OctNode<float>) == 40 && sizeof(OctNode<double>) == 40,
              "a node is two pointers, four 16-bit fields and four 32-bit fields");

#endif
