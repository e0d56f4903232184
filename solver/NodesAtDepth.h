// A pre-order walk (children 0 to 7) over the nodes of one depth of a
// tree, without entering their subtrees.
#ifndef VELMORA_SOLVER_NODESATDEPTH_H
#define VELMORA_SOLVER_NODESATDEPTH_H

#include <cstdint>

#include "geometry/OctNode.h"

template <class Real, class Visit>
void forEachNodeAtDepth(OctNode<Real>& root, std::int32_t depth, Visit visit) {
  for (OctNode<Real>* node = &root; node;) {
    if (node->depth < depth) {
      node = OctNode<Real>::nextInPreorder(&root, node);
      continue;
    }
    if (node->depth == depth) visit(*node);
    node = OctNode<Real>::nextAfterSubtree(&root, node);
  }
}

#endif
