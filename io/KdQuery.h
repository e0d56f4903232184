// The state of one nearest-point search in a kd-tree.
#ifndef VELMORA_IO_KDQUERY_H
#define VELMORA_IO_KDQUERY_H

#include "geometry/MeshTypes.h"

struct KdQuery {
  // The point searched for.
  float point[3] = {0, 0, 0};
  // The closest point record found so far, none at first.
  const MeshVertex* best = nullptr;
  // Only points strictly closer than `radius` are found; `radius2` is its
  // square. Both shrink to the distance of each better point found.
  float radius = 0;
  float radius2 = 0;
};

#endif
