// The nodes of one depth around a node: a cube of Width x Width x Width
// cells (3 or 5) centred on it. The entry for the offset (dx, dy, dz), in
// cells of the node's depth, has index Width^2 (dx + r) + Width (dy + r) +
// (dz + r) with r = Width / 2; the centre entry is the node itself and a
// null entry means that no node of that depth is known there.
#ifndef VELMORA_GEOMETRY_NEIGHBORBLOCK_H
#define VELMORA_GEOMETRY_NEIGHBORBLOCK_H

#include "geometry/OctNode.h"

template <class Real, int Width>
struct NeighborBlock {
  static_assert(Width == 3 || Width == 5, "blocks are 3 or 5 cells wide");
  static constexpr int radius = Width / 2;
  static constexpr int entryCount = Width * Width * Width;
  static constexpr int centre = entryCount / 2;  // 13 or 62

  static constexpr int index(int dx, int dy, int dz) {
    return Width * Width * (dx + radius) + Width * (dy + radius) + (dz + radius);
  }

  OctNode<Real>* neighbors[entryCount] = {};

  OctNode<Real>*& at(int dx, int dy, int dz) { return neighbors[index(dx, dy, dz)]; }
  OctNode<Real>* at(int dx, int dy, int dz) const { return neighbors[index(dx, dy, dz)]; }

  void clear() {
    for (OctNode<Real>*& entry : neighbors) entry = nullptr;
  }
};

// 27 entries, offsets -1..1 per axis, centre 13.
template <class Real>
using NeighborBlock3 = NeighborBlock<Real, 3>;
// 125 entries, offsets -2..2 per axis, centre 62.
template <class Real>
using NeighborBlock5 = NeighborBlock<Real, 5>;

#endif
