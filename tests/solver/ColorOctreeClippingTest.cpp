/*
 * Tests how a colour octree distributes mesh triangles over its finest cells: a triangle that
 * spans several cells is cut at their planes, and the pieces are grouped by cell. Most cases go
 * through the fixture's place step, which fills the vertex list, adds the triangles and leaves the
 * result unfinished; a few run the whole buildFromMesh instead. The checks then read the tree's
 * shared arrays: a node's item range selects entries of triangles, sourceTriangle gives the input
 * triangle behind a piece, and vertices made by cuts follow the input ones in vertexPositions.
 * Small hand-computed meshes pin down ties and limits, while random and closed meshes check area
 * and connectivity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <set>
#include <vector>

#include "tests/solver/ColorOctreeTestSupport.h"

namespace {

using octreetest::Builds;
using octreetest::triangleOf;
using octreetest::vertexAt;

template <class B>
class ColorOctreeClipping : public ::testing::Test {
 protected:
  using Tree = typename B::Tree;
  using Real = typename B::Real;
  using Point = typename B::Point;
  using Node = typename B::Node;

  // Places and clips without finishing, so that the ranges are as the
  // clipping left them.
  void place(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& meshTriangles, int D) {
    // The positions have to be in the tree before addTriangles, because the triangles refer to
    // them by index and clipping appends new vertices behind them.
    for (const MeshVertex& v : vertices)
      tree->vertexPositions.push_back(Point(static_cast<Real>(v[0]), static_cast<Real>(v[1]), static_cast<Real>(v[2])));
    tree->addTriangles(meshTriangles, D);
  }

  // The length of the cross product of two edges is the parallelogram's area, twice the
  // triangle's. The factor is left in because pieces and whole are measured the same way. The
  // edges are widened to double before the products, so float trees do not lose further precision
  // there.
  static double doubledArea(const Point& a, const Point& b, const Point& c) {
    const Point3<double> e1 = (b - a).template as<double>(), e2 = (c - a).template as<double>();
    return std::sqrt(squaredLength(cross(e1, e2)));
  }

  // The clipped triangles of a node in order, as vertex index triples.
  std::vector<Triangle> trianglesOf(const Node& node) const {
    return std::vector<Triangle>(tree->triangles.begin() + node.data.itemStart,
                                 tree->triangles.begin() + node.data.itemEnd);
  }

  // GoogleTest constructs the fixture anew for each test, so a test starts with an empty tree. A
  // test that places several meshes has to replace the tree itself, since place appends to the
  // vertices already there.
  std::unique_ptr<Tree> tree = std::make_unique<Tree>();
};
TYPED_TEST_SUITE(ColorOctreeClipping, Builds);

// Compares corner by corner, so a rotated triple such as 1, 2, 0 does not equal 0, 1, 2. A kept
// triangle must therefore keep its corner order too.
bool sameTriangle(const Triangle& a, const Triangle& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

TYPED_TEST(ColorOctreeClipping, TriangleInsideOneFinestCellIsKeptUnchanged) {
  const int D = TypeParam::Tree::finestDepth(3);  // finest cells of width 1/8 in the data cube
  // Times 8, the coordinates of vertices 1 to 3 run from 2.4 to 2.96, so all three share cell 2 on
  // every axis, [0.25, 0.375], and no plane cuts them.
  const std::vector<MeshVertex> vertices = {vertexAt(0.0, 0.0, 0.0), vertexAt(0.3, 0.31, 0.32),
                                            vertexAt(0.36, 0.3, 0.33), vertexAt(0.31, 0.36, 0.37)};
  // The first triangle only takes up index 0, so that the expected source below is 1 and cannot be
  // met by a zero-filled entry.
  this->place(vertices, {triangleOf(0, 0, 0), triangleOf(1, 2, 3)}, D);
  const auto* node = this->tree->locateLeaf(this->tree->vertexPositions[1]);
  ASSERT_EQ(node->depth, D);
  ASSERT_EQ(node->data.itemEnd - node->data.itemStart, 1);
  EXPECT_TRUE(sameTriangle(this->tree->triangles[static_cast<std::size_t>(node->data.itemStart)], triangleOf(1, 2, 3)));
  EXPECT_EQ(this->tree->sourceTriangle[static_cast<std::size_t>(node->data.itemStart)], 1);
  // No vertex beyond the four given ones means that nothing was cut.
  EXPECT_EQ(this->tree->vertexPositions.size(), 4u);
  octreetest::expectRangesPartitionItems(this->tree->root, D, this->tree->triangles.size());
}

// Three edges cross the plane, but each triangle has two cut edges. Without sharing the cut on
// edge 0-1 there would be 4 + 4 = 8 vertices instead of 7. The second triangle runs along that
// edge in the opposite direction, so the sharing must not depend on direction.
TYPED_TEST(ColorOctreeClipping, TriangleCrossingAMidPlaneIsCutAndItsNewVertexShared) {
  using Real = typename TypeParam::Real;
  const int D = TypeParam::Tree::finestDepth(3);
  // Both triangles lie in one cell of width 1/4 and cross its mid-plane
  // x = 0.375 along the shared edge 0-1; nothing else is cut.
  const std::vector<MeshVertex> vertices = {vertexAt(0.3, 0.3, 0.3), vertexAt(0.45, 0.33, 0.31),
                                            vertexAt(0.32, 0.35, 0.36), vertexAt(0.44, 0.31, 0.34)};
  this->place(vertices, {triangleOf(0, 1, 2), triangleOf(1, 0, 3)}, D);

  // Edges 0-1 and 1-2 of the first triangle and 0-3 of the second cross it.
  ASSERT_EQ(this->tree->vertexPositions.size(), 7u);
  for (std::size_t v = 4; v < 7; ++v) EXPECT_NEAR(this->tree->vertexPositions[v].x, 0.375, 1e-6);
  const auto* lower = this->tree->locateLeaf(this->tree->vertexPositions[0]);
  const auto* upper = this->tree->locateLeaf(this->tree->vertexPositions[1]);
  ASSERT_NE(lower, upper);
  ASSERT_EQ(lower->depth, D);
  ASSERT_EQ(upper->depth, D);
  // First triangle: a triangle below (corner 1 alone above gives a
  // quadrilateral below: two triangles) and one above; second triangle:
  // corner 0 alone below.
  std::multiset<std::int32_t> lowerSources, upperSources;
  // A multiset keeps repeated sources, so the comparison counts the pieces per triangle as well as
  // naming the triangles.
  for (std::int32_t l = lower->data.itemStart; l < lower->data.itemEnd; ++l)
    lowerSources.insert(this->tree->sourceTriangle[static_cast<std::size_t>(l)]);
  for (std::int32_t l = upper->data.itemStart; l < upper->data.itemEnd; ++l)
    upperSources.insert(this->tree->sourceTriangle[static_cast<std::size_t>(l)]);
  EXPECT_EQ(lowerSources, (std::multiset<std::int32_t>{0, 0, 1}));
  EXPECT_EQ(upperSources, (std::multiset<std::int32_t>{0, 1, 1}));
  // The vertex on the shared edge is used by pieces of both triangles.
  std::set<std::int32_t> sourcesUsingEdgeVertex;
  // Index 4 is the first vertex made after the four input ones, expected to be the cut on edge
  // 0-1.
  for (std::size_t l = 0; l < this->tree->triangles.size(); ++l)
    for (int k = 0; k < 3; ++k)
      if (this->tree->triangles[l][k] == 4) sourcesUsingEdgeVertex.insert(this->tree->sourceTriangle[l]);
  EXPECT_EQ(sourcesUsingEdgeVertex, (std::set<std::int32_t>{0, 1}));
  // The cut lies at (0.375 - 0.3) / (0.45 - 0.3) = 0.5 along the edge, so y = 0.3 + 0.5 * 0.03 =
  // 0.315.
  EXPECT_NEAR(this->tree->vertexPositions[4].y, Real(0.315), 1e-6);
  octreetest::expectRangesPartitionItems(this->tree->root, D, this->tree->triangles.size());
}

// A triangle lying in a cutting plane could belong to either side; clipping has to choose one, or
// its area would be lost or counted twice. Here y runs from 0.3 to 0.7, so the cut at 0.5 gives
// pieces in two cells, both with x index 1.
TYPED_TEST(ColorOctreeClipping, TriangleCutInAMidPlaneGoesToTheLowerSide) {
  const int D = TypeParam::Tree::finestDepth(2);  // finest cells of width 1/4
  // In the plane x = 0.5 and across y = 0.5, so it is placed above that
  // plane's node and clipped by it.
  const std::vector<MeshVertex> vertices = {vertexAt(0.5, 0.3, 0.3), vertexAt(0.5, 0.7, 0.3), vertexAt(0.5, 0.3, 0.35)};
  this->place(vertices, {triangleOf(0, 1, 2)}, D);
  const auto dataNodes = octreetest::expectRangesPartitionItems(this->tree->root, D, this->tree->triangles.size());
  ASSERT_EQ(dataNodes.size(), 2u);
  for (const auto* node : dataNodes) EXPECT_EQ(node->cellIndex(0), 1);  // [0.25, 0.5], not [0.5, 0.75]
}

// Counterpart of the previous case: with y and z within [0.25, 0.5] the triangle needs no cut, so
// truncation of its coordinates decides the cell and the same plane x = 0.5 now leads to the upper
// side.
TYPED_TEST(ColorOctreeClipping, TriangleInsideOneCellIsPlacedByTheCellItsCoordinatesName) {
  const int D = TypeParam::Tree::finestDepth(2);
  // Whole in a finest cell on the plane x = 0.5: trunc(4 x) = 2 names the
  // cell [0.5, 0.75], where it is kept uncut.
  const std::vector<MeshVertex> vertices = {vertexAt(0.5, 0.3, 0.3), vertexAt(0.5, 0.45, 0.3), vertexAt(0.5, 0.3, 0.45)};
  this->place(vertices, {triangleOf(0, 1, 2)}, D);
  const auto dataNodes = octreetest::expectRangesPartitionItems(this->tree->root, D, this->tree->triangles.size());
  ASSERT_EQ(dataNodes.size(), 1u);
  EXPECT_EQ(dataNodes[0]->cellIndex(0), 2);
  EXPECT_TRUE(sameTriangle(this->tree->triangles[0], triangleOf(0, 1, 2)));
}

// Truncation alone would give 4 * 1.0 = 4, one past the last cell of the data cube. The index must
// stay at 3, the cell [0.75, 1], which also holds the other corners (4 * 0.8 = 3.2).
TYPED_TEST(ColorOctreeClipping, CornerAtOneStaysInTheDataCube) {
  const int D = TypeParam::Tree::finestDepth(2);
  const std::vector<MeshVertex> vertices = {vertexAt(1.0, 1.0, 1.0), vertexAt(0.9, 1.0, 0.95), vertexAt(1.0, 0.8, 0.8)};
  this->place(vertices, {triangleOf(0, 1, 2)}, D);
  ASSERT_EQ(this->tree->triangles.size(), 1u);
  const auto* node = this->tree->locateLeaf(this->tree->vertexPositions[0]);
  EXPECT_EQ(node->depth, D);
  EXPECT_EQ(node->data.itemEnd - node->data.itemStart, 1);
  // In degree 1 trees the root is twice as wide as the data cube, so the cube has 2^(D-1) cells
  // along an axis, otherwise 2^D. Both give 3 here.
  const int last = TypeParam::degree == 1 ? (1 << (D - 1)) - 1 : (1 << D) - 1;
  EXPECT_EQ(node->cellIndex(0), last);
  if (TypeParam::degree == 1) {
    // The data cube is child 0 of the root in these trees. The other children must stay unsplit,
    // which shows that the corner at 1 did not spill over into them.
    for (int c = 1; c < 8; ++c) EXPECT_EQ(this->tree->root.children[c].children, nullptr);
  }
}

TYPED_TEST(ColorOctreeClipping, FinestDepthZeroKeepsEveryTriangleWholeInTheRoot) {
  if (TypeParam::degree != 2) GTEST_SKIP() << "a finest depth of 0 comes from depth 0 in centre-function trees";
  const std::vector<MeshVertex> vertices = {vertexAt(0.0, 0.1, 0.2), vertexAt(1.0, 0.5, 0.2), vertexAt(0.3, 1.0, 0.9)};
  auto& tree = *this->tree;
  // The two triangles have the same corners in opposite order. Both must survive with their own
  // order and source, so coinciding triangles are not merged.
  tree.buildFromMesh(vertices, {triangleOf(0, 1, 2), triangleOf(2, 1, 0)}, 0, 0.0);
  EXPECT_EQ(tree.root.children, nullptr);
  EXPECT_EQ(tree.root.data.itemStart, 0);
  EXPECT_EQ(tree.root.data.itemEnd, 2);
  EXPECT_EQ(tree.vertexPositions.size(), 3u);
  EXPECT_TRUE(sameTriangle(tree.triangles[0], triangleOf(0, 1, 2)));
  EXPECT_TRUE(sameTriangle(tree.triangles[1], triangleOf(2, 1, 0)));
  EXPECT_EQ(tree.sourceTriangle, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(tree.functionCount, (std::vector<std::int32_t>{1}));
  EXPECT_EQ(tree.root.data.functionIndex, 0);
}

// An empty mesh is valid input: the vertex is still stored, but no node is split, and
// functionCount still has an entry for each depth from 0 to the finest, all zero.
TYPED_TEST(ColorOctreeClipping, NoTrianglesLeaveTheBareRoot) {
  auto& tree = *this->tree;
  EXPECT_EQ(tree.buildFromMesh({vertexAt(0.5, 0.5, 0.5)}, {}, 4, 1e-5), 1);
  EXPECT_EQ(tree.root.children, nullptr);
  EXPECT_TRUE(tree.triangles.empty());
  EXPECT_TRUE(tree.sourceTriangle.empty());
  EXPECT_TRUE(tree.triangleNormals.empty());
  EXPECT_EQ(tree.vertexPositions.size(), 1u);
  EXPECT_EQ(tree.functionCount, std::vector<std::int32_t>(static_cast<std::size_t>(TypeParam::Tree::finestDepth(4)) + 1, 0));
}

TYPED_TEST(ColorOctreeClipping, NormalsAreUnitOrZeroForADegenerateTriangle) {
  using Real = typename TypeParam::Real;
  auto& tree = *this->tree;
  const std::vector<MeshVertex> vertices = {vertexAt(0.1, 0.1, 0.1), vertexAt(0.7, 0.1, 0.1), vertexAt(0.1, 0.4, 0.1),
                                            vertexAt(0.3, 0.3, 0.3)};
  // The first and last triangles have the same corners with opposite winding, so their normals
  // point to +z and -z. The middle one repeats a corner, so its cross product is zero and dividing
  // by its length must be avoided.
  tree.buildFromMesh(vertices, {triangleOf(0, 1, 2), triangleOf(3, 3, 0), triangleOf(0, 2, 1)}, 2, 1e-5);
  // Normals are stored per input triangle, not per clipped piece, so their number stays 3 however
  // often the triangles are cut.
  ASSERT_EQ(tree.triangleNormals.size(), 3u);
  // The normal is n times 1 / |n|, which need not round to exactly 1.
  EXPECT_EQ(tree.triangleNormals[0].x, Real(0));
  EXPECT_EQ(tree.triangleNormals[0].y, Real(0));
  EXPECT_NEAR(tree.triangleNormals[0].z, 1.0, 1e-7);
  EXPECT_EQ(tree.triangleNormals[1], (Point3<Real>(0, 0, 0)));
  EXPECT_NEAR(tree.triangleNormals[2].z, -1.0, 1e-7);
  EXPECT_FALSE(tree.usePointSamples);
}

// Random meshes: the pieces of every triangle cover it exactly, each piece
// lies in its finest cell, and the groups follow the tree's pre-order.
TYPED_TEST(ColorOctreeClipping, PiecesTileEveryTriangleInsideTheirCells) {
  using Real = typename TypeParam::Real;
  using Tree = typename TypeParam::Tree;
  for (int round = 0; round < 3; ++round) {
    platform::srand(static_cast<std::uint32_t>(11 + round));
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> meshTriangles;
    octreetest::clusteredMesh(150, round == 0 ? 0.02 : 0.12, vertices, meshTriangles);
    const int D = Tree::finestDepth(3 + round);
    // A new tree for each round, because indices in the new mesh start at 0 and would otherwise
    // refer to the previous round's vertices.
    this->tree = std::make_unique<Tree>();
    this->place(vertices, meshTriangles, D);
    auto& tree = *this->tree;

    const auto dataNodes = octreetest::expectRangesPartitionItems(tree.root, D, tree.triangles.size());
    // Each range must begin where the one before it ended, starting from 0, so the items of
    // consecutive data nodes are adjacent without gaps.
    std::int32_t next = 0;
    for (const auto* node : dataNodes) {
      EXPECT_EQ(node->data.itemStart, next) << "groups in pre-order";
      next = node->data.itemEnd;
    }
    ASSERT_EQ(tree.sourceTriangle.size(), tree.triangles.size());
    // Sums the doubled area of the pieces per input triangle. A lost piece makes the sum too small
    // and a duplicated one too large.
    std::vector<double> area(meshTriangles.size(), 0.0);
    // The root spans 2 in degree 1 trees and 1 otherwise, so the width is that span over 2^D. The
    // slack admits the rounding of cut vertices that lie on a cell's boundary.
    const double cell = (TypeParam::degree == 1 ? 2.0 : 1.0) / (1 << D);
    const double slack = TypeParam::degree == 1 || std::is_same<Real, float>::value ? 1e-6 : 1e-12;
    for (const auto* node : dataNodes) {
      for (std::int32_t l = node->data.itemStart; l < node->data.itemEnd; ++l) {
        const Triangle& t = tree.triangles[static_cast<std::size_t>(l)];
        const std::int32_t source = tree.sourceTriangle[static_cast<std::size_t>(l)];
        ASSERT_GE(source, 0);
        ASSERT_LT(static_cast<std::size_t>(source), meshTriangles.size());
        for (int k = 0; k < 3; ++k) {
          ASSERT_GE(t[k], 0);
          ASSERT_LT(static_cast<std::size_t>(t[k]), tree.vertexPositions.size());
          const auto& p = tree.vertexPositions[static_cast<std::size_t>(t[k])];
          for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GE(static_cast<double>(p[axis]), node->cellIndex(axis) * cell - slack);
            EXPECT_LE(static_cast<double>(p[axis]), (node->cellIndex(axis) + 1) * cell + slack);
          }
        }
        area[static_cast<std::size_t>(source)] +=
            this->doubledArea(tree.vertexPositions[static_cast<std::size_t>(t[0])],
                              tree.vertexPositions[static_cast<std::size_t>(t[1])],
                              tree.vertexPositions[static_cast<std::size_t>(t[2])]);
      }
    }
    for (std::size_t s = 0; s < meshTriangles.size(); ++s) {
      const Triangle& t = meshTriangles[s];
      // The input vertices keep their indices after clipping, so the original triangle can still
      // be measured from the tree's own positions.
      const double whole = this->doubledArea(tree.vertexPositions[static_cast<std::size_t>(t[0])],
                                             tree.vertexPositions[static_cast<std::size_t>(t[1])],
                                             tree.vertexPositions[static_cast<std::size_t>(t[2])]);
      // The tolerance scales with the triangle's area, so small triangles are held to the same
      // relative accuracy as large ones.
      EXPECT_NEAR(area[s], whole, whole * (std::is_same<Real, float>::value ? 1e-4 : 1e-9)) << "triangle " << s;
    }
  }
}

// A closed mesh stays closed: every vertex made on a cut edge is shared by
// all the pieces along that edge, so each edge of the clipped triangles is
// used exactly twice, once in each direction.
TYPED_TEST(ColorOctreeClipping, ClippedClosedMeshHasNoCracks) {
  // An octahedron around an off-centre point, its faces split into four.
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> meshTriangles;
  // The corners stay within the unit cube, between 0.07 and 0.95, and none of their coordinates is
  // a multiple of the finest cell width, 1/16.
  const double c[3] = {0.52, 0.47, 0.55}, r = 0.4;
  const double corners[6][3] = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
  for (const auto& corner : corners) vertices.push_back(vertexAt(c[0] + corner[0], c[1] + corner[1], c[2] + corner[2]));
  // All faces are wound consistently: neighbours traverse a shared edge in opposite directions,
  // such as 2 to 4 in the first face and 4 to 2 in the second. The check for twins below relies on
  // this.
  const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::map<std::pair<int, int>, std::int32_t> midpoints;
  auto midpoint = [&](int a, int b) {
    // Ordering the two ends makes both faces at an edge find the same midpoint. Separate midpoints
    // would open the mesh before any clipping.
    const auto key = std::make_pair(std::min(a, b), std::max(a, b));
    auto found = midpoints.find(key);
    if (found != midpoints.end()) return found->second;
    const MeshVertex& va = vertices[static_cast<std::size_t>(a)];
    const MeshVertex& vb = vertices[static_cast<std::size_t>(b)];
    // The new vertex is computed before push_back may reallocate the list; va and vb must not be
    // used after this line. The small shift moves the midpoint off the straight edge, and since it
    // is shared, the surface remains closed.
    vertices.push_back(vertexAt((va[0] + vb[0]) / 2 + 0.013, (va[1] + vb[1]) / 2 - 0.007, (va[2] + vb[2]) / 2 + 0.011));
    return midpoints[key] = static_cast<std::int32_t>(vertices.size() - 1);
  };
  for (const auto& f : faces) {
    // Each face becomes three corner triangles and a middle one, all with the face's winding,
    // giving 8 * 4 = 32 triangles.
    const std::int32_t ab = midpoint(f[0], f[1]), bc = midpoint(f[1], f[2]), ca = midpoint(f[2], f[0]);
    meshTriangles.push_back(triangleOf(f[0], ab, ca));
    meshTriangles.push_back(triangleOf(ab, f[1], bc));
    meshTriangles.push_back(triangleOf(ca, bc, f[2]));
    meshTriangles.push_back(triangleOf(ab, bc, ca));
  }
  const int D = TypeParam::Tree::finestDepth(4);
  this->place(vertices, meshTriangles, D);
  // Far more pieces than the 32 input triangles, so the edge check really covers cut edges.
  ASSERT_GT(this->tree->triangles.size(), 500u);
  std::map<std::pair<std::int32_t, std::int32_t>, int> directed;
  // Counts edges by direction. If one side of a cut used a different vertex, or had a vertex in
  // the middle of its neighbour's edge, some edge would lack its reverse.
  for (const Triangle& t : this->tree->triangles)
    for (int k = 0; k < 3; ++k) ++directed[std::make_pair(t[k], t[(k + 1) % 3])];
  for (const auto& edge : directed) {
    EXPECT_EQ(edge.second, 1) << "edge " << edge.first.first << "-" << edge.first.second;
    const auto back = directed.find(std::make_pair(edge.first.second, edge.first.first));
    EXPECT_TRUE(back != directed.end() && back->second == 1)
        << "edge " << edge.first.first << "-" << edge.first.second << " has no twin";
  }
}

// The large triangle across the cube is placed in the root (or the data
// cube's node) and cut at every level.
TYPED_TEST(ColorOctreeClipping, TriangleAcrossTheCubeIsCutAtEveryLevel) {
  const int D = TypeParam::Tree::finestDepth(3);
  const std::vector<MeshVertex> vertices = {vertexAt(0.05, 0.1, 0.2), vertexAt(0.95, 0.3, 0.6),
                                            vertexAt(0.4, 0.9, 0.95)};
  this->place(vertices, {triangleOf(0, 1, 2)}, D);
  const auto dataNodes = octreetest::expectRangesPartitionItems(this->tree->root, D, this->tree->triangles.size());
  // Guards against a triangle that is cut only near the top, which would reach just a few finest
  // cells.
  EXPECT_GT(dataNodes.size(), 20u);
  for (std::int32_t source : this->tree->sourceTriangle) EXPECT_EQ(source, 0);
  // Both ends of the triangle reach finest cells.
  EXPECT_EQ(this->tree->locateLeaf(this->tree->vertexPositions[0])->depth, D);
  EXPECT_EQ(this->tree->locateLeaf(this->tree->vertexPositions[2])->depth, D);
}

}  // namespace
