// The neighbourhoods of the nodes of a tree walk, one block per depth. A
// node's block is computed from its parent's block (its siblings and the
// children of the parent's neighbours), and the block of each depth is kept
// for the last node of that depth, so that consecutive nodes of a pre-order
// walk share the work for their common ancestors. Level L is current for a
// node exactly when its centre entry is that node.
//
// The creating fill also grows the tree so that the neighbours it needs
// exist (3-wide blocks only).
#ifndef VELMORA_GEOMETRY_NEIGHBORCACHE_H
#define VELMORA_GEOMETRY_NEIGHBORCACHE_H

#include <cassert>
#include <cstdint>
#include <vector>

#include "geometry/NeighborBlock.h"
#include "geometry/OctNode.h"

template <class Real, int Width>
class NeighborCache {
 public:
  using Block = NeighborBlock<Real, Width>;

  // The deepest tree depth served; -1 while the cache has no levels.
  std::int32_t depth = -1;
  // levels[L] serves the nodes of depth L.
  std::vector<Block> levels;

  // Drops the levels; for d >= 0 makes d + 1 empty ones, for d < 0 none
  // (the cache must then be set again before use).
  void setDepth(std::int32_t d) {
    levels.clear();
    levels.shrink_to_fit();
    if (d < 0) {
      depth = -1;
      return;
    }
    depth = d;
    levels.resize(static_cast<std::size_t>(d) + 1);
  }

  // The node's block. When the node's level is not current for it, every
  // level from its depth to the deepest is emptied first, so nothing built
  // under an earlier node survives below it. The node must lie at a depth
  // of at most `depth`.
  Block& findNeighbors(OctNode<Real>* node) {
    resetBelow(node);
    return fillFromParent(node);
  }

  // The node's block, computed from the parent's block unless the node's
  // level is already current for it (then returned unchanged, even if the
  // tree has grown since).
  Block& fillFromParent(OctNode<Real>* node) { return fill(node, false, -1, 1); }

  // findNeighbors' reset, then fillFromParentCreating(node, lo, 1).
  Block& createNeighbors(OctNode<Real>* node, int lo) {
    static_assert(Width == 3, "only 3-wide caches grow the tree");
    resetBelow(node);
    return fillFromParentCreating(node, lo, 1);
  }

  // Like fillFromParent, but on every level only the parent-level
  // neighbours at offsets within [lo, hi] on all three axes are used: those
  // without children are given children first, and the entries drawn from
  // neighbours outside the window stay null.
  Block& fillFromParentCreating(OctNode<Real>* node, int lo, int hi) {
    static_assert(Width == 3, "only 3-wide caches grow the tree");
    return fill(node, true, lo, hi);
  }

 private:
  void resetBelow(const OctNode<Real>* node) {
    assert(node->depth <= depth);
    if (levels[static_cast<std::size_t>(node->depth)].neighbors[Block::centre] == node) return;
    for (std::size_t l = static_cast<std::size_t>(node->depth); l < levels.size(); ++l) levels[l].clear();
  }

  Block& fill(OctNode<Real>* node, bool create, int lo, int hi) {
    assert(node->depth <= depth);
    Block& level = levels[static_cast<std::size_t>(node->depth)];
    if (level.neighbors[Block::centre] == node) return level;
    level.clear();
    if (!node->parent) {
      level.neighbors[Block::centre] = node;
      return level;
    }
    const Block& parentLevel = fill(node->parent, create, lo, hi);
    const int child = static_cast<int>(node - node->parent->children);
    const int bits[3] = {child & 1, (child >> 1) & 1, (child >> 2) & 1};
    // Per axis and offset d: the parent-level offset f = floor((bit + d) / 2)
    // and the child half of the cell there, (bit + d) mod 2.
    int parentOffset[3][Width];
    int half[3][Width];
    for (int axis = 0; axis < 3; ++axis) {
      for (int i = 0; i < Width; ++i) {
        const int shifted = bits[axis] + i - Block::radius + 2;  // >= 0
        parentOffset[axis][i] = shifted / 2 - 1;
        half[axis][i] = shifted & 1;
      }
    }
    for (int i = 0; i < Width; ++i) {
      const int fx = parentOffset[0][i];
      if (fx < lo || fx > hi) continue;
      for (int j = 0; j < Width; ++j) {
        const int fy = parentOffset[1][j];
        if (fy < lo || fy > hi) continue;
        for (int k = 0; k < Width; ++k) {
          const int fz = parentOffset[2][k];
          if (fz < lo || fz > hi) continue;
          OctNode<Real>* neighbor = parentLevel.at(fx, fy, fz);
          if (!neighbor) continue;
          if (!neighbor->children) {
            if (!create) continue;
            neighbor->initChildren();
          }
          level.neighbors[Width * Width * i + Width * j + k] =
              neighbor->children + (half[0][i] + 2 * half[1][j] + 4 * half[2][k]);
        }
      }
    }
    return level;
  }
};

// 3 x 3 x 3 neighbourhoods (every tree); the only cache that grows the tree.
template <class Real>
using NeighborCache3 = NeighborCache<Real, 3>;
// 5 x 5 x 5 neighbourhoods (degree-2 trees).
template <class Real>
using NeighborCache5 = NeighborCache<Real, 5>;

#endif
