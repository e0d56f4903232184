/*
 * Checks the caches that hold, for each tree depth, a block of the same-depth nodes around one
 * node, 3 or 5 cells wide. A lookup centres the node's own level and those of its ancestors, and a
 * level already centred on the node is reused without looking at the tree again. Tests therefore
 * depend on call order: nodes split after a lookup stay unseen until the level has served another
 * node. createNeighbors differs from findNeighbors in that it splits nodes to fill the block.
 */
#include "geometry/NeighborCache.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

using Node = OctNode<float>;
using Cell = std::tuple<int, int, int>;

// Gives each test a fresh root. The nodes below it come from the static pool shared by the trees
// of this node type, so pointers to them must not be kept beyond one test.
class NeighborCacheTest : public testing::Test {
 protected:
  void SetUp() override {
    Node::allocatorEnabled = 1;
    // Setting the block size also drops the blocks that the previous test filled.
    Node::nodeAllocator.setBlockSize(Node::nodesPerBlock);
  }

  // Splits every leaf until the tree is full down to the given depth.
  void growFull(int depth) {
    // The successor is looked up after the split, so the walk descends into the new children and
    // splits them in turn until the depth is reached.
    for (Node* n = &root; n; n = Node::nextInPreorder(&root, n))
      if (n->depth < depth && !n->children) n->initChildren();
  }

  // The nodes of one depth by cell index.
  std::map<Cell, Node*> cellsAt(int depth) {
    std::map<Cell, Node*> cells;
    // A cell without a node gets no entry. At depth 2 the indices run from 0 to 3 along each axis.
    for (Node* n = &root; n; n = Node::nextInPreorder(&root, n))
      if (n->depth == depth) cells[Cell(n->cellIndex(0), n->cellIndex(1), n->cellIndex(2))] = n;
    return cells;
  }

  template <int Width>
  static int nonNullCount(const NeighborBlock<float, Width>& block) {
    // Null entries stand for cells outside the root cube, nodes that do not exist, or slots that
    // were not filled.
    int count = 0;
    for (const Node* entry : block.neighbors) count += entry != nullptr;
    return count;
  }

  Node root;
};

TEST_F(NeighborCacheTest, SlotNumbering) {
  EXPECT_EQ(NeighborBlock3<float>::index(-1, -1, -1), 0);
  // Offsets are shifted to start at 0, and x varies slowest: (1, 0, -1) gives 18 + 3 + 0 = 21. The
  // centre is 9 + 3 + 1 = 13, and for width 5 it is 50 + 10 + 2 = 62.
  EXPECT_EQ(NeighborBlock3<float>::index(1, 0, -1), 9 * 2 + 3 * 1 + 0);
  EXPECT_EQ(NeighborBlock3<float>::centre, 13);
  EXPECT_EQ(NeighborBlock5<float>::index(-2, 1, 2), 25 * 0 + 5 * 3 + 4);
  EXPECT_EQ(NeighborBlock5<float>::centre, 62);
}

TEST_F(NeighborCacheTest, RootBlockHoldsOnlyTheRoot) {
  root.initChildren();
  NeighborCache3<float> cache;
  // The cache may be deeper than the tree, which ends at depth 1 here.
  cache.setDepth(2);
  const NeighborBlock3<float>& block = cache.findNeighbors(&root);
  EXPECT_EQ(block.neighbors[13], &root);
  EXPECT_EQ(nonNullCount(block), 1);

  NeighborCache5<float> cache5;
  cache5.setDepth(2);
  const NeighborBlock5<float>& block5 = cache5.findNeighbors(&root);
  EXPECT_EQ(block5.neighbors[62], &root);
  EXPECT_EQ(nonNullCount(block5), 1);
}

TEST_F(NeighborCacheTest, RootChildrenSeeTheirSiblingsOnly) {
  root.initChildren();
  NeighborCache3<float> cache;
  cache.setDepth(1);
  for (int c = 0; c < 8; ++c) {
    // Bit 0 of a child index is the x half, bit 1 the y half and bit 2 the z half. Child 5 is thus
    // (1, 0, 1), and 1 + 2 * 0 + 4 * 1 leads back to 5.
    const int bits[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
    const NeighborBlock3<float>& block = cache.findNeighbors(&root.children[c]);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const int x = bits[0] + dx, y = bits[1] + dy, z = bits[2] + dz;
          const bool inside = x >= 0 && x <= 1 && y >= 0 && y <= 1 && z >= 0 && z <= 1;
          EXPECT_EQ(block.at(dx, dy, dz), inside ? &root.children[x + 2 * y + 4 * z] : nullptr)
              << c << " " << dx << dy << dz;
        }
  }
}

