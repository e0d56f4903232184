/*
 * Checks how a point is mapped to an octree cell, for each build in Builds. The tests grow a tree
 * by hand to a chosen depth, then compare locateLeaf, locateNode and locateOffsets with an index
 * worked out independently by arithmetic on the coordinate. They fix the rules for boundary
 * points, points outside the cube, depth limits and NaN. The last two tests cover cell centres and
 * the node allocator, which is static and so outlives any one tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using octreetest::Builds;

template <class B>
class ColorOctreeLocation : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Node = typename B::Node;
  using Point = typename B::Point;

  // Every node down to the given depth has children.
  static void refine(Node& node, int depth) {
    // Call this only on a node without children, since initChildren runs on each node above the
    // target depth without looking for existing ones.
    if (node.depth >= depth) return;
    node.initChildren();
    for (int c = 0; c < 8; ++c) refine(node.children[c], depth);
  }

  // The cell index along x at depth d of a coordinate of the data cube,
  // lower cell on a boundary: the cells of the root's width 2 (degree 1)
  // or 1 (degree 2) halved d times.
  static int expectedIndex(double x, int d) {
    // For x = 0.5 at depth 4, degree 1 has width 0.125 and gives ceil(4) - 1 = 3; degree 2 has
    // width 0.0625 and gives 7. At x = 0 the result would be -1, hence the clamp to 0.
    const double width = (B::degree == 1 ? 2.0 : 1.0) / (1 << d);
    const int index = static_cast<int>(std::ceil(x / width)) - 1;
    return index < 0 ? 0 : index;
  }

  // GoogleTest makes a fresh fixture for each test, so every test starts with a newly constructed
  // tree and a reset allocator.
  std::unique_ptr<Tree> tree = std::make_unique<Tree>();
};
TYPED_TEST_SUITE(ColorOctreeLocation, Builds);

TYPED_TEST(ColorOctreeLocation, BoundaryAndMidPlanePointsGoToTheLowerCell) {
  using Point = typename TypeParam::Point;
  const int depth = 4;
  this->refine(this->tree->root, depth);
  // 0 and 1 are inside; mid-planes and cell faces belong to the lower cell.
  const double coordinates[] = {0.0, 1.0, 0.5, 0.25, 0.125, 0.3, 0.0625 * 3};
  for (double x : coordinates) {
    for (double y : {0.0, 0.5, 1.0}) {
      const Point p(static_cast<typename TypeParam::Real>(x), static_cast<typename TypeParam::Real>(y),
                    static_cast<typename TypeParam::Real>(0.7));
      const auto* leaf = this->tree->locateLeaf(p);
      ASSERT_NE(leaf, nullptr) << x << " " << y;
      EXPECT_EQ(leaf->depth, depth);
      EXPECT_EQ(leaf->cellIndex(0), this->expectedIndex(x, depth)) << x;
      EXPECT_EQ(leaf->cellIndex(1), this->expectedIndex(y, depth)) << y;
      std::int32_t offsets[3];
      // The last two depths lie below the leaves: offsets follow from the coordinates alone and
      // need no nodes there.
      for (int d = 1; d <= depth + 2; ++d) {
        this->tree->locateOffsets(p, d, offsets);
        EXPECT_EQ(offsets[0], this->expectedIndex(x, d)) << x << " at depth " << d;
        EXPECT_EQ(offsets[1], this->expectedIndex(y, d)) << y << " at depth " << d;
        EXPECT_EQ(offsets[2], this->expectedIndex(0.7, d));
      }
    }
  }
}

TYPED_TEST(ColorOctreeLocation, PointsOutsideTheDataCubeAreNotLocated) {
  using Point = typename TypeParam::Point;
  using Real = typename TypeParam::Real;
  this->refine(this->tree->root, 2);
  const Real inside = Real(0.5);
  // With degree 1 the root cell reaches to 2, so 1.0001 and 1.5 lie inside the root and must still
  // be rejected: the limit is the data cube, not the root cell.
  const Real outside[] = {Real(-0.0001), Real(1.0001), Real(1.5)};
  for (Real o : outside) {
    for (int axis = 0; axis < 3; ++axis) {
      Point p(inside, inside, inside);
      p[axis] = o;
      EXPECT_EQ(this->tree->locateLeaf(p), nullptr);
      EXPECT_EQ(this->tree->locateNode(p, 1), nullptr);
      // Non-zero start values show that the call itself writes the zeros.
      std::int32_t offsets[3] = {9, 9, 9};
      this->tree->locateOffsets(p, 3, offsets);
      EXPECT_EQ(offsets[0], 0);
      EXPECT_EQ(offsets[1], 0);
      EXPECT_EQ(offsets[2], 0);
    }
  }
}

TYPED_TEST(ColorOctreeLocation, MaxDepthBoundsTheDescent) {
  using Point = typename TypeParam::Point;
  using Real = typename TypeParam::Real;
  this->refine(this->tree->root, 3);
  // Deepen one branch so that the tree is uneven.
  const Point p(Real(0.2), Real(0.7), Real(0.4));
  auto* leaf = this->tree->locateLeaf(p);
  // Only this depth 3 leaf is split further, down to depth 5; its siblings stay leaves.
  this->refine(*leaf, 5);
  EXPECT_EQ(this->tree->locateNode(p, 0), &this->tree->root);
  EXPECT_EQ(this->tree->locateNode(p, -3), &this->tree->root);
  for (int d = 1; d <= 5; ++d) {
    const auto* node = this->tree->locateNode(p, d);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->depth, d);
    EXPECT_EQ(node->cellIndex(0), this->expectedIndex(0.2, d));
  }
  EXPECT_EQ(this->tree->locateNode(p, 40), this->tree->locateLeaf(p));
  EXPECT_EQ(this->tree->locateLeaf(p)->depth, 5);
  // Elsewhere the tree stops at depth 3, whatever the bound.
  const Point q(Real(0.9), Real(0.1), Real(0.9));
  EXPECT_EQ(this->tree->locateNode(q, 40)->depth, 3);
  EXPECT_EQ(this->tree->locateNode(q, 40), this->tree->locateLeaf(q));
}

TYPED_TEST(ColorOctreeLocation, OffsetsOfTheUpperCornerAndOfZeroDepth) {
  using Point = typename TypeParam::Point;
  using Real = typename TypeParam::Real;
  std::int32_t offsets[3];
  const Point corner(Real(1), Real(1), Real(1));
  this->tree->locateOffsets(corner, 3, offsets);
  // At depth 3 the widths are 0.25 and 0.125, so coordinate 1 gives 4 - 1 = 3 or 8 - 1 = 7. The
  // tree here is just a root.
  const int last = TypeParam::degree == 1 ? 3 : 7;
  EXPECT_EQ(offsets[0], last);
  EXPECT_EQ(offsets[1], last);
  EXPECT_EQ(offsets[2], last);
  this->tree->locateOffsets(corner, 0, offsets);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 0);
  EXPECT_EQ(offsets[2], 0);
}

TYPED_TEST(ColorOctreeLocation, CoordinateThatIsNotANumberGoesLowEveryLevel) {
  using Point = typename TypeParam::Point;
  using Real = typename TypeParam::Real;
  this->refine(this->tree->root, 3);
  // Ordered comparisons with NaN are false, so x is neither rejected as outside nor sent to an
  // upper half.
  const Point p(std::numeric_limits<Real>::quiet_NaN(), Real(0.9), Real(0.9));
  const auto* leaf = this->tree->locateLeaf(p);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->cellIndex(0), 0);
  EXPECT_EQ(leaf->cellIndex(1), this->expectedIndex(0.9, 3));
  std::int32_t offsets[3];
  this->tree->locateOffsets(p, 5, offsets);
  EXPECT_EQ(offsets[0], 0);
}

TYPED_TEST(ColorOctreeLocation, CellCentresFollowTheRootCell) {
  using Tree = typename TypeParam::Tree;
  using Real = typename TypeParam::Real;
  this->refine(this->tree->root, 2);
  const double width = TypeParam::degree == 1 ? 2.0 : 1.0;
  EXPECT_EQ(Tree::nodeCentre(this->tree->root).x, Real(width / 2));
  // Bits 0, 1 and 2 of a child number select the upper half in x, y and z. 5 then 3 gives x 1,1 =
  // 3, y 0,1 = 1 and z 1,0 = 2.
  const auto& node = this->tree->root.children[5].children[3];  // cell (3, 1, 2) at depth 2
  const auto centre = Tree::nodeCentre(node);
  EXPECT_EQ(centre.x, Real(3.5 * width / 4));
  EXPECT_EQ(centre.y, Real(1.5 * width / 4));
  EXPECT_EQ(centre.z, Real(2.5 * width / 4));
}

TYPED_TEST(ColorOctreeLocation, ConstructionResetsTheNodeAllocatorOfItsRealType) {
  using Tree = typename TypeParam::Tree;
  using Node = typename TypeParam::Node;
  this->refine(this->tree->root, 3);
  EXPECT_EQ(Node::allocatorEnabled, 1);
  EXPECT_GT(Node::nodeAllocator.blocks.size(), 0u);
  // The old tree must go first: assigning the new one directly would run its constructor, which
  // frees the blocks, while the old nodes were still in use.
  this->tree.reset();
  // Destroying the tree keeps the blocks; the next tree frees them.
  EXPECT_GT(Node::nodeAllocator.blocks.size(), 0u);
  this->tree = std::make_unique<Tree>();
  EXPECT_EQ(Node::nodeAllocator.blocks.size(), 0u);
  EXPECT_EQ(Node::nodeAllocator.blockSize, 4096);
  EXPECT_EQ(Node::nodeAllocator.currentBlock, -1);
  EXPECT_EQ(this->tree->root.children, nullptr);
  EXPECT_EQ(this->tree->root.data.functionIndex, -1);
  EXPECT_FALSE(this->tree->usePointSamples);
}

}  // namespace
