/*
 * Builds kd-trees over arrays of mesh vertices and checks their shape, their bounds, the
 * nearest-point search and the pool that the nodes come from. A tree's leaves hold pointers into
 * the caller's array, so the array must stay in place while the tree is in use. A query goes in
 * with a point and a radius, and comes back with the best vertex and the radius shrunk to its
 * distance. The node pool is shared by the whole process, so its tests compare counts with those
 * taken at their start.
 */
#include "io/KdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

MeshVertex point(float x, float y, float z) {
  MeshVertex v;
  v[0] = x;
  v[1] = y;
  v[2] = z;
  return v;
}

// Draws from the caller's engine, so a second call continues the sequence. C++ leaves the
// evaluation order of the three arguments open: which draw becomes x may differ between compilers,
// and the tests must not depend on particular coordinates.
std::vector<MeshVertex> randomPoints(int count, std::mt19937& random) {
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  std::vector<MeshVertex> points;
  for (int i = 0; i < count; ++i)
    points.push_back(point(coordinate(random), coordinate(random), coordinate(random)));
  return points;
}

// The order of the terms matters: float sums round differently in another order, and the search
// tests compare this result with the query's radius2 for exact equality.
float squaredDistance(const MeshVertex& a, const float p[3]) {
  const float dy = a[1] - p[1], dx = a[0] - p[0], dz = a[2] - p[2];
  return dy * dy + dx * dx + dz * dz;
}

// Keeps radius2 equal to the square of radius, which becomes infinite in float for a radius such
// as 1e30.
KdQuery queryAt(float x, float y, float z, float radius) {
  KdQuery query;
  query.point[0] = x;
  query.point[1] = y;
  query.point[2] = z;
  query.radius = radius;
  query.radius2 = radius * radius;
  return query;
}

// Appends the points leaf by leaf, left subtree first. The node is dereferenced at once, so the
// null root of an empty tree must not be passed.
void collect(const KdTreeNode* node, std::vector<const MeshVertex*>& out) {
  if (node->isLeaf()) {
    out.insert(out.end(), node->leaf.points, node->leaf.points + node->count);
    return;
  }
  collect(node->inner.left, out);
  collect(node->inner.right, out);
}

// Checks the structure below `node`: leaves hold 1..7 points; an inner node's
// points lie in its bounding sphere and, unless they all lie on one side of
// the split (a split by count), below the split value on the left and at or
// above it on the right. Returns the number of points.
int checkSubtree(const KdTreeNode* node) {
  if (node->isLeaf()) {
    EXPECT_LE(node->count, KdTreeNode::kMaxLeafPoints);
    return node->count;
  }
  EXPECT_EQ(node->count, 0);
  const KdTreeNode::Inner& inner = node->inner;
  std::vector<const MeshVertex*> left, right;
  collect(inner.left, left);
  collect(inner.right, right);
  // The sphere's centre also serves as the split position: its coordinate on the split axis is the
  // split value.
  const float split = inner.center[inner.axis];
  int below = 0;
  for (const std::vector<const MeshVertex*>* side : {&left, &right})
    for (const MeshVertex* p : *side) {
      // The factor leaves room for float rounding in the distance and the radius, as a corner
      // point can lie exactly on the sphere.
      EXPECT_LE(std::sqrt(squaredDistance(*p, inner.center)), inner.radius * 1.0001f);
      if ((*p)[inner.axis] < split) ++below;
    }
  const int total = static_cast<int>(left.size() + right.size());
  // Points below the split are counted over both sides. If that count equals the size of the left
  // side and all left points are below, none can be on the right.
  if (below != 0 && below != total) {
    EXPECT_EQ(below, static_cast<int>(left.size()));
    for (const MeshVertex* p : left) EXPECT_LT((*p)[inner.axis], split);
  } else {
    // A split by count gives the odd point to the right side: 25 points become 12 and 13.
    EXPECT_EQ(left.size(), right.size() - (total % 2));
  }
  return checkSubtree(inner.left) + checkSubtree(inner.right);
}

}  // namespace