// In a full tree every block is exactly the nodes at the cell offsets that
// stay inside the root cube, for every node of every depth, visited in
// pre-order so that the levels are reused as in the colour system's walks.
TEST_F(NeighborCacheTest, FullTreeBlocksMatchTheCellsAround) {
  growFull(3);
  NeighborCache3<float> cache3;
  cache3.setDepth(3);
  NeighborCache5<float> cache5;
  cache5.setDepth(3);
  std::map<Cell, Node*> cells[4];
  for (int d = 0; d <= 3; ++d) cells[d] = cellsAt(d);

  // Finds the neighbour by cell index in the maps, independently of the parent links, and gives
  // null beyond the cube faces.
  auto expected = [&](const Node* n, int dx, int dy, int dz) -> Node* {
    const auto found = cells[n->depth].find(Cell(n->cellIndex(0) + dx, n->cellIndex(1) + dy, n->cellIndex(2) + dz));
    return found == cells[n->depth].end() ? nullptr : found->second;
  };
  for (Node* n = &root; n; n = Node::nextInPreorder(&root, n)) {
    // The two caches are separate objects, so both references stay valid side by side for the same
    // node.
    const NeighborBlock3<float>& b3 = cache3.findNeighbors(n);
    const NeighborBlock5<float>& b5 = cache5.findNeighbors(n);
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        for (int dz = -2; dz <= 2; ++dz) {
          ASSERT_EQ(b5.at(dx, dy, dz), expected(n, dx, dy, dz));
          if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && dz >= -1 && dz <= 1) {
            ASSERT_EQ(b3.at(dx, dy, dz), expected(n, dx, dy, dz));
          }
        }
  }
}

TEST_F(NeighborCacheTest, CurrentLevelIsReturnedUnchanged) {
  root.initChildren();
  root.children[0].initChildren();
  NeighborCache3<float> cache;
  cache.setDepth(2);
  Node* node = &root.children[0].children[1];  // cell (1, 0, 0); its +x neighbour is in root child 1
  NeighborBlock3<float>& first = cache.fillFromParent(node);
  // The neighbour would be cell (2, 0, 0), the first child of root child 1, which has not been
  // split yet.
  EXPECT_EQ(first.at(1, 0, 0), nullptr);

  // The missing neighbour now exists, but level 2 is still centred on node, so both calls below
  // return the old block with its null entry. Code that splits nodes between lookups has to expect
  // this.
  root.children[1].initChildren();
  NeighborBlock3<float>& second = cache.fillFromParent(node);
  EXPECT_EQ(&second, &first);
  EXPECT_EQ(second.at(1, 0, 0), nullptr);
  EXPECT_EQ(cache.findNeighbors(node).at(1, 0, 0), nullptr);

  // Once another node of that depth has used the level, the new neighbour shows.
  cache.findNeighbors(&root.children[0].children[0]);
  EXPECT_EQ(cache.findNeighbors(node).at(1, 0, 0), &root.children[1].children[0]);
}

TEST_F(NeighborCacheTest, FindingAShallowerNodeEmptiesTheDeeperLevels) {
  growFull(2);
  Node* deep = &root.children[0].children[7];
  // Three splits take the path from depth 2 down to 5, so levels 3 to 5 are filled before the
  // lookup moves to another branch.
  for (int d = 2; d < 5; ++d) {
    deep->initChildren();
    deep = &deep->children[0];
  }
  ASSERT_EQ(deep->depth, 5);
  NeighborCache3<float> cache;
  cache.setDepth(6);
  cache.findNeighbors(deep);
  EXPECT_GT(nonNullCount(cache.levels[5]), 1);

  Node* other = &root.children[6].children[3];
  other->initChildren();
  // This node has depth 3. Levels 4 to 6 must be emptied, because level 5 still describes the
  // surroundings of a node in the branch just left.
  cache.findNeighbors(&other->children[2]);
  EXPECT_EQ(cache.levels[3].neighbors[13], &other->children[2]);
  for (int l = 4; l <= 6; ++l) EXPECT_EQ(nonNullCount(cache.levels[l]), 0) << l;
  // The ancestors' levels now belong to the new node's ancestors.
  EXPECT_EQ(cache.levels[2].neighbors[13], other);
}

TEST_F(NeighborCacheTest, CreatingWithTheFullWindowSplitsTheParentsNeighbours) {
  root.initChildren();
  root.children[0].initChildren();
  NeighborCache3<float> cache;
  cache.setDepth(2);
  // This cell touches the centre of the root cube. Its 27 neighbours span the cells 0 to 2 along
  // each axis and so lie in all eight root children.
  Node* node = &root.children[0].children[7];  // cell (1, 1, 1)
  cache.findNeighbors(&root.children[0]);       // the parent's level is current
  // The second argument is the lowest offset allowed when stepping to the parent's neighbours; -1
  // admits all of them.
  const NeighborBlock3<float>& block = cache.createNeighbors(node, -1);
  EXPECT_EQ(nonNullCount(block), 27);
  for (int c = 0; c < 8; ++c) EXPECT_NE(root.children[c].children, nullptr) << c;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const Node* n = block.at(dx, dy, dz);
        EXPECT_EQ(n->depth, 2);
        EXPECT_EQ(n->cellIndex(0), 1 + dx);
        EXPECT_EQ(n->cellIndex(1), 1 + dy);
        EXPECT_EQ(n->cellIndex(2), 1 + dz);
      }
  // Seven root children were split in addition to child 0, which leaves the tree full down to
  // depth 2.
  EXPECT_EQ(root.nodeCount(), 1 + 8 + 64);
}

