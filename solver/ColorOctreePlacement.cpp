// Filling the colour octree: the mesh's normals and positions, dropping
// samples down to the finest depth, and placing each triangle in the
// deepest cell that holds it whole.
#include <cmath>
#include <memory>

#include "console/ProgressBar.h"
#include "platform/Platform.h"
#include "solver/CellDescent.h"
#include "solver/ColorOctree.h"

template <int Degree, class Real>
int ColorOctree<Degree, Real>::buildFromMesh(const std::vector<MeshVertex>& vertices,
                                             const std::vector<Triangle>& meshTriangles, std::int32_t depth,
                                             double cutOff) {
  const std::int32_t D = finestDepth(depth);
  requireFinestDepth(D);
  usePointSamples = false;

  triangleNormals.resize(meshTriangles.size());
  for (std::size_t t = 0; t < meshTriangles.size(); ++t) {
    Point3<double> corner[3];
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& v = vertices[static_cast<std::size_t>(meshTriangles[t][k])];
      corner[k] = Point3<double>(v[0], v[1], v[2]);
    }
    const Point3<double> n = cross(corner[1] - corner[0], corner[2] - corner[0]);
    const double squared = dot(n, n);
    // A cross product of length 0 has no direction: its normal stays zero.
    triangleNormals[t] = squared == 0 ? Point() : (n * (1.0 / std::sqrt(squared))).template as<Real>();
  }

  vertexPositions.resize(vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i)
    vertexPositions[i] = Point(static_cast<Real>(vertices[i][0]), static_cast<Real>(vertices[i][1]),
                               static_cast<Real>(vertices[i][2]));

  addTriangles(meshTriangles, D);
  return finishTree(D, cutOff);
}

template <int Degree, class Real>
OctNode<Real>* ColorOctree<Degree, Real>::descendCreating(const Point& p, std::int32_t targetDepth) {
  CellDescent<Degree, Real> descent;
  Node* node = &root;
  while (node->depth < targetDepth) {
    if (!node->children) node->initChildren();
    node = node->children + descent.step(p);
  }
  return node;
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::addSamples(const std::vector<Sample>& inputSamples,
                                           const std::vector<std::int32_t>& sourceTriangles, std::int32_t D,
                                           bool progress) {
  requireFinestDepth(D);
  std::unique_ptr<ProgressBar> bar;
  if (progress) bar = std::make_unique<ProgressBar>(20, inputSamples.size(), "Adding Samples");
  NodeBucketing<Real> buckets;
  buckets.reserve(inputSamples.size());
  for (const Sample& sample : inputSamples) {
    if (bar) bar->advance();
    buckets.add(descendCreating(sample.position, D));
  }
  if (bar) {
    bar->finish();
    bar.reset();
  }
  buckets.group();

  samples.resize(inputSamples.size());
  sourceTriangle.resize(inputSamples.size());
  for (std::size_t l = 0; l < buckets.pairs.size(); ++l) {
    const std::size_t item = static_cast<std::size_t>(buckets.pairs[l].itemIndex);
    samples[l] = inputSamples[item];
    sourceTriangle[l] = sourceTriangles[item];
  }
}

template <int Degree, class Real>
OctNode<Real>* ColorOctree<Degree, Real>::triangleNode(const Triangle& triangle, std::int32_t D) {
  // Cell indices at depth D; the index at a coarser level b is the one at D
  // shifted right by D - b, since 2^b x = 2^D x / 2^(D - b) exactly. A
  // coordinate of exactly 1 takes the last cell.
  const Real scale = static_cast<Real>(1 << D);
  const std::int32_t last = (1 << D) - 1;
  std::int32_t index[3][3];
  for (int k = 0; k < 3; ++k) {
    const Point& p = vertexPositions[static_cast<std::size_t>(triangle[k])];
    for (int axis = 0; axis < 3; ++axis)
      index[k][axis] = p[axis] == 1 ? last : platform::truncateToInt32(static_cast<double>(scale * p[axis]));
  }
  // The bits in which the corners' indices differ; the corners share the
  // cell of level j + 1 when none of them lies at or above bit D - j - 1.
  std::uint32_t differ = 0;
  for (int axis = 0; axis < 3; ++axis)
    differ |= static_cast<std::uint32_t>(index[0][axis] ^ index[1][axis]) |
              static_cast<std::uint32_t>(index[0][axis] ^ index[2][axis]);
  std::int32_t j = 0;
  while (j < D && (differ >> (D - j - 1)) == 0) ++j;

  Point centre;
  const Real cellsAtJ = static_cast<Real>(1 << j);
  for (int axis = 0; axis < 3; ++axis)
    centre[axis] = (static_cast<Real>(index[0][axis] >> (D - j)) + Real(0.5)) / cellsAtJ;
  // In Degree-1 trees the data cube is the root's child 0, so a cell of
  // level j of the data cube is a node one level deeper.
  const std::int32_t target = Degree == 1 ? (j + 1 < D ? j + 1 : D) : j;
  return descendCreating(centre, target);
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::placeTriangles(const std::vector<Triangle>& meshTriangles, std::int32_t D,
                                               NodeBucketing<Real>& buckets) {
  buckets.reserve(meshTriangles.size());
  for (const Triangle& triangle : meshTriangles) buckets.add(triangleNode(triangle, D));
  buckets.group();
  triangles.resize(meshTriangles.size());
  for (std::size_t l = 0; l < buckets.pairs.size(); ++l)
    triangles[l] = meshTriangles[static_cast<std::size_t>(buckets.pairs[l].itemIndex)];
}

#define VELMORA_INSTANTIATE_PLACEMENT(Degree, Real)                                                                \
  template int ColorOctree<Degree, Real>::buildFromMesh(const std::vector<MeshVertex>&,                           \
                                                        const std::vector<Triangle>&, std::int32_t, double);       \
  template OctNode<Real>* ColorOctree<Degree, Real>::descendCreating(const Point3<Real>&, std::int32_t);          \
  template void ColorOctree<Degree, Real>::addSamples(const std::vector<SurfaceSample<Real>>&,                     \
                                                      const std::vector<std::int32_t>&, std::int32_t, bool);       \
  template OctNode<Real>* ColorOctree<Degree, Real>::triangleNode(const Triangle&, std::int32_t);                 \
  template void ColorOctree<Degree, Real>::placeTriangles(const std::vector<Triangle>&, std::int32_t,             \
                                                          NodeBucketing<Real>&);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_PLACEMENT)
