// The nodes of the next finer depth that a coarse node's basis function
// refines into (its two-scale relation): along each axis the fine cell
// indices 2c - 1 .. 2c + 1 for corner functions (degree 1) or 2c - 1 ..
// 2c + 2 for centre functions (degree 2), c being the coarse cell index.
// Fine position p along an axis is the child half b (0 lower, 1 upper) of
// the coarse node's neighbour at offset o, with p = 2o + b + 1.
#ifndef VELMORA_SOLVER_TWOSCALEWINDOW_H
#define VELMORA_SOLVER_TWOSCALEWINDOW_H

#include "geometry/NeighborBlock.h"
#include "geometry/OctNode.h"

struct FinePosition {
  int neighborOffset;
  int half;
};

template <int Degree>
struct TwoScaleWindow {
  static_assert(Degree == 1 || Degree == 2, "corner (degree 1) or centre (degree 2) functions");
  // Fine positions per axis: 3 or 4.
  static constexpr int width = Degree + 2;
  static constexpr FinePosition positions[4] = {{-1, 1}, {0, 0}, {0, 1}, {1, 0}};

  // Calls visit(fineNode, px, py, pz) for every fine position whose node
  // exists, px outermost and pz innermost, each ascending. block is the
  // coarse node's 3x3x3 neighbourhood; a position counts when the
  // neighbour there exists and has children.
  template <class Real, class Visit>
  static void forEachFineNode(const NeighborBlock3<Real>& block, Visit&& visit) {
    for (int px = 0; px < width; ++px) {
      const FinePosition& x = positions[px];
      for (int py = 0; py < width; ++py) {
        const FinePosition& y = positions[py];
        for (int pz = 0; pz < width; ++pz) {
          const FinePosition& z = positions[pz];
          const OctNode<Real>* neighbor = block.at(x.neighborOffset, y.neighborOffset, z.neighborOffset);
          if (!neighbor || !neighbor->children) continue;
          visit(neighbor->children[x.half + 2 * y.half + 4 * z.half], px, py, pz);
        }
      }
    }
  }
};

#endif
