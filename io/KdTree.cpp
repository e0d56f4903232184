#include "io/KdTree.h"

#include <vector>

KdTree::KdTree(const MeshVertex* points, int count) {
  if (count <= 0) return;
  std::vector<const MeshVertex*> pointers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) pointers[i] = points + i;
  root_ = KdTreeNode::take();
  KdTreeNode::build(root_, pointers.data(), count);
  if (root_->isLeaf()) {
    float center[3];
    KdTreeNode::boundingSphere(root_->leaf.points, count, center, boundingRadius_);
  } else {
    boundingRadius_ = root_->inner.radius;
  }
}

KdTree::~KdTree() {
  if (!root_) return;
  KdTreeNode::deleteChildren(root_);
  KdTreeNode::recycle(root_);
}

void KdTree::nearest(KdQuery& query) const {
  if (root_) KdTreeNode::nearest(root_, query);
}
