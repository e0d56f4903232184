// The solver's octree: the adaptive tree on which the colour field is a sum
// of tensor-product B-splines, its one-dimensional basis, the neighbour
// caches every walk over it uses, and the surface it integrates over:
// either surface samples or the mesh triangles clipped into the finest
// cells, each with the input triangle it came from.
//
// The four builds: Degree 1 (functions at cell corners; the root cell is
// [0,2]^3 with the data cube [0,1]^3 as its child 0, finest depth = depth
// option + 1) or Degree 2 (functions at cell centres; the root cell is the
// data cube [0,1]^3, finest depth = depth option), each with float or
// double as Real.
//
// Once finished (finishTree):
// - Only nodes at the finest depth D carry items: itemStart .. itemEnd - 1
//   index `samples` (sample mode) or `triangles` (triangle mode), and the
//   same indices address `sourceTriangle`. Nodes above D have the range
//   0 .. 0. The ranges of the data nodes (depth D, non-empty range) are
//   disjoint and cover the whole item array.
// - At every depth d <= D, functionIndex is -1 or the node's function in
//   depth d's system, 0 .. functionCount[d] - 1, numbered consecutively in
//   pre-order (children 0 to 7).
// - The depth-D functions that are not zero on a data node's cell belong to
//   its 2x2x2 (offsets 0, 1; Degree 1) or 3x3x3 (offsets -1, 0, 1; Degree 2)
//   block; every node of that block inside the root cell exists.
// - A node's function is the product of the 1-D functions
//   functionData.functions[functionData.depthStart(d) + cell index] along
//   the three axes.
//
// The tree's nodes come from the process-wide node allocator of Real:
// constructing a tree discards the nodes of every earlier tree of the same
// real type, so at most one tree per real type may be in use.
#ifndef VELMORA_SOLVER_COLOROCTREE_H
#define VELMORA_SOLVER_COLOROCTREE_H

#include <cstdint>
#include <vector>

#include "geometry/FunctionData.h"
#include "geometry/LinearColorField.h"
#include "geometry/MeshTypes.h"
#include "geometry/NeighborCache.h"
#include "geometry/OctNode.h"
#include "geometry/Point3.h"
#include "solver/DenseVector.h"
#include "solver/MultigridLevels.h"
#include "solver/NodeBucketing.h"
#include "solver/SparseMatrix.h"
#include "solver/SurfaceItemIntegrals.h"
#include "solver/TriangleGroups.h"

template <int Degree, class Real>
class ColorOctree {
  static_assert(Degree == 1 || Degree == 2, "corner (degree 1) or centre (degree 2) functions");

 public:
  using Node = OctNode<Real>;
  using Point = Point3<Real>;
  using Sample = SurfaceSample<Real>;

  // The deepest finest depth: node offsets are 16-bit.
  static constexpr int maxFinestDepth = Node::maxDepth;
  // Functions per axis that are not zero on one finest cell (2 or 3), and
  // the block offset of the first of them relative to the cell (0 or -1).
  static constexpr int blockWidth = Degree + 1;
  static constexpr int blockLow = Degree == 1 ? 0 : -1;

  // The finest depth for a value of the depth option, in the option's
  // integer type (a wider one gives it for every option value).
  template <class Int>
  static constexpr Int finestDepth(Int depthOption) {
    return Degree == 1 ? depthOption + 1 : depthOption;
  }

