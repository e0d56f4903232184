// Clipping the placed triangles into the finest cells: every node below the
// finest depth cuts the polygons that reach it by its three mid-planes and
// hands the pieces to its children; a finest node triangulates the pieces
// it receives and keeps its own triangles unchanged.
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/PolygonSplit.h"
#include "geometry/PolygonTriangulator.h"
#include "solver/ChunkedArray.h"
#include "solver/ColorOctree.h"

// A list of polygons whose slots, with their index buffers, are reused from
// one node to the next, so clipping allocates only while the lists grow.
template <int Degree, class Real>
struct ColorOctree<Degree, Real>::PolygonList {
  std::vector<ClipPolygon> slots;
  std::size_t count = 0;

  void clear() { count = 0; }
  // The next slot, its old indices still in it.
  ClipPolygon& append() {
    if (count == slots.size()) slots.emplace_back();
    return slots[count++];
  }
};

// Everything one clipping pass shares between the nodes.
template <int Degree, class Real>
struct ColorOctree<Degree, Real>::ClipPass {
  ClipPass(const std::vector<Triangle>& grouped, std::int32_t D)
      : groupedTriangles(grouped), finestDepth(D), childLists(static_cast<std::size_t>(D)) {}

  const std::vector<Triangle>& groupedTriangles;  // the placed triangles, grouped by node
  const std::int32_t finestDepth;
  EdgeVertexMap edgeVertices;
  ChunkedArray<Triangle> outputTriangles;
  // Per output triangle: the index in groupedTriangles of its triangle.
  ChunkedArray<std::int32_t> outputSources;
  // childLists[d][c]: the polygons a node of depth d hands to child c.
  std::vector<std::array<PolygonList, 8>> childLists;

  // Scratch of the cuts and the triangulation.
  PolygonTriangulator<Real> triangulator;
  ClipPolygon ownTriangle, xPart, yPart;
  std::vector<std::int32_t> xHalves[2], yHalves[2], zHalves[2];
  std::vector<Point3<Real>> corners;
  std::vector<Triangle> cornerTriangles;
  // Edges cut by the current node's planes that pass through its interior.
  std::vector<std::uint64_t> interiorCutEdges;
};