TEST(KdTree, SevenPointsMakeOneLeafInOrderWithTheirBoundingRadius) {
  std::vector<MeshVertex> points = {point(0, 0, 0), point(2, 0, 0), point(0, 4, 0), point(1, 1, 4),
                                    point(1, 2, 3), point(0, 0, 1), point(2, 4, 4)};
  KdTree tree(points.data(), 7);
  ASSERT_TRUE(tree.root()->isLeaf());
  ASSERT_EQ(tree.root()->count, 7);
  // Compares addresses, not coordinates: the leaf must refer to the caller's own vertices, in
  // input order.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tree.root()->leaf.points[i], &points[i]);
  // Box 2 x 4 x 4: half its diagonal is 3.
  EXPECT_EQ(tree.boundingRadius(), 3.0f);
}

TEST(KdTree, EightPointsSplitAtTheBoxCentreOnTheLongestAxis) {
  // Extent 7 on x, 1 on y and z: split on x at 3.5.
  std::vector<MeshVertex> points;
  // The x values run down from 7 to 0, so the first four points belong on the right and the build
  // has to move them.
  for (int i = 0; i < 8; ++i) points.push_back(point(float(7 - i), float(i % 2), float(i % 2)));
  KdTree tree(points.data(), 8);
  const KdTreeNode* root = tree.root();
  ASSERT_FALSE(root->isLeaf());
  EXPECT_EQ(root->inner.axis, 0);
  EXPECT_EQ(root->inner.center[0], 3.5f);
  EXPECT_EQ(root->inner.center[1], 0.5f);
  // The box diagonal is the root of 7 * 7 + 1 + 1 = 51, and the radius is half of it.
  EXPECT_EQ(root->inner.radius, 0.5f * std::sqrt(51.0f));
  EXPECT_EQ(tree.boundingRadius(), root->inner.radius);
  ASSERT_TRUE(root->inner.left->isLeaf());
  ASSERT_TRUE(root->inner.right->isLeaf());
  ASSERT_EQ(root->inner.left->count, 4);
  ASSERT_EQ(root->inner.right->count, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT((*root->inner.left->leaf.points[k])[0], 3.5f);
    EXPECT_GE((*root->inner.right->leaf.points[k])[0], 3.5f);
  }
}

TEST(KdTree, SplitAxisIsTheLongestExtentWithTiesGoingToZThenY) {
  struct Case {
    float ex, ey, ez;
    int axis;
  };
  const Case cases[] = {{3, 1, 1, 0}, {1, 3, 1, 1}, {1, 1, 3, 2}, {2, 2, 2, 2},
                        {2, 2, 1, 1}, {2, 1, 2, 2}, {1, 2, 2, 2}, {0, 0, 0, 2}};
  for (const Case& c : cases) {
    std::vector<MeshVertex> points(8, point(0, 0, 0));
    // Four points at the origin and four at (ex, ey, ez) give a box of just those extents. Eight
    // is the smallest count that makes an inner root. For extents 2, 2, 1 the tie between x and y
    // goes to y, axis 1.
    for (int i = 4; i < 8; ++i) points[i] = point(c.ex, c.ey, c.ez);
    KdTree tree(points.data(), 8);
    EXPECT_EQ(tree.root()->inner.axis, c.axis) << c.ex << " " << c.ey << " " << c.ez;
  }
}