  // 3x3x3 neighbourhoods, one level per depth 0..D once finished; empty
  // before. finishTree leaves every level empty, so no level built while
  // the tree grew survives it.
  NeighborCache3<Real> neighborCache3;
  // 5x5x5 neighbourhoods, set up like neighborCache3 in Degree-2 trees only.
  NeighborCache5<Real> neighborCache5;
  // Once finished: D + 1 entries, entry d = number of functions at depth d.
  std::vector<std::int32_t> functionCount;
  Node root;
  // The 1-D basis for depths 0..D (set up by finishTree).
  FunctionData<Degree, double> functionData;
  // true: the surface is `samples`; false: `triangles`.
  bool usePointSamples = false;
  // Sample mode: all samples, grouped by finest node.
  std::vector<Sample> samples;
  // Triangle mode: the mesh vertex positions, then every vertex made by
  // clipping, in order of creation.
  std::vector<Point> vertexPositions;
  // Triangle mode: the unit normal of every input triangle, in input order.
  std::vector<Point> triangleNormals;
  // Triangle mode: the clipped triangles (indices into vertexPositions),
  // grouped by finest node.
  std::vector<Triangle> triangles;
  // Per sample or clipped triangle: the index of its input triangle.
  std::vector<std::int32_t> sourceTriangle;
  // The groups of the input triangles for the per-group integrals; items of
  // a triangle in no group (one without colour evidence) also add nothing to
  // the value term of the matrix. By default every triangle is in group 0.
  TriangleGroups triangleGroups;

  // An empty tree: bare root, no basis, empty caches and arrays. Switches
  // the node allocator of Real on and resets it (every earlier node of that
  // real type is destroyed).
  ColorOctree();
  // Members go in reverse order of declaration: the item arrays, the basis,
  // the root (its child blocks stay with the allocator), the counts, the
  // caches.
  ~ColorOctree() = default;
  ColorOctree(const ColorOctree&) = delete;
  ColorOctree& operator=(const ColorOctree&) = delete;

  // Point location, with strict comparisons (a point on a mid-plane belongs
  // to the lower half); the arithmetic of the descent is in Real. Points
  // with a coordinate below 0 or above 1 are outside the data cube; a
  // coordinate that is not a number goes to the lower half at every level.
  //
  // The node containing p reached by descending at most maxDepth levels,
  // stopping early at a leaf (the root for maxDepth <= 0); null outside.
  Node* locateNode(const Point& p, std::int32_t maxDepth);
  const Node* locateNode(const Point& p, std::int32_t maxDepth) const;
  // The deepest existing node containing p; null outside.
  Node* locateLeaf(const Point& p);
  const Node* locateLeaf(const Point& p) const;
  // The cell index (x, y, z) at `depth` of the cell containing p, from the
  // coordinates alone; (0, 0, 0) outside or for depth <= 0.
  void locateOffsets(const Point& p, std::int32_t depth, std::int32_t offsets[3]) const;

  // The solved colour field and the surface integrals. The field is the sum
  // over the finest functions of coefficients[functionIndex] times the
  // function; coefficients hold one colour per finest function. Integrals
  // are in doubled-area units (the unit of the sample weights), formed in
  // double and, in float trees, rounded once at the end. These read the
  // finished tree and move only the levels of neighborCache3.
  //
  // The depth-d nodes around the cell of depth d that holds p, with that
  // cell's index. Where the tree reaches depth d at p the block is the
  // cached neighbourhood of p's leaf; elsewhere each entry is found by
  // locating p moved by the offset times the cell width (null where no node
  // of depth d is there, or outside the root cell), and the centre entry is
  // then null. p outside the data cube: all null, index (0, 0, 0).
  NeighborBlock3<Real> neighborsAtPoint(const Point& p, std::int32_t d, std::int32_t cellIndex[3]);
  // The field at every vertex position (x, y, z); colours get one entry per
  // vertex, (0, 0, 0) outside the data cube. Float trees: the 1-D values in
  // double, their products rounded to float, the colour sums in float.
  void evaluateAtVertices(const std::vector<MeshVertex>& vertices, const std::vector<Point>& coefficients,
                          std::vector<Point>& colours);
  // The integral of the field over the surface (24-point rule per clipped
  // triangle, or the samples), taken over the finest nodes that carry a
  // function of their own. depth is the depth option.
  Point integrateSolution(const std::vector<Point>& coefficients, std::int32_t depth);
  // The integral over every item of its source triangle's colour field
  // (32-point rule per clipped triangle, or the samples).
  Point colorIntegral(const std::vector<LinearColorField<Real>>& fields) const;
  // The summed weight of every item: sample normal lengths, or the clipped
  // triangles' edge cross-product lengths.
  Real totalWeight() const;
  // The same three per group of triangleGroups, one entry per group, over
  // the items whose source triangle is in that group. With the default
  // groups each equals the one above, bit for bit.
  std::vector<Point> groupSolutionIntegrals(const std::vector<Point>& coefficients, std::int32_t depth);
  std::vector<Point> groupColorIntegrals(const std::vector<LinearColorField<Real>>& fields) const;
  std::vector<Real> groupWeights() const;

