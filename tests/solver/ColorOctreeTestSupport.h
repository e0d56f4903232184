// Helpers of the colour octree tests: the four builds as test types, an
// index of a tree's nodes by depth and cell for brute-force look-ups, and
// small random inputs.
#ifndef VELMORA_TESTS_SOLVER_COLOROCTREETESTSUPPORT_H
#define VELMORA_TESTS_SOLVER_COLOROCTREETESTSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/MeshTypes.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"

namespace octreetest {

template <int D, class R>
struct Build {
  static constexpr int degree = D;
  using Real = R;
  using Tree = ColorOctree<D, R>;
  using Node = OctNode<R>;
  using Point = Point3<R>;
};

using Builds = ::testing::Types<Build<1, float>, Build<1, double>, Build<2, float>, Build<2, double>>;
// The corner-function builds alone.
using CornerBuilds = ::testing::Types<Build<1, float>, Build<1, double>>;

// Every node of a tree by depth and cell index, found by walking it whole.
template <class Real>
class NodeIndex {
 public:
  explicit NodeIndex(const OctNode<Real>& root) {
    for (const OctNode<Real>* n = &root; n; n = OctNode<Real>::nextInPreorder(&root, n)) {
      nodes_[key(n->depth, n->cellIndex(0), n->cellIndex(1), n->cellIndex(2))] = n;
      preorder.push_back(n);
    }
  }

  // The node of that depth and cell, or null (also outside 0 .. 2^depth - 1).
  const OctNode<Real>* find(int depth, int i, int j, int k) const {
    const int cells = 1 << depth;
    if (i < 0 || j < 0 || k < 0 || i >= cells || j >= cells || k >= cells) return nullptr;
    auto found = nodes_.find(key(depth, i, j, k));
    return found == nodes_.end() ? nullptr : found->second;
  }

  // The node at offset (dx, dy, dz) from n at n's depth, or null.
  const OctNode<Real>* neighbor(const OctNode<Real>& n, int dx, int dy, int dz) const {
    return find(n.depth, n.cellIndex(0) + dx, n.cellIndex(1) + dy, n.cellIndex(2) + dz);
  }

  std::vector<const OctNode<Real>*> preorder;