TEST(KdTree, CoincidentPointsAreSplitByCountIntoLeavesOfSevenOrFewer) {
  // The split value equals every coordinate here, so no point is below it and a split by value
  // would leave the left side empty.
  std::vector<MeshVertex> points(8, point(1, 2, 3));
  KdTree eight(points.data(), 8);
  EXPECT_EQ(eight.root()->inner.left->count, 4);
  EXPECT_EQ(eight.root()->inner.right->count, 4);
  EXPECT_EQ(eight.boundingRadius(), 0.0f);

  points.assign(100, point(1, 2, 3));
  KdTree hundred(points.data(), 100);
  // The right side takes the odd points: 25 gives 12 and 13, and 13 gives 6 and 7, so even the
  // fullest leaf stays within seven.
  EXPECT_EQ(checkSubtree(hundred.root()), 100);
  // Halving by count: 100 -> 50 -> 25 -> 12 -> 6 down the left side.
  const KdTreeNode* node = hundred.root();
  int depth = 0;
  for (; !node->isLeaf(); ++depth) node = node->inner.left;
  EXPECT_EQ(depth, 4);
  EXPECT_EQ(node->count, 6);
}

TEST(KdTree, EveryPointIsInExactlyOneLeaf) {
  std::mt19937 random(7);
  std::vector<MeshVertex> points = randomPoints(1000, random);
  points.resize(1200, point(0.25f, 0.25f, 0.25f));  // a cluster of coincident points too
  KdTree tree(points.data(), static_cast<int>(points.size()));
  EXPECT_EQ(checkSubtree(tree.root()), 1200);
  std::vector<const MeshVertex*> leaves;
  collect(tree.root(), leaves);
  std::vector<int> seen(points.size(), 0);
  // The pointer difference is the vertex's index, as leaves point into this same array. A point
  // lost or stored twice shows as a count other than 1.
  for (const MeshVertex* p : leaves) ++seen[p - points.data()];
  for (int s : seen) ASSERT_EQ(s, 1);
}

TEST(KdTree, NearestMatchesAnExhaustiveSearchWithinTheRadius) {
  std::mt19937 random(11);
  // One and seven points make a single leaf, eight the smallest split, and the larger counts
  // deeper trees.
  for (int count : {1, 7, 8, 50, 3000}) {
    std::vector<MeshVertex> points = randomPoints(count, random);
    KdTree tree(points.data(), count);
    std::uniform_real_distribution<float> coordinate(-1.5f, 1.5f);
    for (int q = 0; q < 300; ++q) {
      // The radius of 0.2 lets some queries find nothing. With 10 every query must succeed, as no
      // point is further than 2.5 * sqrt(3), about 4.33, from a query point.
      const float radius = q % 3 == 0 ? 0.2f : 10.0f;
      KdQuery query = queryAt(coordinate(random), coordinate(random), coordinate(random), radius);
      // Starts at the squared radius and accepts only smaller distances, the same rule that the
      // tree's search follows.
      float bestD2 = radius * radius;
      const MeshVertex* best = nullptr;
      for (const MeshVertex& p : points) {
        const float d2 = squaredDistance(p, query.point);
        if (d2 < bestD2) bestD2 = d2, best = &p;
      }
      tree.nearest(query);
      if (!best) {
        EXPECT_EQ(query.best, nullptr);
        continue;
      }
      ASSERT_NE(query.best, nullptr) << count << " " << q;
      // Distances are compared rather than pointers, so either of two equally near points passes.
      // The search also narrows radius and radius2 to the match, so a query needs fresh values
      // before it is used again.
      EXPECT_EQ(squaredDistance(*query.best, query.point), bestD2) << count << " " << q;
      EXPECT_EQ(query.radius2, bestD2);
      EXPECT_EQ(query.radius, std::sqrt(bestD2));
    }
  }
}

TEST(KdTree, NearestTakesOnlyStrictlyCloserPointsAndTheFirstOfEqualOnes) {
  // Point 0 is at distance 3, outside the radius of 2. The other three are all at distance 1 and
  // share one leaf, so the first of them in input order wins.
  std::vector<MeshVertex> points = {point(3, 0, 0), point(-1, 0, 0), point(1, 0, 0), point(0, 1, 0)};
  KdTree tree(points.data(), 4);
  KdQuery query = queryAt(0, 0, 0, 2);
  tree.nearest(query);
  EXPECT_EQ(query.best, &points[1]);

  KdQuery exactlyAtRadius = queryAt(0, 0, 0, 1);
  tree.nearest(exactlyAtRadius);
  EXPECT_EQ(exactlyAtRadius.best, nullptr);
}