template <int Degree, class Real>
void ColorOctree<Degree, Real>::addTriangles(const std::vector<Triangle>& meshTriangles, std::int32_t D) {
  requireFinestDepth(D);
  NodeBucketing<Real> buckets;
  placeTriangles(meshTriangles, D, buckets);

  {
    ClipPass pass(triangles, D);
    pass.edgeVertices.reserve(triangles.size());
    PolygonList none;
    clipPolygonsToDepth(&root, none, pass);
    pass.edgeVertices = EdgeVertexMap();
    pass.outputTriangles.moveInto(triangles);
    pass.outputSources.moveInto(sourceTriangle);
  }
  for (std::int32_t& source : sourceTriangle) source = buckets.pairs[static_cast<std::size_t>(source)].itemIndex;
  // The positions grew cut by cut; they keep their size for the rest of
  // the run.
  vertexPositions.shrink_to_fit();
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::clipPolygonsToDepth(Node* node, PolygonList& inherited, ClipPass& pass) {
  const std::int32_t start = node->data.itemStart;
  const std::int32_t end = node->data.itemEnd;
  node->data.itemStart = 0;
  node->data.itemEnd = 0;
  const std::int32_t D = pass.finestDepth;
  // A node with children is always entered: items may lie below it.
  if (node->depth > D || (inherited.count == 0 && start == end && !node->children)) return;

  if (node->depth == D) {
    node->data.itemStart = static_cast<std::int32_t>(pass.outputTriangles.size());
    for (std::size_t p = 0; p < inherited.count; ++p) {
      const ClipPolygon& polygon = inherited.slots[p];
      const std::vector<std::int32_t>& v = polygon.vertexIndices;
      if (v.size() < 3) continue;
      if (v.size() == 3) {
        // A triangle triangulates to itself, (0, 1, 2).
        Triangle t;
        for (int k = 0; k < 3; ++k) t[k] = v[static_cast<std::size_t>(k)];
        pass.outputTriangles.push_back(t);
        pass.outputSources.push_back(polygon.sourceIndex);
        continue;
      }
      pass.corners.clear();
      for (std::int32_t index : v) pass.corners.push_back(vertexPositions[static_cast<std::size_t>(index)]);
      pass.triangulator.triangulate(pass.corners, pass.cornerTriangles);
      for (const Triangle& local : pass.cornerTriangles) {
        Triangle t;
        for (int k = 0; k < 3; ++k) t[k] = v[static_cast<std::size_t>(local[k])];
        pass.outputTriangles.push_back(t);
        pass.outputSources.push_back(polygon.sourceIndex);
      }
    }
    for (std::int32_t i = start; i < end; ++i) {
      pass.outputTriangles.push_back(pass.groupedTriangles[static_cast<std::size_t>(i)]);
      pass.outputSources.push_back(i);
    }
    node->data.itemEnd = static_cast<std::int32_t>(pass.outputTriangles.size());
    return;
  }

  const Point centre = nodeCentre(*node);
  if (!node->children) node->initChildren();
  std::array<PolygonList, 8>& children = pass.childLists[static_cast<std::size_t>(node->depth)];
  for (PolygonList& list : children) list.clear();

  // The edges of a polygon that a plane of this node cuts and whose
  // midpoint lies inside the node's cell, farther from its faces than the
  // rounding of cut vertices can carry a polygon out of its cell. Every
  // polygon with such an edge is cut here: a cell outside this subtree
  // cannot hold both its ends, nor can a cell inside it once the cut is
  // made. So their entries are not needed after this node's cuts.
  const double innerHalfWidth = 0.5 * (Degree == 1 ? 2.0 : 1.0) / static_cast<double>(1 << node->depth) -
                      1024.0 * static_cast<double>(std::numeric_limits<Real>::epsilon());
  auto noteInteriorCuts = [&](const ClipPolygon& polygon, int axis, Real offset) {
    const std::vector<std::int32_t>& v = polygon.vertexIndices;
    const std::size_t k = v.size();
    for (std::size_t i = 0; i < k; ++i) {
      const std::int32_t from = v[(i + k - 1) % k], to = v[i];
      const Point& a = vertexPositions[static_cast<std::size_t>(from)];
      const Point& b = vertexPositions[static_cast<std::size_t>(to)];
      if (!((a[axis] - offset) * (b[axis] - offset) < 0)) continue;
      bool inside = true;
      for (int q = 0; q < 3 && inside; ++q) {
        const double middle = 0.5 * (static_cast<double>(a[q]) + static_cast<double>(b[q]));
        inside = std::fabs(middle - static_cast<double>(centre[q])) < innerHalfWidth;
      }
      if (inside) pass.interiorCutEdges.push_back(edgeKey(from, to));
    }
  };

  static const Point planeNormals[3] = {Point(1, 0, 0), Point(0, 1, 0), Point(0, 0, 1)};
  // Cuts one polygon by x, each half by y, each quarter by z; the piece of
  // halves (hx, hy, hz) goes to child hx | hy << 1 | hz << 2.
  auto distribute = [&](const ClipPolygon& polygon) {
    noteInteriorCuts(polygon, 0, centre.x);
    splitPolygonByPlane(vertexPositions, pass.edgeVertices, polygon, planeNormals[0], centre.x, pass.xHalves[0],
                        pass.xHalves[1]);
    for (int hx = 0; hx < 2; ++hx) {
      if (pass.xHalves[hx].empty()) continue;
      pass.xPart.vertexIndices.swap(pass.xHalves[hx]);
      noteInteriorCuts(pass.xPart, 1, centre.y);
      splitPolygonByPlane(vertexPositions, pass.edgeVertices, pass.xPart, planeNormals[1], centre.y,
                          pass.yHalves[0], pass.yHalves[1]);
      for (int hy = 0; hy < 2; ++hy) {
        if (pass.yHalves[hy].empty()) continue;
        pass.yPart.vertexIndices.swap(pass.yHalves[hy]);
        noteInteriorCuts(pass.yPart, 2, centre.z);
        splitPolygonByPlane(vertexPositions, pass.edgeVertices, pass.yPart, planeNormals[2], centre.z,
                            pass.zHalves[0], pass.zHalves[1]);
        for (int hz = 0; hz < 2; ++hz) {
          if (pass.zHalves[hz].empty()) continue;
          ClipPolygon& piece = children[static_cast<std::size_t>(hx | hy << 1 | hz << 2)].append();
          piece.vertexIndices.swap(pass.zHalves[hz]);
          piece.sourceIndex = polygon.sourceIndex;
        }
      }
    }
  };
  for (std::size_t p = 0; p < inherited.count; ++p) distribute(inherited.slots[p]);
  for (std::int32_t i = start; i < end; ++i) {
    const Triangle& t = pass.groupedTriangles[static_cast<std::size_t>(i)];
    pass.ownTriangle.vertexIndices.assign(t.idx, t.idx + 3);
    pass.ownTriangle.sourceIndex = i;
    distribute(pass.ownTriangle);
  }
  // Only edges on the cell's faces can meet a polygon of another cell.
  for (std::uint64_t key : pass.interiorCutEdges) pass.edgeVertices.erase(key);
  pass.interiorCutEdges.clear();

  for (int c = 0; c < 8; ++c) clipPolygonsToDepth(node->children + c, children[static_cast<std::size_t>(c)], pass);
}

#define VELMORA_INSTANTIATE_CLIPPING(Degree, Real)                                                       \
  template void ColorOctree<Degree, Real>::addTriangles(const std::vector<Triangle>&, std::int32_t);     \
  template void ColorOctree<Degree, Real>::clipPolygonsToDepth(Node*, PolygonList&, ClipPass&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_CLIPPING)
