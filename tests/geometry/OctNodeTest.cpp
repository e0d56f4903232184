/*
 * Checks how an octree node grows eight children, numbers its cells, counts and walks its subtree,
 * and gets its memory. Cases grow a tree by calling initChildren from the root downwards, then
 * compare fields or walk results with values worked out by hand or by a plain recursive walk. The
 * allocator and its flag are static per real type, so the fixture resets the double pair before
 * each test. The last two cases use float nodes, which leaves the double pool untouched.
 */
#include "geometry/OctNode.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Every test grows its tree from a freshly reset allocator, as a tree's
// constructor does.
class OctNodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Both statics are shared by every double node in the process. The reset makes the next group
    // start at blocks[0], which the allocator test below relies on whatever ran before it.
    OctNode<double>::allocatorEnabled = 1;
    OctNode<double>::nodeAllocator.setBlockSize(OctNode<double>::nodesPerBlock);
  }
  OctNode<double> root;
};

using Node = OctNode<double>;

// The stored offset is the cell index plus 2^depth - 1, so the two arrays check the encoding and
// its decoding separately. At depth 2 the bias is 3, and cell (3, 0, 2) is stored as (6, 3, 5).
void expectCell(const Node& node, int depth, std::array<int, 3> offsets, std::array<int, 3> cells) {
  EXPECT_EQ(node.depth, depth);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(node.offset[axis], offsets[axis]) << axis;
    EXPECT_EQ(node.cellIndex(axis), cells[axis]) << axis;
  }
}

// Independent reference for the iterative walk: it recurses from parent to children and needs no
// parent links, so a mistake in climbing back up cannot hide in both.
void collectPreorder(Node* node, std::vector<Node*>& out) {
  out.push_back(node);
  if (node->children)
    for (int c = 0; c < 8; ++c) collectPreorder(&node->children[c], out);
}

TEST_F(OctNodeTest, FreshNodeIsAnEmptyRoot) {
  EXPECT_EQ(root.parent, nullptr);
  EXPECT_EQ(root.children, nullptr);
  EXPECT_EQ(root.depth, 0);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(root.offset[axis], 0);
    EXPECT_EQ(root.cellIndex(axis), 0);
  }
  EXPECT_EQ(root.data.itemStart, 0);
  EXPECT_EQ(root.data.itemEnd, 0);
  // -1 marks an index not yet assigned, since 0 would be a valid one.
  EXPECT_EQ(root.data.functionIndex, -1);
  EXPECT_EQ(root.data.spare, -1);
}

TEST_F(OctNodeTest, RootChildrenHaveDepthOneAndOffsetsByTheirBits) {
  EXPECT_EQ(root.initChildren(), 1);
  for (int c = 0; c < 8; ++c) {
    const Node& child = root.children[c];
    EXPECT_EQ(child.parent, &root);
    EXPECT_EQ(child.children, nullptr);
    EXPECT_EQ(child.depth, 1);
    // Bit 0 of the child number picks the upper half in x, bit 1 in y and bit 2 in z. Child 6 is
    // binary 110, so its cell is (0, 1, 1).
    const int bits[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(child.offset[axis], 1 + bits[axis]) << c;
      EXPECT_EQ(child.cellIndex(axis), bits[axis]) << c;
    }
    EXPECT_EQ(child.data.functionIndex, -1);
  }
}

TEST_F(OctNodeTest, DeeperChildrenEncodeTheirCellIndices) {
  // Cell (3, 0, 2) at depth 2: child 5 (x and z upper) of the root, then
  // its child 1 (x upper).
  root.initChildren();
  root.children[5].initChildren();
  Node& node = root.children[5].children[1];
  expectCell(node, 2, {6, 3, 5}, {3, 0, 2});
  // Each level doubles the index and adds the child's bit: (3, 0, 2) with child 5 gives (7, 0, 5).
  // The bias at depth 3 is 7, hence offsets (14, 7, 12).
  node.initChildren();
  expectCell(node.children[5], 3, {14, 7, 12}, {7, 0, 5});
}

TEST_F(OctNodeTest, DeepestNodesKeepTheirCellIndices) {
  // Down the upper corner to the deepest depth: the stored offsets reach
  // 2^15 - 2 and still decode.
  Node* node = &root;
  // Child 7 is the upper half on all three axes, so each step sets one more low bit of every index
  // and gives the largest offset its depth can have.
  for (int d = 0; d < Node::maxDepth; ++d) {
    node->initChildren();
    node = &node->children[7];
  }
  EXPECT_EQ(node->depth, Node::maxDepth);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(node->offset[axis], 32766);
    EXPECT_EQ(node->cellIndex(axis), (1 << Node::maxDepth) - 1);
  }
}