TEST(KdTree, AnEmptyTreeFindsNothing) {
  KdTree tree(nullptr, 0);
  EXPECT_EQ(tree.root(), nullptr);
  EXPECT_EQ(tree.boundingRadius(), 0.0f);
  KdQuery query = queryAt(0, 0, 0, 1e30f);
  tree.nearest(query);
  EXPECT_EQ(query.best, nullptr);
}

TEST(KdTree, NonFinitePointsAreLeftOutAndHugeOnesStillBuild) {
  const float inf = INFINITY, nan = NAN;
  std::mt19937 random(3);
  std::vector<MeshVertex> points = randomPoints(60, random);
  // Points 0, 6, ... 54 get a non-finite coordinate. That is ten of the sixty, which leaves the 50
  // counted below.
  for (int i = 0; i < 60; i += 6) points[i][i % 3] = i % 4 == 0 ? nan : (i % 4 == 2 ? inf : -inf);
  KdTree tree(points.data(), 60);
  EXPECT_EQ(checkSubtree(tree.root()), 50);
  EXPECT_TRUE(std::isfinite(tree.boundingRadius()));
  // Searches from the point after each spoiled one, which is finite and must find itself at
  // distance 0.
  for (int i = 1; i < 60; i += 6) {
    KdQuery query = queryAt(points[i][0], points[i][1], points[i][2], 10);
    tree.nearest(query);
    EXPECT_EQ(query.best, &points[i]);
  }
  // Coordinates whose sum overflows put the split value above every point;
  // the partition still stays inside the array.
  std::vector<MeshVertex> huge;
  for (int i = 0; i < 20; ++i) huge.push_back(point(3e38f - float(i % 4) * 1e37f, float(i), 0));
  KdTree hugeTree(huge.data(), 20);
  std::vector<const MeshVertex*> leaves;
  // The leaves are only counted, because checkSubtree would square x differences of 1e37 and more,
  // which overflows in float.
  collect(hugeTree.root(), leaves);
  EXPECT_EQ(leaves.size(), 20u);

  std::vector<MeshVertex> allBad(9, point(nan, nan, nan));
  KdTree none(allBad.data(), 9);
  EXPECT_EQ(none.root(), nullptr);
}

// One stray vertex far from a scan: the square of the extent, or the sum of
// two coordinates, overflows in float. The bounds stay finite (half the
// diagonal in double), and a search started as the scan mesh starts it
// (the bounding radius, whose square may overflow) still finds the nearest
// of the ordinary points.
TEST(KdTree, AFarVertexLeavesTheBoundsFiniteAndTheOtherPointsFound) {
  struct Case {
    const char* name;
    std::vector<MeshVertex> far;
    float radius;  // half the diagonal of the bounding box, near enough
  };
  const Case cases[] = {
      {"x 1e20", {point(1e20f, 0, 0)}, 5e19f},
      {"y -1e20", {point(0, -1e20f, 0)}, 5e19f},
      {"x 3e38", {point(3e38f, 0, 0)}, 1.5e38f},
      {"x 3e38 and 2e38 (their sum overflows)", {point(3e38f, 0, 0), point(2e38f, 1, 0)}, 1.5e38f},
      {"x -3e38, y 3e38", {point(-3e38f, 3e38f, 0)}, 2.1213e38f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(5);
    std::vector<MeshVertex> points = randomPoints(200, random);
    // Inserted before the tree is built, since a later insertion could move the array and leave
    // the tree's pointers dangling.
    points.insert(points.begin() + 77, c.far.begin(), c.far.end());
    KdTree tree(points.data(), static_cast<int>(points.size()));
    const KdTreeNode* root = tree.root();
    ASSERT_FALSE(root->isLeaf());
    for (int a = 0; a < 3; ++a) EXPECT_TRUE(std::isfinite(root->inner.center[a]));
    EXPECT_NEAR(tree.boundingRadius(), c.radius, 1e-4 * c.radius);
    std::vector<const MeshVertex*> leaves;
    collect(root, leaves);
    EXPECT_EQ(leaves.size(), points.size());

    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f);
    for (int q = 0; q < 100; ++q) {
      KdQuery query;
      query.point[0] = coordinate(random), query.point[1] = coordinate(random), query.point[2] = coordinate(random);
      // Even the smallest radius here, 5e19, has a square of 2.5e39, above the float maximum of
      // about 3.4e38. Both radii are then infinite, and the search has to start from that.
      query.radius2 = tree.boundingRadius() * tree.boundingRadius();
      query.radius = std::sqrt(query.radius2);
      tree.nearest(query);
      float bestD2 = INFINITY;
      for (const MeshVertex& p : points) bestD2 = std::min(bestD2, squaredDistance(p, query.point));
      ASSERT_NE(query.best, nullptr) << q;
      EXPECT_EQ(squaredDistance(*query.best, query.point), bestD2) << q;
    }
  }
}