  // The centre of a node's cell.
  static Point nodeCentre(const Node& node);

  // Multigrid over the depths 0..D of the finished tree. The matrices are
  // row-major with one row per function of their depth.
  //
  // The restriction from depth d to depth d - 1 (1 <= d <= D): row c holds
  // the depth-d functions of coarse function c's two-scale relation, with
  // the products of the 1-D weights (1/2, 1, 1/2 or 1/4, 3/4, 3/4, 1/4),
  // positions x outermost and z innermost. Overwrites R.
  void setRestriction(std::int32_t d, RestrictionOperator<Real>& R);
  // Overwrites C with the Galerkin matrix R A R^T of depth d - 1, from the
  // matrix A of depth d (which may couple only functions whose cells lie at
  // most Degree cells apart on every axis) and the restriction R of depth
  // d. Each row holds its entries sorted by the offset of their cells (x
  // first), with every function the products reach, also where the sum is
  // exactly 0.
  void setCoarseMatrix(const SparseMatrix<Real>& A, const RestrictionOperator<Real>& R, std::int32_t d,
                       SparseMatrix<Real>& C);
  // Solves M x = b at the finest depth D (subtree height of the root) with
  // `cycles` cycles, each carrying the finest residual down to every depth
  // and then running V-cycles over depths 0..k for k = 0..D, each
  // prolonged into depth k + 1. x is resized to the finest function count
  // and zeroed first. iters < 0 counts as 0. Bit 1 of flags prints the
  // per-depth report lines on standard output. Returns the squared norms
  // of b, of the final residual M x - b and of x, the seconds spent on
  // residuals, restrictions and prolongations (transferTime), on the
  // restriction records, coarse matrices and diagonal lists (setupTime)
  // and in Gauss-Seidel (relaxTime). Raises the build's memory peak.
  void solveMultigrid(const SparseMatrix<Real>& M, const DenseVector<Point>& b, DenseVector<Point>& x,
                      std::int32_t iters, std::int32_t cycles, float relax, std::int32_t flags, double& bNorm2,
                      double& rNorm2, double& xNorm2, double& transferTime, double& setupTime, double& relaxTime,
                      float iMultiplier);
  // The two halves of a V-cycle over depths low..top (MultigridLevels),
  // the same for every degree.
  static void downSweep(std::int32_t low, std::int32_t top, MultigridLevels<Real>& levels, std::uint64_t iters,
                        float relax, std::int32_t flags, double& relaxTime, double& transferTime,
                        float iMultiplier) {
    levels.downSweep(low, top, iters, relax, flags, relaxTime, transferTime, iMultiplier);
  }
  static void upSweep(std::int32_t low, std::int32_t top, MultigridLevels<Real>& levels, std::uint64_t iters,
                      float relax, std::int32_t flags, double& relaxTime, double& transferTime, float iMultiplier) {
    levels.upSweep(low, top, iters, relax, flags, relaxTime, transferTime, iMultiplier);
  }

