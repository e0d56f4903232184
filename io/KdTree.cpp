/*
 * The constructor builds a tree of pooled nodes over pointers to the finite points, and the
 * destructor returns those nodes to the pool.
 */
#include "io/KdTree.h"

#include <vector>

#include "geometry/MeshVertexPosition.h"

KdTree::KdTree(const MeshVertex* points, int count) {
  std::vector<const MeshVertex*> pointers;
  pointers.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i) {
    if (positionFinite(points[i])) pointers.push_back(&points[i]);
  }
  if (pointers.empty()) return;
  const int used = static_cast<int>(pointers.size());
  root_ = KdTreeNode::take();
  KdTreeNode::build(root_, pointers.data(), used);
  // Up to seven points make a leaf, which stores no radius, so it is computed here.
  if (root_->isLeaf()) {
    float center[3];
    KdTreeNode::boundingSphere(root_->leaf.points, used, center, boundingRadius_);
  } else {
    boundingRadius_ = root_->inner.radius;
  }
}

KdTree::~KdTree() {
  if (!root_) return;
  // The children go first, as a recycled root's child pointers may no longer be read.
  KdTreeNode::deleteChildren(root_);
  KdTreeNode::recycle(root_);
}

void KdTree::nearest(KdQuery& query) const {
  if (root_) KdTreeNode::nearest(root_, query);
}