TEST(KdTreeNodePool, RefillChainsOneBlockOfNodesInAddressOrder) {
  // Earlier tests in the same process may have left blocks and free nodes behind, so only
  // differences from these counts mean anything.
  const std::int64_t blocks = KdTreeNode::poolBlockCount();
  const std::int64_t free = KdTreeNode::freeNodeCount();
  KdTreeNode::refillPool();
  const int perBlock = KdTreeNode::kPoolBlockBytes / static_cast<int>(sizeof(KdTreeNode));
  EXPECT_EQ(perBlock, 63);
  EXPECT_EQ(KdTreeNode::poolBlockCount(), blocks + 1);
  EXPECT_EQ(KdTreeNode::freeNodeCount(), free + perBlock);
  std::vector<KdTreeNode*> taken;
  for (int i = 0; i < perBlock; ++i) taken.push_back(KdTreeNode::take());
  // Consecutive addresses show that the new block went to the front of the free list, ahead of
  // nodes that were free before.
  for (int i = 1; i < perBlock; ++i) EXPECT_EQ(taken[i], taken[0] + i);
  EXPECT_EQ(KdTreeNode::freeNodeCount(), free);
  for (KdTreeNode* node : taken) KdTreeNode::recycle(node);
  // Recycled nodes come back first, most recent first.
  EXPECT_EQ(KdTreeNode::take(), taken.back());
  // Puts the node back so that the pool keeps all its nodes for later tests.
  KdTreeNode::recycle(taken.back());
  EXPECT_EQ(KdTreeNode::poolBlockCount(), blocks + 1);
}

TEST(KdTreeNodePool, TreesReturnAllTheirNodesAndThePoolOnlyGrows) {
  std::mt19937 random(5);
  std::vector<MeshVertex> points = randomPoints(5000, random);
  const std::int64_t freeBefore = KdTreeNode::freeNodeCount();
  const std::int64_t blocksBefore = KdTreeNode::poolBlockCount();
  {
    KdTree tree(points.data(), 5000);
    // Holds while fewer nodes are free beforehand than this tree takes: 5000 points need at least
    // 715 leaves of seven and 714 inner nodes above them.
    EXPECT_GT(KdTreeNode::poolBlockCount(), blocksBefore);
  }
  const std::int64_t blocksAfter = KdTreeNode::poolBlockCount();
  // The tree has been destroyed here. Each new block added 63 nodes, and all of them must be free
  // again, with no block given back.
  EXPECT_EQ(KdTreeNode::freeNodeCount(), freeBefore + 63 * (blocksAfter - blocksBefore));
  {
    // A second tree of the same size is served from the recycled nodes.
    KdTree again(points.data(), 5000);
  }
  EXPECT_EQ(KdTreeNode::poolBlockCount(), blocksAfter);
}