  // Triangle mode: stores the unit triangle normals (computed in double;
  // zero for a zero cross product) and the vertex positions, clips the
  // triangles into the finest cells (addTriangles) and finishes the tree
  // with cutOff. depth is the depth option. Returns finishTree's result, 1.
  int buildFromMesh(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& meshTriangles,
                    std::int32_t depth, double cutOff);
  // Sample mode (the caller sets usePointSamples first): drops every sample
  // down to depth D and stores the samples and their source triangles
  // grouped by node: groups in order of first arrival, input order inside
  // a group. sourceTriangles holds one entry per sample. With progress, an
  // "Adding Samples" progress bar runs over the samples.
  void addSamples(const std::vector<Sample>& inputSamples, const std::vector<std::int32_t>& sourceTriangles,
                  std::int32_t D, bool progress);
  // Triangle mode: places each triangle (corners in vertexPositions) in the
  // deepest cell that holds it whole, groups them by node, and clips them
  // by the cells' mid-planes down to depth D. Replaces `triangles` and
  // `sourceTriangle`, extends `vertexPositions`.
  void addTriangles(const std::vector<Triangle>& meshTriangles, std::int32_t D);

  // Numbers the basis: sets up functionData and the caches for depth D,
  // creates the blocks of every data node, gives each finest function a
  // weight (its integral over the surface) and drops those below
  // cutOff / 4^D, then numbers the coarser depths (assignCoarseIndices).
  // Raises the build's memory peak. Returns 1.
  int finishTree(std::int32_t D, double cutOff);
  // Numbers every depth below the tree's height from fine to coarse: a node
  // keeps a function when a function of the next finer depth lies in its
  // two-scale window.
  void assignCoarseIndices();

  // The finest-depth system: its matrix and right-hand sides, integrated
  // over the points of the finest nodes that own a function (a node whose
  // own function the cut-off removed adds nothing, also not to its
  // neighbours' functions). depth is the depth option; the matrix and the
  // right-hand side live at finestDepth(depth). The value-only and
  // gradient-only builders apply no weight; the combined ones take
  // vWeight * value term + gWeight * gradient term.
  //
  // Functions of one finest cell (8 or 27), numbered n = K^2 i + K j + k
  // over the cell's block offsets (i, j, k), x major.
  static constexpr int cellFunctionCount = blockWidth * blockWidth * blockWidth;
  // Slots of a matrix row before compaction: one per node of the 3x3x3
  // (Degree 1) or 5x5x5 (Degree 2) neighbourhood of the row's owner, in
  // the neighbour-block order; the owner's own slot is the centre.
  static constexpr int rowSlotCount = Degree == 1 ? 27 : 125;
  static constexpr int ownRowSlot = rowSlotCount / 2;
  // A cell's K^3 x K^3 block of integrals, [n][m]; only the upper
  // triangle (m >= n) is filled and read.
  using CellBlock = double[cellFunctionCount][cellFunctionCount];

