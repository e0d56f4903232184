/*
 * Checks how addSamples spreads point samples over the nodes of an octree, for every degree and
 * precision in Builds. Each test sets usePointSamples, calls addSamples once on the fixture's tree
 * and reads the outcome from samples, sourceTriangle and the nodes' item ranges. The two arrays
 * run in parallel, and a finest node owns the entries from itemStart up to but not including
 * itemEnd. finishTree is not called, and expectRangesPartitionItems depends on that, because it
 * wants functionIndex to be -1 in every node.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tests/solver/ColorOctreeTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using octreetest::Builds;

template <class B>
class ColorOctreeSamples : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Point = typename B::Point;
  using Sample = SurfaceSample<Real>;

  // The weight is stored as the length of the normal, here along z, so samples of different weight
  // can also be told apart by their normals.
  static Sample sampleAt(double x, double y, double z, double weight = 1) {
    Sample s;
    s.position = Point(static_cast<Real>(x), static_cast<Real>(y), static_cast<Real>(z));
    s.normal = Point(0, 0, static_cast<Real>(weight));
    return s;
  }

  // gtest constructs a new fixture for each test, so every test starts from an untouched tree.
  std::unique_ptr<Tree> tree = std::make_unique<Tree>();
};
TYPED_TEST_SUITE(ColorOctreeSamples, Builds);

// With cells of width 1/8, samples 0 and 3 fall in cell (7, 7, 7), samples 1 and 2 in (0, 0, 0)
// and sample 4 in (4, 2, 5). The groups follow their first members 0, 1 and 4, which gives the
// ranges 0..2, 2..4 and 4..5.
TYPED_TEST(ColorOctreeSamples, SamplesAreGroupedByNodeInOrderOfFirstArrival) {
  const int D = TypeParam::Tree::finestDepth(3);
  // Samples 0 and 3 share a finest cell, so do 1 and 2; sample 4 is alone.
  std::vector<typename TestFixture::Sample> samples = {
      this->sampleAt(0.9, 0.9, 0.9, 1), this->sampleAt(0.1, 0.1, 0.1, 2), this->sampleAt(0.11, 0.1, 0.12, 3),
      this->sampleAt(0.91, 0.92, 0.9, 4), this->sampleAt(0.5, 0.3, 0.7, 5)};
  // Each source is the sample's input index plus 10, so subtracting 10 from a placed source finds
  // the input sample it came from.
  const std::vector<std::int32_t> sources = {10, 11, 12, 13, 14};
  this->tree->usePointSamples = true;
  this->tree->addSamples(samples, sources, D, false);

  const std::vector<std::int32_t> expectedSources = {10, 13, 11, 12, 14};
  ASSERT_EQ(this->tree->samples.size(), 5u);
  EXPECT_EQ(this->tree->sourceTriangle, expectedSources);
  for (std::size_t l = 0; l < 5; ++l) {
    const auto& sample = samples[static_cast<std::size_t>(expectedSources[l] - 10)];
    EXPECT_EQ(this->tree->samples[l].position, sample.position);
    EXPECT_EQ(this->tree->samples[l].normal, sample.normal);
  }
  const auto* first = this->tree->locateLeaf(samples[0].position);
  ASSERT_EQ(first->depth, D);
  EXPECT_EQ(first->data.itemStart, 0);
  EXPECT_EQ(first->data.itemEnd, 2);
  const auto* second = this->tree->locateLeaf(samples[1].position);
  EXPECT_EQ(second->data.itemStart, 2);
  EXPECT_EQ(second->data.itemEnd, 4);
  EXPECT_EQ(this->tree->locateLeaf(samples[4].position)->data.itemStart, 4);
  octreetest::expectRangesPartitionItems(this->tree->root, D, 5);
}

TYPED_TEST(ColorOctreeSamples, EverySampleSitsInTheFinestNodeThatContainsIt) {
  const int D = TypeParam::Tree::finestDepth(5);
  // clusteredSamples draws from this generator, so the seed has to be set first for the samples to
  // repeat from run to run.
  platform::srand(3);
  std::vector<typename TestFixture::Sample> samples;
  std::vector<std::int32_t> sources;
  octreetest::clusteredSamples(3000, samples, sources);
  // Samples on mid-planes and faces of the data cube, too.
  samples.push_back(this->sampleAt(0.5, 0.25, 1.0));
  samples.push_back(this->sampleAt(0.0, 1.0, 0.5));
  sources.push_back(7);
  sources.push_back(8);
  this->tree->usePointSamples = true;
  this->tree->addSamples(samples, sources, D, false);

  ASSERT_EQ(this->tree->samples.size(), samples.size());
  ASSERT_EQ(this->tree->sourceTriangle.size(), samples.size());
  octreetest::expectRangesPartitionItems(this->tree->root, D, samples.size());
  for (const auto* node : octreetest::NodeIndex<typename TypeParam::Real>(this->tree->root).preorder) {
    // Nodes above the finest depth have the empty range 0..0, so the loop body runs for finest
    // nodes alone.
    for (std::int32_t l = node->data.itemStart; l < node->data.itemEnd; ++l) {
      const auto& placed = this->tree->samples[static_cast<std::size_t>(l)];
      EXPECT_EQ(this->tree->locateLeaf(placed.position), node);
      std::int32_t offsets[3];
      // A second route to the same cell: the offsets computed from the position must match the
      // node's indices, also for coordinates of exactly 0 or 1.
      this->tree->locateOffsets(placed.position, D, offsets);
      for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(offsets[axis], node->cellIndex(axis));
    }
  }
  // The placed samples are a permutation of the input, each with its source.
  using Record = std::array<double, 7>;
  // Sorting removes the placement order, while repeated records still count. Widening float to
  // double is exact, so the records can be compared with plain equality.
  auto records = [](const std::vector<typename TestFixture::Sample>& list, const std::vector<std::int32_t>& from) {
    std::vector<Record> result;
    for (std::size_t k = 0; k < list.size(); ++k)
      result.push_back({static_cast<double>(list[k].position.x), static_cast<double>(list[k].position.y),
                        static_cast<double>(list[k].position.z), static_cast<double>(list[k].normal.x),
                        static_cast<double>(list[k].normal.y), static_cast<double>(list[k].normal.z),
                        static_cast<double>(from[k])});
    std::sort(result.begin(), result.end());
    return result;
  };
  EXPECT_EQ(records(samples, sources), records(this->tree->samples, this->tree->sourceTriangle));
}

TYPED_TEST(ColorOctreeSamples, NoSamplesLeaveTheBareRoot) {
  this->tree->usePointSamples = true;
  this->tree->addSamples({}, {}, TypeParam::Tree::finestDepth(4), false);
  EXPECT_EQ(this->tree->root.children, nullptr);
  EXPECT_TRUE(this->tree->samples.empty());
  EXPECT_TRUE(this->tree->sourceTriangle.empty());
  EXPECT_EQ(this->tree->root.data.itemStart, 0);
  EXPECT_EQ(this->tree->root.data.itemEnd, 0);
}

// At depth 0 the root is itself the finest node. All samples form one group, so they keep their
// input order.
TYPED_TEST(ColorOctreeSamples, FinestDepthZeroPutsEverySampleInTheRoot) {
  std::vector<typename TestFixture::Sample> samples = {this->sampleAt(0.1, 0.2, 0.3), this->sampleAt(1, 1, 1),
                                                        this->sampleAt(0.7, 0.2, 0.9)};
  this->tree->usePointSamples = true;
  this->tree->addSamples(samples, {0, 1, 2}, 0, false);
  EXPECT_EQ(this->tree->root.children, nullptr);
  EXPECT_EQ(this->tree->root.data.itemStart, 0);
  EXPECT_EQ(this->tree->root.data.itemEnd, 3);
  EXPECT_EQ(this->tree->sourceTriangle, (std::vector<std::int32_t>{0, 1, 2}));
}

TYPED_TEST(ColorOctreeSamples, ProgressBarRunsOverTheSamples) {
  std::vector<typename TestFixture::Sample> samples = {this->sampleAt(0.1, 0.2, 0.3), this->sampleAt(0.6, 0.6, 0.6)};
  // The capture has to begin before addSamples, whose last argument turns the progress bar on.
  testsupport::CaptureStdout capture;
  this->tree->usePointSamples = true;
  this->tree->addSamples(samples, {0, 1}, 3, true);
  const std::string out = capture.take();
  EXPECT_NE(out.find("Adding Samples"), std::string::npos);
  EXPECT_NE(out.find("[....................] Adding Samples"), std::string::npos);
}

}  // namespace
