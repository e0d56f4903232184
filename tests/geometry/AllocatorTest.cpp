/*
 * Drives the block allocator through its public counters: requests are cut from the front of the
 * newest block, and one that does not fit the remainder opens another block. The first four tests
 * use a local pool. The last one uses the static pools inside OctNode, whose state outlives a
 * test, so it sets their block sizes before building trees.
 */
#include "geometry/Allocator.h"

#include <gtest/gtest.h>

#include "geometry/OctNode.h"

namespace {

TEST(Allocator, StartsEmptyAndResetStartsOver) {
  Allocator<OctNode<double>> pool;
  EXPECT_EQ(pool.blockSize, 0);
  EXPECT_EQ(pool.currentBlock, 0);
  EXPECT_EQ(pool.freeInBlock, 0);
  EXPECT_TRUE(pool.blocks.empty());

  pool.setBlockSize(4096);
  EXPECT_EQ(pool.blockSize, 4096);
  // No block exists yet, so the index stands one before the first; with no free nodes either, the
  // first request has to open block 0.
  EXPECT_EQ(pool.currentBlock, -1);
  EXPECT_EQ(pool.freeInBlock, 0);
  ASSERT_NE(pool.allocateElements(8), nullptr);
  pool.freeAllBlocks();
  EXPECT_EQ(pool.blockSize, 0);
  EXPECT_EQ(pool.currentBlock, 0);
  EXPECT_EQ(pool.freeInBlock, 0);
  EXPECT_TRUE(pool.blocks.empty());
}

// 512 groups of 8 use up the 4096 nodes exactly, so freeInBlock reaches 0 and the 513th request
// starts a second block.
TEST(Allocator, ABlockServes512GroupsOfEightConsecutiveNodes) {
  Allocator<OctNode<double>> pool;
  pool.setBlockSize(4096);
  for (int i = 0; i < 512; ++i) {
    OctNode<double>* group = pool.allocateElements(8);
    ASSERT_EQ(pool.blocks.size(), 1u);
    ASSERT_EQ(group, pool.blocks[0] + 8 * i);
  }
  EXPECT_EQ(pool.freeInBlock, 0);
  OctNode<double>* next = pool.allocateElements(8);
  ASSERT_EQ(pool.blocks.size(), 2u);
  EXPECT_EQ(next, pool.blocks[1]);
  EXPECT_EQ(pool.currentBlock, 1);
  EXPECT_EQ(pool.freeInBlock, 4096 - 8);
  // Handed-out nodes are constructed.
  EXPECT_EQ(next[7].data.functionIndex, -1);
  EXPECT_EQ(next[7].children, nullptr);
}

// Two groups take 16 of the 20 nodes. The 4 left cannot hold 8 consecutive nodes, so c begins the
// second block and leaves 20 - 8 = 12 free.
TEST(Allocator, TheTailTooShortForARequestIsAbandoned) {
  Allocator<OctNode<float>> pool;
  pool.setBlockSize(20);
  OctNode<float>* a = pool.allocateElements(8);
  OctNode<float>* b = pool.allocateElements(8);
  OctNode<float>* c = pool.allocateElements(8);
  EXPECT_EQ(a, pool.blocks[0]);
  EXPECT_EQ(b, pool.blocks[0] + 8);
  ASSERT_EQ(pool.blocks.size(), 2u);
  EXPECT_EQ(c, pool.blocks[1]);
  EXPECT_EQ(pool.freeInBlock, 12);
}

TEST(Allocator, RequestsBeyondTheBlockSizeFailWithAMessage) {
  Allocator<OctNode<float>> pool;
  pool.setBlockSize(4);
  testing::internal::CaptureStderr();
  EXPECT_EQ(pool.allocateElements(8), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Allocator Error, elements bigger than block-size: 8>4\n");
  EXPECT_TRUE(pool.blocks.empty());
  // An empty request also gives null and opens no block. A request of exactly the block size still
  // succeeds, even after the refused one.
  EXPECT_EQ(pool.allocateElements(0), nullptr);
  EXPECT_TRUE(pool.blocks.empty());
  EXPECT_NE(pool.allocateElements(4), nullptr);
}

TEST(Allocator, ResettingOneRealTypeLeavesTheOtherAlone) {
  OctNode<double>::allocatorEnabled = 1;
  OctNode<double>::nodeAllocator.setBlockSize(OctNode<double>::nodesPerBlock);
  OctNode<float>::allocatorEnabled = 1;
  OctNode<float>::nodeAllocator.setBlockSize(OctNode<float>::nodesPerBlock);

  OctNode<double> doubleRoot;
  doubleRoot.initChildren();
  doubleRoot.children[4].initChildren();
  doubleRoot.children[4].children[1].data.itemEnd = 17;
  OctNode<float> floatRoot;
  floatRoot.initChildren();
  ASSERT_EQ(OctNode<float>::nodeAllocator.blocks.size(), 1u);
  OctNode<double>* doubleBlock = OctNode<double>::nodeAllocator.blocks[0];

  OctNode<float>::nodeAllocator.setBlockSize(OctNode<float>::nodesPerBlock);
  EXPECT_TRUE(OctNode<float>::nodeAllocator.blocks.empty());
  ASSERT_EQ(OctNode<double>::nodeAllocator.blocks.size(), 1u);
  EXPECT_EQ(OctNode<double>::nodeAllocator.blocks[0], doubleBlock);
  // Two splits took 8 nodes each. The root is a local variable outside the pool, which is why
  // nodeCount gives 17 while the pool has handed out 16.
  EXPECT_EQ(OctNode<double>::nodeAllocator.freeInBlock, 4096 - 16);
  EXPECT_EQ(doubleRoot.nodeCount(), 17);
  EXPECT_EQ(doubleRoot.children[4].children[1].data.itemEnd, 17);
}

}  // namespace