  // The matrix: sum over the points of w B_f B_g (value), of the dot
  // product of the two tangential gradients times w (gradient), or both
  // with their weights. Rows of compacted entries in slot order (by the
  // owners' offset, not by column), exactly symmetric. Points of weight 0
  // are left out (a sample without a normal has no unit normal). Return 1.
  int setValueMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, bool progress);
  int setGradientMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, bool progress);
  int setValueGradientMatrix(std::int32_t depth, SparseMatrix<Real>& matrix, Real vWeight, Real gWeight,
                             bool progress);
  // One row per function of depth D in slot form: slot s holds the column
  // of the node at that offset, value 0, or column -1 where no node with a
  // function is. Returns the largest item count of a node of depth D that
  // owns a function (0 when none does).
  std::int32_t initMatrixRows(std::int32_t D, SparseMatrix<Real>& matrix);
  // Adds the upper triangle of a cell's block to the slot-form rows of the
  // cell's functions (read from the cell's own row f), entry (n, m) to row
  // n and, mirrored, to row m, so that both receive the same additions.
  static void addCellMatrix(SparseMatrix<Real>& matrix, const CellBlock& block, std::int32_t f);
  // Drops the empty slots of every slot-form row, keeping slot order.
  static void compactMatrixRows(SparseMatrix<Real>& matrix);

  // The right-hand side, b[f] for every finest function f (b is
  // overwritten): the sum over the points of B_f w c (value), of grad B_f .
  // (w G) per channel (gradient), or gWeight * gradient + vWeight * value
  // (combined), c and G the colour and gradient of each point's source
  // triangle.
  void setValueConstraints(const std::vector<LinearColorField<Real>>& fields, std::int32_t depth,
                           std::vector<Point>& b, bool progress);
  void setGradientConstraints(const std::vector<ColorGradient<Real>>& gradients, std::int32_t depth,
                              std::vector<Point>& b, bool progress);
  void setValueGradientConstraints(const std::vector<LinearColorField<Real>>& fields, Real vWeight,
                                   Real gWeight, std::int32_t depth, std::vector<Point>& b, bool progress);

 private:
  struct PolygonList;
  struct ClipPass;

  std::vector<Point> integrateSolutionByGroup(const std::vector<Point>& coefficients, std::int32_t depth,
                                              const TriangleGroups& groups);
  SurfaceItems<Real> surfaceItems() const;
  // Ends the process with a message when D is not a depth the nodes can
  // hold (0 .. maxFinestDepth).
  static void requireFinestDepth(std::int32_t D);
  // Descends from the root at most maxDepth levels, stopping early at a
  // leaf; strict comparisons, no range test.
  const Node* descendExisting(const Point& p, std::int32_t maxDepth) const;
  // As locateNode, but over the whole root cell ([0,2]^3 in Degree-1 trees,
  // whose corner functions on the data cube's upper faces belong to nodes
  // just outside it); null outside the root cell.
  Node* locateInRootCell(const Point& p, std::int32_t maxDepth);
  // Descends from the root to targetDepth, giving nodes children on the
  // way; strict comparisons, no range test.
  Node* descendCreating(const Point& p, std::int32_t targetDepth);
  // The node a triangle is placed in before clipping.
  Node* triangleNode(const Triangle& triangle, std::int32_t D);
  // Places and groups the triangles: `triangles` becomes the grouped list
  // and the nodes' ranges point into it; pairs[l].itemIndex is the input
  // index of grouped triangle l.
  void placeTriangles(const std::vector<Triangle>& meshTriangles, std::int32_t D, NodeBucketing<Real>& buckets);
  // Clips the node's own triangles (its range in the grouped list) and the
  // polygons it inherits from its parent down to depth D, writing the
  // finest pieces and the nodes' new ranges.
  void clipPolygonsToDepth(Node* node, PolygonList& inherited, ClipPass& pass);
  // The candidates of the finest depth: every node of a data node's block
  // (created inside the root cell where missing) gets a provisional number
  // in functionCount[D] and weights[number] its function's integral over
  // the surface. Every functionIndex must be -1 on entry.
  void weighFinestCandidates(std::int32_t D, DenseVector<Real>& weights);
  // The finest weights of finishTree, indexed by provisional function.
  void addFunctionWeights(std::int32_t D, std::int32_t largestItemCount, DenseVector<Real>& weights);
  // For a data node whose own function weighs less than threshold: its
  // items that lie on its upper faces (up to rounding) go to the node above
  // on those axes, whose lower faces they are. When any item moved, the
  // items are regrouped (order kept inside a node), every functionIndex is
  // set to -1 and true is returned; otherwise nothing changes.
  bool moveUpperFaceItems(std::int32_t D, double threshold, const DenseVector<Real>& weights);
};

// Invokes macro(Degree, Real) for each of the four builds.
#define VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(macro) \
  macro(1, float) macro(1, double) macro(2, float) macro(2, double)

#endif
