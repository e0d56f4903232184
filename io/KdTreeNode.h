// A node of a kd-tree over point records, and the process-wide pool the nodes
// come from.
//
// A leaf holds up to seven pointers to point records (the first three floats
// of a record are x, y, z); an inner node holds the bounding sphere of its
// points (the centre and half the diagonal of their bounding box) and splits
// them on one axis at the box centre. Nodes are taken from a free list that
// is refilled a block at a time; blocks are never returned to the system.
#ifndef VELMORA_IO_KDTREENODE_H
#define VELMORA_IO_KDTREENODE_H

#include <cstdint>

#include "geometry/MeshTypes.h"
#include "io/KdQuery.h"

struct KdTreeNode {
  static constexpr int kMaxLeafPoints = 7;
  // The size of one block of the pool; it holds blockBytes / sizeof(KdTreeNode) nodes.
  static constexpr int kPoolBlockBytes = 4088;

  struct Leaf {
    const MeshVertex* points[kMaxLeafPoints];
  };
  struct Inner {
    float center[3];
    float radius;
    std::int32_t axis;  // 0 x, 1 y, 2 z
    KdTreeNode* left;   // the points below the split value on `axis`
    KdTreeNode* right;  // the others
  };

  // 0 for an inner node, 1 to 7 for a leaf (the number of its points).
  std::int32_t count;
  union {
    Leaf leaf;
    Inner inner;
    KdTreeNode* nextFree;  // while the node is in the pool
  };

  bool isLeaf() const { return count > 0; }

  // A node from the head of the pool's free list (refilled when empty). Its
  // fields are not set.
  static KdTreeNode* take();
  // Allocates one block of nodes and chains them, in address order, into the
  // free list ahead of what it holds.
  static void refillPool();
  // Puts a node back at the head of the free list.
  static void recycle(KdTreeNode* node);
  // The number of nodes in the free list and of blocks ever allocated.
  static std::int64_t freeNodeCount();
  static std::int64_t poolBlockCount();

  // The centre of the bounding box of `count` (at least 1) points and half
  // its diagonal; also the extents of the box on each axis when asked.
  static void boundingSphere(const MeshVertex* const* points, int count, float center[3],
                             float& radius, float extent[3] = nullptr);

  // Makes `node` the root of a subtree over `points`, reordering the pointer
  // array in place; inner nodes take their children from the pool.
  static void build(KdTreeNode* node, const MeshVertex** points, int count);
  // Narrows `query` to the closest point below `node` that is strictly
  // closer than the query's radius; the first one reached wins a tie.
  static void nearest(const KdTreeNode* node, KdQuery& query);
  // Returns every node below `node` to the pool (not `node` itself).
  static void deleteChildren(KdTreeNode* node);
};

static_assert(sizeof(KdTreeNode) == 64, "a kd-tree node is 64 bytes, 63 to a pool block");

#endif
