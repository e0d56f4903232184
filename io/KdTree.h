// A kd-tree over the positions of an array of point records (the first three
// floats of a record are x, y, z), for nearest-point searches. The tree
// refers to the records in place: they must stay where they are, unchanged,
// while the tree lives.
#ifndef VELMORA_IO_KDTREE_H
#define VELMORA_IO_KDTREE_H

#include "geometry/MeshTypes.h"
#include "io/KdQuery.h"
#include "io/KdTreeNode.h"

class KdTree {
 public:
  // A tree over `count` records, in order. Records whose position is not
  // finite are left out: no search could find them, and they would make the
  // bounding spheres of the nodes above them meaningless. With no records
  // left the tree is empty and every search finds nothing.
  KdTree(const MeshVertex* points, int count);
  ~KdTree();
  KdTree(const KdTree&) = delete;
  KdTree& operator=(const KdTree&) = delete;

  // The root, or none for an empty tree.
  const KdTreeNode* root() const { return root_; }
  // The radius of the points' bounding sphere (half the diagonal of their
  // bounding box; the root's own radius when the root is an inner node), 0
  // for an empty tree.
  float boundingRadius() const { return boundingRadius_; }

  // Narrows `query` to the closest record strictly within its radius.
  void nearest(KdQuery& query) const;

 private:
  KdTreeNode* root_ = nullptr;
  float boundingRadius_ = 0;
};

#endif