TEST_F(OctNodeTest, HeightLeafAndNodeCounts) {
  EXPECT_EQ(root.subtreeHeight(), 0);
  EXPECT_EQ(root.leafCount(), 1);
  EXPECT_EQ(root.nodeCount(), 1);

  root.initChildren();
  EXPECT_EQ(root.subtreeHeight(), 1);
  EXPECT_EQ(root.leafCount(), 8);
  EXPECT_EQ(root.nodeCount(), 9);

  // A deeper branch in the last child: the height is the largest, not the
  // first child's.
  root.children[7].initChildren();
  root.children[7].children[2].initChildren();
  // The counts follow from three splits. Each split turns one leaf into eight, so leaves go 1, 8,
  // 15, 22, while nodes grow by eight a time to 25.
  EXPECT_EQ(root.subtreeHeight(), 3);
  EXPECT_EQ(root.leafCount(), 7 + 7 + 8);
  EXPECT_EQ(root.nodeCount(), 1 + 8 + 8 + 8);
  EXPECT_EQ(root.children[7].subtreeHeight(), 2);
  EXPECT_EQ(root.children[0].subtreeHeight(), 0);
}

TEST_F(OctNodeTest, PreorderWalkVisitsTheSubtreeOnly) {
  root.initChildren();
  root.children[2].initChildren();
  root.children[2].children[7].initChildren();
  root.children[2].children[0].initChildren();
  root.children[3].initChildren();

  // The four starts cover the whole tree, an inner node, a last sibling with children, and a leaf.
  // For the inner starts the walk must stop at walkRoot and not climb on to children[3], which
  // follows them in the full tree.
  for (Node* walkRoot : {&root, &root.children[2], &root.children[2].children[7], &root.children[7]}) {
    std::vector<Node*> expected;
    collectPreorder(walkRoot, expected);
    std::vector<Node*> walked;
    for (Node* n = walkRoot; n; n = Node::nextInPreorder(walkRoot, n)) walked.push_back(n);
    EXPECT_EQ(walked, expected);
    EXPECT_EQ(Node::nextAfterSubtree(walkRoot, walkRoot), nullptr);
  }
}

TEST_F(OctNodeTest, StepPastSubtreePrunesIt) {
  root.initChildren();
  root.children[2].initChildren();
  root.children[7].initChildren();
  EXPECT_EQ(Node::nextAfterSubtree(&root, &root.children[2]), &root.children[3]);
  // A last sibling has nothing beside it, so the step climbs to children[2] and takes that node's
  // next sibling. When every ancestor up to the root is also a last sibling, the result is null.
  EXPECT_EQ(Node::nextAfterSubtree(&root, &root.children[2].children[7]), &root.children[3]);
  EXPECT_EQ(Node::nextAfterSubtree(&root, &root.children[7].children[7]), nullptr);

  int visited = 0;
  for (Node* n = &root; n;) {
    ++visited;
    // children[2] itself is still counted before the step skips its eight children, so 25 - 8 = 17
    // nodes are visited.
    n = (n == &root.children[2]) ? Node::nextAfterSubtree(&root, n) : Node::nextInPreorder(&root, n);
  }
  EXPECT_EQ(visited, root.nodeCount() - 8);
}

TEST_F(OctNodeTest, ChildrenComeFromTheAllocatorAndRegrowingKeepsTheOldGroup) {
  Allocator<Node>& pool = Node::nodeAllocator;
  root.initChildren();
  Node* first = root.children;
  EXPECT_EQ(first, pool.blocks[0]);
  first[0].initChildren();
  // Groups are handed out in sequence, eight nodes at a time, so the second starts at position 8
  // and the regrown root group at 16. Regrowing takes a fresh group and does not reuse the old
  // one, which is why 24 nodes are used up.
  EXPECT_EQ(first[0].children, pool.blocks[0] + 8);
  root.initChildren();
  EXPECT_EQ(root.children, pool.blocks[0] + 16);
  // The earlier group stays intact in its block.
  EXPECT_EQ(first[0].children[3].parent, &first[0]);
  EXPECT_EQ(pool.freeInBlock, Node::nodesPerBlock - 24);
}

TEST_F(OctNodeTest, WithoutTheAllocatorNodesOwnTheirChildren) {
  // Only until a tree of this real type exists; the flag is restored so
  // other tests see it as a tree leaves it.
  const std::int32_t saved = OctNode<float>::allocatorEnabled;
  OctNode<float>::allocatorEnabled = 0;
  const std::size_t blocksBefore = OctNode<float>::nodeAllocator.blocks.size();
  {
    // The inner scope destroys the node while the flag is still 0, so creation and destruction
    // follow the same ownership rule. Restoring the flag first would break that pairing.
    OctNode<float> own;
    own.initChildren();
    own.children[3].initChildren();
    own.initChildren();  // replaces (and frees) the first children
    // Nine nodes, not seventeen, shows that the second call also dropped the group under
    // children[3].
    EXPECT_EQ(own.nodeCount(), 9);
    EXPECT_EQ(own.children[6].parent, &own);
    EXPECT_EQ(own.children[6].cellIndex(1), 1);
  }
  EXPECT_EQ(OctNode<float>::nodeAllocator.blocks.size(), blocksBefore);
  OctNode<float>::allocatorEnabled = saved;
}

TEST(OctNodeDeathTest, ChildrenThatCannotBeHadEndTheProcess) {
  // The flag is on but the allocator was released (block size 0).
  EXPECT_EXIT(
      {
        OctNode<float>::allocatorEnabled = 1;
        OctNode<float>::nodeAllocator.freeAllBlocks();
        OctNode<float> node;
        node.initChildren();
      },
      testing::ExitedWithCode(1),
      "^Allocator Error, elements bigger than block-size: 8>0\nFailed to initialize children in OctNode::initChildren\n$");
}

}  // namespace
