// One root-to-leaf descent towards a point through the cells of a colour
// octree, in the tree's real type: the root cell's centre and width, then
// level by level the half that holds the point, a point on a mid-plane
// taking the lower half. The centre moves by exact halvings, so at every
// level it equals the centre formed from the cell index.
#ifndef VELMORA_SOLVER_CELLDESCENT_H
#define VELMORA_SOLVER_CELLDESCENT_H

#include "geometry/Point3.h"

template <int Degree, class Real>
class CellDescent {
 public:
  CellDescent() {
    const Real centre = Degree == 1 ? Real(1) : Real(0.5);
    for (Real& c : centre_) c = centre;
  }

  // The child number of the half that holds p; moves into it.
  int step(const Point3<Real>& p) {
    width_ = width_ / 2;
    const Real h = width_ / 2;
    int child = 0;
    for (int axis = 0; axis < 3; ++axis) {
      if (p[axis] > centre_[axis]) {
        child |= 1 << axis;
        centre_[axis] += h;
      } else {
        centre_[axis] -= h;
      }
    }
    return child;
  }

 private:
  // Degree 1: the root cell [0, 2]^3; degree 2: [0, 1]^3.
  Real centre_[3];
  Real width_ = Degree == 1 ? Real(2) : Real(1);
};

#endif
