// The neighbourhoods that a finished tree's caches give the steps after it
// match a search from the root, in any order of asking: no level built
// while the tree grew, or by the windowed creating fill, survives.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using octreetest::Builds;
using octreetest::NodeIndex;

template <class B>
class ColorOctreeNeighborCache : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Node = typename B::Node;

  template <class Cache>
  void expectBlocksMatch(Cache& cache, const NodeIndex<Real>& index, const std::vector<const Node*>& order) {
    const int r = Cache::Block::radius;
    for (const Node* n : order) {
      const auto& block = cache.findNeighbors(const_cast<Node*>(n));
      for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
          for (int dz = -r; dz <= r; ++dz)
            ASSERT_EQ(block.at(dx, dy, dz), index.neighbor(*n, dx, dy, dz))
                << "depth " << n->depth << " cell " << n->cellIndex(0) << " " << n->cellIndex(1) << " "
                << n->cellIndex(2) << " offset " << dx << " " << dy << " " << dz;
    }
  }

  void expectCachesMatchSearch() {
    const NodeIndex<Real> index(tree->root);
    std::vector<const Node*> shuffled = index.preorder;
    for (std::size_t i = shuffled.size(); i > 1; --i)
      std::swap(shuffled[i - 1], shuffled[static_cast<std::size_t>(platform::rand()) % i]);
    // Pre-order first, as the later walks ask, with the caches as the
    // tree was finished.
    expectBlocksMatch(tree->neighborCache3, index, index.preorder);
    expectBlocksMatch(tree->neighborCache3, index, shuffled);
    if (B::degree == 2) {
      expectBlocksMatch(tree->neighborCache5, index, index.preorder);
      expectBlocksMatch(tree->neighborCache5, index, shuffled);
    }
  }

  std::unique_ptr<Tree> tree;
};
TYPED_TEST_SUITE(ColorOctreeNeighborCache, Builds);

TYPED_TEST(ColorOctreeNeighborCache, SampleTreesMatchASearchFromTheRoot) {
  using Tree = typename TypeParam::Tree;
  for (int round = 0; round < 3; ++round) {
    platform::srand(static_cast<std::uint32_t>(41 + round));
    std::vector<SurfaceSample<typename TypeParam::Real>> samples;
    std::vector<std::int32_t> sources;
    octreetest::clusteredSamples(200 + 200 * round, samples, sources);
    const int D = Tree::finestDepth(3 + round);
    this->tree = octreetest::finishedSampleTree<Tree>(samples, D, round == 2 ? 1.0 : 0.0);
    this->expectCachesMatchSearch();
  }
}

// All the data under one deep node: the walks of the set-up share that
// node's ancestors from the first data node to the last.
TYPED_TEST(ColorOctreeNeighborCache, TreeWithDataInOneSmallRegionMatchesASearchFromTheRoot) {
  using Tree = typename TypeParam::Tree;
  using Real = typename TypeParam::Real;
  platform::srand(61);
  for (const auto& box : octreetest::smallBoxes) {
    const auto samples = octreetest::boxSamples<Real>(60, box, 0.03);
    const int D = Tree::finestDepth(6);
    this->tree = octreetest::finishedSampleTree<Tree>(samples, D, 0.0);
    this->expectCachesMatchSearch();
  }
}

TYPED_TEST(ColorOctreeNeighborCache, MeshTreesMatchASearchFromTheRoot) {
  using Tree = typename TypeParam::Tree;
  for (int round = 0; round < 2; ++round) {
    platform::srand(static_cast<std::uint32_t>(51 + round));
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> meshTriangles;
    octreetest::clusteredMesh(40, 0.04, vertices, meshTriangles);
    this->tree = std::make_unique<Tree>();
    this->tree->buildFromMesh(vertices, meshTriangles, 3 + round, 1e-5);
    this->expectCachesMatchSearch();
  }
}

}  // namespace
