#include "io/KdTreeNode.h"

#include <cmath>
#include <utility>

namespace {

constexpr int kNodesPerBlock = KdTreeNode::kPoolBlockBytes / static_cast<int>(sizeof(KdTreeNode));

// The pool: a free list through `nextFree`, and its counters. Plain pointers
// and integers, so they are set before any code runs and never torn down.
KdTreeNode* freeHead = nullptr;
std::int64_t freeNodes = 0;
std::int64_t blocks = 0;

// Whether nothing within a node's bounding sphere (centre c, `radius`) can
// be closer to the query point p than the query's radius r: |c - p|^2 >=
// reach^2 with reach = r + radius, in float; with c - p = (cx, cy, cz). When
// reach^2 overflows (a reach of about 1.8e19 or more, which far scan
// vertices give), the float test would find every node out of reach; it is
// then taken in double, where squares of float values cannot overflow.
bool outOfReach(float cx, float cy, float cz, float reach) {
  const float reach2 = reach * reach;
  if (std::isfinite(reach2)) return cx * cx + cy * cy + cz * cz >= reach2;
  const double x = cx, y = cy, z = cz, r = reach;
  return x * x + y * y + z * z >= r * r;
}

}  // namespace

KdTreeNode* KdTreeNode::take() {
  if (!freeHead) refillPool();
  KdTreeNode* node = freeHead;
  freeHead = node->nextFree;
  --freeNodes;
  return node;
}

void KdTreeNode::refillPool() {
  // Never deleted: the blocks live until the process ends.
  KdTreeNode* block = new KdTreeNode[kNodesPerBlock];
  for (int i = 0; i + 1 < kNodesPerBlock; ++i) {
    block[i].count = 0;
    block[i].nextFree = &block[i + 1];
  }
  block[kNodesPerBlock - 1].count = 0;
  block[kNodesPerBlock - 1].nextFree = freeHead;
  freeHead = block;
  freeNodes += kNodesPerBlock;
  ++blocks;
}

void KdTreeNode::recycle(KdTreeNode* node) {
  node->nextFree = freeHead;
  freeHead = node;
  ++freeNodes;
}

std::int64_t KdTreeNode::freeNodeCount() { return freeNodes; }

std::int64_t KdTreeNode::poolBlockCount() { return blocks; }

void KdTreeNode::boundingSphere(const MeshVertex* const* points, int count, float center[3],
                                float& radius, float extent[3]) {
  float smallest[3], largest[3];
  for (int a = 0; a < 3; ++a) smallest[a] = largest[a] = (*points[0])[a];
  for (int i = 1; i < count; ++i) {
    const MeshVertex& p = *points[i];
    for (int a = 0; a < 3; ++a) {
      if (p[a] < smallest[a]) smallest[a] = p[a];
      if (p[a] > largest[a]) largest[a] = p[a];
    }
  }
  float e[3];
  for (int a = 0; a < 3; ++a) {
    center[a] = (largest[a] + smallest[a]) * 0.5f;
    // The sum of two coordinates beyond half the float range overflows;
    // halving first gives the same centre without it.
    if (!std::isfinite(center[a])) center[a] = largest[a] * 0.5f + smallest[a] * 0.5f;
    e[a] = largest[a] - smallest[a];
    if (extent) extent[a] = e[a];
  }
  radius = 0.5f * std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  // An extent beyond about 1.8e19 overflows its square in float (one stray
  // vertex at 1e20 is enough), and an infinite radius would leave every
  // search empty. In double, from the half extents, it overflows only when
  // the radius itself lies beyond the float range.
  if (!std::isfinite(radius)) {
    double squares = 0;
    for (int a = 0; a < 3; ++a) {
      const double half = 0.5 * static_cast<double>(largest[a]) - 0.5 * static_cast<double>(smallest[a]);
      squares += half * half;
    }
    radius = static_cast<float>(std::sqrt(squares));
  }
}

void KdTreeNode::build(KdTreeNode* node, const MeshVertex** points, int count) {
  if (count <= kMaxLeafPoints) {
    node->count = count;
    for (int i = 0; i < count; ++i) node->leaf.points[i] = points[i];
    return;
  }
  node->count = 0;
  Inner& inner = node->inner;
  float e[3];
  boundingSphere(points, count, inner.center, inner.radius, e);
  // The longest extent; ties go to z, then y.
  if (e[1] < e[0])
    inner.axis = e[0] > e[2] ? 0 : 2;
  else
    inner.axis = e[1] > e[2] ? 1 : 2;

  // Partition by exchanges from both ends: the points below the split value
  // first. Both scans stop at the ends of the array (the split value can lie
  // outside the points' range when a coordinate sum overflows or is NaN).
  const int axis = inner.axis;
  const float split = inner.center[axis];
  int i = 0, j = count - 1;
  for (;;) {
    while (i < count && (*points[i])[axis] < split) ++i;
    while (j >= 0 && (*points[j])[axis] >= split) --j;
    if (j < i) break;
    if (i != j) std::swap(points[i], points[j]);
    ++i;
    --j;
  }
  int below = i;
  // One side empty (for instance all points coincide): split by count.
  if (below == 0 || below == count) below = count / 2;

  inner.left = take();
  build(inner.left, points, below);
  inner.right = take();
  build(inner.right, points + below, count - below);
}

void KdTreeNode::nearest(const KdTreeNode* node, KdQuery& query) {
  const float* p = query.point;
  while (node->count == 0) {
    const Inner& inner = node->inner;
    const float cx = inner.center[0] - p[0];
    const float cy = inner.center[1] - p[1];
    const float cz = inner.center[2] - p[2];
    if (outOfReach(cx, cy, cz, query.radius + inner.radius)) return;
    const float d = inner.center[inner.axis] - p[inner.axis];
    if (d >= 0) {
      nearest(inner.left, query);
      if (!(d < query.radius)) return;
      node = inner.right;
    } else {
      nearest(inner.right, query);
      if (!(query.radius > -d)) return;
      node = inner.left;
    }
  }
  for (int k = 0; k < node->count; ++k) {
    const MeshVertex* point = node->leaf.points[k];
    const float dy = (*point)[1] - p[1];
    const float dx = (*point)[0] - p[0];
    const float dz = (*point)[2] - p[2];
    const float d2 = dy * dy + dx * dx + dz * dz;
    if (query.radius2 > d2) {
      query.radius2 = d2;
      query.radius = std::sqrt(d2);
      query.best = point;
    }
  }
}

void KdTreeNode::deleteChildren(KdTreeNode* node) {
  if (node->count != 0) return;
  KdTreeNode* left = node->inner.left;
  KdTreeNode* right = node->inner.right;
  deleteChildren(left);
  recycle(left);
  deleteChildren(right);
  recycle(right);
}
