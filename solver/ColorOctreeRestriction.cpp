// The restriction operator between two consecutive depths of the colour
// octree, from the one-dimensional two-scale weights of the basis.
#include <cstring>

#include "geometry/RefinementStencils.h"
#include "solver/ColorOctree.h"
#include "solver/TwoScaleWindow.h"

// Builds the matrix that carries values from depth d to depth d - 1, with one row per coarse
// function and one entry per fine function it overlaps. It walks the tree to the nodes of depth d
// - 1 and gives each entry the product of three one-dimensional weights. The functions of both
// depths must already be numbered, and d must be at least 1.
template <int Degree, class Real>
void ColorOctree<Degree, Real>::setRestriction(std::int32_t d, RestrictionOperator<Real>& R) {
  using Entry = SparseEntry<Real>;
  using Window = TwoScaleWindow<Degree>;
  constexpr int positionCount = Window::width * Window::width * Window::width;

  R.fineCount = functionCount[static_cast<std::size_t>(d)];
  R.coarseCount = functionCount[static_cast<std::size_t>(d - 1)];
  R.matrix.resize(R.coarseCount);

  RefinementStencilTable<Degree, Real> table;
  std::int32_t stencilCount = 0;
  buildRefinementStencils(table, stencilCount);
  // The interior weights serve every node, also those at the edge of the domain.
  const Real* w = table.rows[RefinementStencilTable<Degree, Real>::interiorRow];

  Entry row[positionCount];
  for (Node* node = &root; node;) {
    if (node->depth < d - 1) {
      node = Node::nextInPreorder(&root, node);
      continue;
    }
    const std::int32_t c = node->data.functionIndex;
    if (c != -1) {
      int n = 0;
      Window::forEachFineNode(neighborCache3.findNeighbors(node), [&](const Node& fine, int px, int py, int pz) {
        if (fine.data.functionIndex == -1) return;
        row[n++] = Entry{fine.data.functionIndex, w[py] * w[px] * w[pz]};
      });
      R.matrix.setRowSize(c, n);
      // An empty row need not have a valid entry pointer, so nothing is copied for it.
      if (n > 0) std::memcpy(static_cast<void*>(R.matrix.entries[c]), row, static_cast<std::size_t>(n) * sizeof(Entry));
    }
    // Skipping the subtree keeps the walk from going deeper than d - 1.
    node = Node::nextAfterSubtree(&root, node);
  }
}

#define VELMORA_INSTANTIATE_RESTRICTION(Degree, Real) \
  template void ColorOctree<Degree, Real>::setRestriction(std::int32_t, RestrictionOperator<Real>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_RESTRICTION)