 private:
  static std::uint64_t key(int depth, int i, int j, int k) {
    return (static_cast<std::uint64_t>(depth) << 48) | (static_cast<std::uint64_t>(i) << 32) |
           (static_cast<std::uint64_t>(j) << 16) | static_cast<std::uint64_t>(k);
  }
  std::unordered_map<std::uint64_t, const OctNode<Real>*> nodes_;
};

// A finished tree over the samples (all from input triangle 0).
template <class Tree, class Real>
std::unique_ptr<Tree> finishedSampleTree(const std::vector<SurfaceSample<Real>>& samples, int D, double cutOff) {
  auto tree = std::make_unique<Tree>();
  tree->usePointSamples = true;
  tree->addSamples(samples, std::vector<std::int32_t>(samples.size(), 0), D, false);
  EXPECT_EQ(tree->finishTree(D, cutOff), 1);
  return tree;
}

// A uniform random value in [low, high) from the program's generator.
inline double uniform(double low, double high) {
  const double u = (platform::rand() * 32768.0 + platform::rand()) / (32768.0 * 32768.0);
  return low + (high - low) * u;
}

// Samples clustered around a few random centres, so that the tree is
// refined unevenly; normals of random direction and length.
template <class Real>
void clusteredSamples(int count, std::vector<SurfaceSample<Real>>& samples, std::vector<std::int32_t>& sources) {
  samples.clear();
  sources.clear();
  double centre[4][3];
  for (auto& c : centre)
    for (double& x : c) x = uniform(0.1, 0.9);
  for (int s = 0; s < count; ++s) {
    const double* c = centre[s % 4];
    const double spread = (s % 3 == 0) ? 0.4 : 0.05;
    SurfaceSample<Real> sample;
    for (int axis = 0; axis < 3; ++axis) {
      double x = c[axis] + uniform(-spread, spread);
      x = x < 0 ? 0 : (x > 1 ? 1 : x);
      sample.position[axis] = static_cast<Real>(x);
      sample.normal[axis] = static_cast<Real>(uniform(-1, 1));
    }
    samples.push_back(sample);
    sources.push_back(s / 2);
  }
}

// Samples in the box [corner, corner + size]^3, all of weight 0.1.
template <class Real>
std::vector<SurfaceSample<Real>> boxSamples(int count, const double (&corner)[3], double size) {
  std::vector<SurfaceSample<Real>> samples;
  for (int s = 0; s < count; ++s) {
    SurfaceSample<Real> sample;
    for (int axis = 0; axis < 3; ++axis) sample.position[axis] = static_cast<Real>(corner[axis] + uniform(0, size));
    sample.normal = Point3<Real>(Real(0.1), 0, 0);
    samples.push_back(sample);
  }
  return samples;
}

// Corners of small boxes whose samples all lie under one deep node.
constexpr double smallBoxes[2][3] = {{0.51, 0.26, 0.43}, {0.70, 0.20, 0.80}};

// A mesh of small random triangles around a few centres, positions in the
// unit cube, plus one large triangle across most of the cube.
inline void clusteredMesh(int count, double size, std::vector<MeshVertex>& vertices,
                          std::vector<Triangle>& triangles) {
  vertices.clear();
  triangles.clear();
  auto addVertex = [&](double x, double y, double z) {
    MeshVertex v;
    v[0] = static_cast<float>(x);
    v[1] = static_cast<float>(y);
    v[2] = static_cast<float>(z);
    vertices.push_back(v);
    return static_cast<std::int32_t>(vertices.size() - 1);
  };
  for (int t = 0; t < count; ++t) {
    double c[3];
    for (double& x : c) x = uniform(size, 1 - size);
    Triangle triangle;
    for (int k = 0; k < 3; ++k)
      triangle[k] = addVertex(c[0] + uniform(-size, size), c[1] + uniform(-size, size), c[2] + uniform(-size, size));
    triangles.push_back(triangle);
    // Every other triangle shares an edge with the one before.
    if (t % 2 == 1) {
      Triangle neighbor;
      neighbor[0] = triangle[1];
      neighbor[1] = triangle[0];
      neighbor[2] = addVertex(c[0] + uniform(-size, size), c[1] + uniform(-size, size), c[2] + uniform(-size, size));
      triangles.push_back(neighbor);
    }
  }
  Triangle large;
  large[0] = addVertex(0.05, 0.1, 0.2);
  large[1] = addVertex(0.95, 0.3, 0.6);
  large[2] = addVertex(0.4, 0.9, 0.95);
  triangles.push_back(large);
}

inline MeshVertex vertexAt(double x, double y, double z) {
  MeshVertex v;
  v[0] = static_cast<float>(x);
  v[1] = static_cast<float>(y);
  v[2] = static_cast<float>(z);
  return v;
}

inline Triangle triangleOf(std::int32_t a, std::int32_t b, std::int32_t c) {
  Triangle t;
  t[0] = a;
  t[1] = b;
  t[2] = c;
  return t;
}

// The item ranges after placement: only nodes of depth D carry items, the
// data nodes' ranges partition 0 .. itemCount - 1, and no node keeps a
// bucket number. Returns the data nodes in pre-order.
template <class Real>
std::vector<const OctNode<Real>*> expectRangesPartitionItems(const OctNode<Real>& root, int D,
                                                             std::size_t itemCount) {
  std::vector<const OctNode<Real>*> dataNodes;
  std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
  for (const OctNode<Real>* n = &root; n; n = OctNode<Real>::nextInPreorder(&root, n)) {
    EXPECT_EQ(n->data.functionIndex, -1);
    if (n->depth != D) {
      EXPECT_EQ(n->data.itemStart, 0);
      EXPECT_EQ(n->data.itemEnd, 0);
      continue;
    }
    EXPECT_LE(n->data.itemStart, n->data.itemEnd);
    if (n->data.itemStart == n->data.itemEnd) continue;
    dataNodes.push_back(n);
    ranges.emplace_back(n->data.itemStart, n->data.itemEnd);
  }
  std::sort(ranges.begin(), ranges.end());
  std::int32_t next = 0;
  for (const auto& range : ranges) {
    EXPECT_EQ(range.first, next);
    next = range.second;
  }
  EXPECT_EQ(static_cast<std::size_t>(next), itemCount);
  return dataNodes;
}

}  // namespace octreetest

#endif