TEST_F(NeighborCacheTest, CreatingAtTheCubeFaceLeavesOutsideEntriesNull) {
  root.initChildren();
  root.children[0].initChildren();
  NeighborCache3<float> cache;
  cache.setDepth(2);
  const NeighborBlock3<float>& block = cache.createNeighbors(&root.children[0].children[0], -1);
  // From cell (0, 0, 0) the offset -1 leaves the cube along each axis, so 2 * 2 * 2 entries
  // remain. They are all children of root child 0, and no other node has to be split.
  EXPECT_EQ(nonNullCount(block), 8);
  for (int dx = 0; dx <= 1; ++dx)
    for (int dy = 0; dy <= 1; ++dy)
      for (int dz = 0; dz <= 1; ++dz) EXPECT_NE(block.at(dx, dy, dz), nullptr);
  // Only the parent itself was needed.
  for (int c = 1; c < 8; ++c) EXPECT_EQ(root.children[c].children, nullptr) << c;
}

TEST_F(NeighborCacheTest, CreatingWithTheUpperWindowUsesOffsetsZeroAndOne) {
  root.initChildren();
  root.children[1].initChildren();
  root.children[0].initChildren();  // its nodes exist but lie at offset -1 along x
  NeighborCache3<float> cache;
  cache.setDepth(2);
  Node* node = &root.children[1].children[6];  // bits x 0, y 1, z 1: cell (2, 1, 1)
  // The window 0 limits the step from parent to parent, not the offsets of the node itself. Along
  // x the node is in the lower half of its parent, so offset -1 would need the parent's lower
  // neighbour and stays null. Along y and z it is in the upper half, so offset -1 stays within the
  // parent's layer and is filled.
  NeighborBlock3<float>& block = cache.createNeighbors(node, 0);

  // Offset +1 along y and z lies in root children 3, 5 and 7, created now;
  // root child 0 (offset -1 along x) is not used.
  for (int c : {3, 5, 7}) EXPECT_NE(root.children[c].children, nullptr) << c;
  for (int c : {2, 4, 6}) EXPECT_EQ(root.children[c].children, nullptr) << c;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dz = -1; dz <= 1; ++dz) {
        const Node* n = block.at(dx, dy, dz);
        if (dx == -1) {
          EXPECT_EQ(n, nullptr) << dx << dy << dz;
          continue;
        }
        ASSERT_NE(n, nullptr) << dx << dy << dz;
        EXPECT_EQ(n->cellIndex(0), 2 + dx);
        EXPECT_EQ(n->cellIndex(1), 1 + dy);
        EXPECT_EQ(n->cellIndex(2), 1 + dz);
      }
  // Two offsets along x and three along y and z make 2 * 3 * 3 = 18.
  EXPECT_EQ(nonNullCount(block), 18);

  // The windowed level stays current for the node.
  EXPECT_EQ(&cache.fillFromParent(node), &block);
  // Cell (1, 1, 1) exists in root child 0, yet the reused level keeps its null entry. After a
  // windowed call, the full block needs the level to be centred on another node first.
  EXPECT_EQ(cache.findNeighbors(node).at(-1, 0, 0), nullptr);
}

TEST_F(NeighborCacheTest, FiveWideBlockNearTheFace) {
  growFull(2);
  NeighborCache5<float> cache;
  cache.setDepth(2);
  Node* node = &root.children[0].children[1];  // cell (1, 0, 0)
  const NeighborBlock5<float>& block = cache.findNeighbors(node);
  // x cells 0..3 (offsets -1..2), y and z cells 0..2 (offsets 0..2).
  EXPECT_EQ(nonNullCount(block), 4 * 3 * 3);
  EXPECT_EQ(block.at(-2, 0, 0), nullptr);
  EXPECT_EQ(block.at(0, -1, 0), nullptr);
  // The far corner of the block is cell (3, 2, 2), two steps away along each axis and so beyond
  // the reach of the 3-wide block.
  ASSERT_NE(block.at(2, 2, 2), nullptr);
  EXPECT_EQ(block.at(2, 2, 2)->cellIndex(0), 3);
  EXPECT_EQ(block.at(2, 2, 2)->cellIndex(2), 2);
}

TEST_F(NeighborCacheTest, NegativeDepthLeavesNoLevels) {
  NeighborCache3<float> cache;
  cache.setDepth(3);
  // Levels run from 0 to the depth inclusive, so depth 3 needs four of them and depth -1 none.
  EXPECT_EQ(cache.levels.size(), 4u);
  cache.setDepth(-1);
  EXPECT_TRUE(cache.levels.empty());
}

}  // namespace
