// Helpers of the colour system tests: finished trees over random samples or
// meshes, random colour fields, and a reference system assembled the plain
// way: every finest node that owns a function, every point, every pair of
// its cell's functions, each function evaluated as a whole piecewise
// polynomial (no per-cell polynomials), sums in any order, dense storage.
#ifndef VELMORA_TESTS_SOLVER_COLORSYSTEMTESTSUPPORT_H
#define VELMORA_TESTS_SOLVER_COLORSYSTEMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry/LinearColorField.h"
#include "geometry/TriangleQuadrature.h"
#include "solver/SparseMatrix.h"
#include "tests/solver/ColorOctreeTestSupport.h"

namespace systemtest {

using octreetest::uniform;

// The depth option whose finest depth is D.
template <int Degree>
constexpr int depthOption(int D) {
  return Degree == 1 ? D - 1 : D;
}

// Random samples in the box [low, high]^3 with normals of random direction
// and length, from input triangles 0 .. count / 2.
template <class Real>
void boxSamples(int count, double low, double high, std::vector<SurfaceSample<Real>>& samples,
                std::vector<std::int32_t>& sources) {
  samples.clear();
  sources.clear();
  for (int s = 0; s < count; ++s) {
    SurfaceSample<Real> sample;
    for (int axis = 0; axis < 3; ++axis) {
      sample.position[axis] = static_cast<Real>(uniform(low, high));
      sample.normal[axis] = static_cast<Real>(uniform(-0.01, 0.01));
    }
    samples.push_back(sample);
    sources.push_back(s / 2);
  }
}

// Small random triangles with corners in [low, high]^3, every other one
// sharing an edge with the one before.
inline void boxMesh(int count, double low, double high, double size, std::vector<MeshVertex>& vertices,
                    std::vector<Triangle>& triangles) {
  vertices.clear();
  triangles.clear();
  auto corner = [&](const double (&c)[3]) {
    double p[3];
    for (int axis = 0; axis < 3; ++axis) {
      p[axis] = c[axis] + uniform(-size, size);
      p[axis] = p[axis] < low ? low : (p[axis] > high ? high : p[axis]);
    }
    vertices.push_back(octreetest::vertexAt(p[0], p[1], p[2]));
    return static_cast<std::int32_t>(vertices.size() - 1);
  };
  for (int t = 0; t < count; ++t) {
    double c[3];
    for (double& x : c) x = uniform(low, high);
    const std::int32_t a = corner(c), b = corner(c), d = corner(c);
    triangles.push_back(octreetest::triangleOf(a, b, d));
    if (t % 2 == 1) triangles.push_back(octreetest::triangleOf(b, a, corner(c)));
  }
}

template <class Tree, class Real>
std::unique_ptr<Tree> sampleTree(const std::vector<SurfaceSample<Real>>& samples,
                                 const std::vector<std::int32_t>& sources, int D, double cutOff) {
  auto tree = std::make_unique<Tree>();
  tree->usePointSamples = true;
  tree->addSamples(samples, sources, D, false);
  EXPECT_EQ(tree->finishTree(D, cutOff), 1);
  return tree;
}

template <class Tree>
std::unique_ptr<Tree> meshTree(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                               int depth, double cutOff) {
  auto tree = std::make_unique<Tree>();
  EXPECT_EQ(tree->buildFromMesh(vertices, triangles, depth, cutOff), 1);
  return tree;
}

// Random affine colour fields, one per input triangle.
template <class Real>
std::vector<LinearColorField<Real>> randomFields(std::size_t count) {
  std::vector<LinearColorField<Real>> fields(count);
  for (LinearColorField<Real>& field : fields) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) field.gradient[i][j] = static_cast<Real>(uniform(-60, 60));
    for (int j = 0; j < 3; ++j) field.offset[j] = static_cast<Real>(uniform(-150, -50));
  }
  return fields;
}

template <class Real>
std::vector<ColorGradient<Real>> gradientsOf(const std::vector<LinearColorField<Real>>& fields) {
  std::vector<ColorGradient<Real>> gradients;
  for (const LinearColorField<Real>& field : fields) gradients.push_back(field.gradient);
  return gradients;
}

// One integration point of a tree, in double.
struct Point {
  Point3<double> position;
  double weight = 0;
  Point3<double> unitNormal;
  std::int32_t source = 0;
};

// The points of a finest node's items (samples of weight 0 left out).
template <class Tree, class Node>
std::vector<Point> nodePoints(const Tree& tree, const Node& node) {
  std::vector<Point> points;
  for (std::int32_t item = node.data.itemStart; item < node.data.itemEnd; ++item) {
    const std::size_t i = static_cast<std::size_t>(item);
    const std::int32_t source = tree.sourceTriangle[i];
    if (tree.usePointSamples) {
      const Point3<double> n = tree.samples[i].normal.template as<double>();
      const double w = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (w == 0) continue;
      points.push_back({tree.samples[i].position.template as<double>(), w, n / w, source});
    } else {
      const Triangle& t = tree.triangles[i];
      TriangleQuadrature24 rule;
      rule.setTriangle(tree.vertexPositions[static_cast<std::size_t>(t[0])],
                       tree.vertexPositions[static_cast<std::size_t>(t[1])],
                       tree.vertexPositions[static_cast<std::size_t>(t[2])]);
      const Point3<double> n = tree.triangleNormals[static_cast<std::size_t>(source)].template as<double>();
      for (int k = 0; k < TriangleQuadrature24::pointCount; ++k)
        points.push_back({rule.points[k], rule.weights[k], n, source});
    }
  }
  return points;
}

// A finest function as the product of three whole 1-D functions.
template <class Tree>
struct WholeFunction {
  std::int32_t index = -1;
  int position[3] = {0, 0, 0};

  double value(const Tree& tree, int D, const Point3<double>& p) const {
    const std::int32_t first = tree.functionData.depthStart(D);
    double v = 1;
    for (int axis = 0; axis < 3; ++axis)
      v *= tree.functionData.functions[static_cast<std::size_t>(first + position[axis])](p[axis]);
    return v;
  }
  // The gradient as the cell of `node` sees it: the rule places points on
  // the edges of clipped triangles, so on (or a rounding away from) cell
  // faces, where the corner functions' slopes jump; the slopes are taken
  // strictly inside the cell.
  template <class Node>
  Point3<double> gradient(const Tree& tree, int D, const Point3<double>& p, const Node& node) const {
    const std::int32_t first = tree.functionData.depthStart(D);
    const double width = (Tree::blockWidth == 2 ? 2.0 : 1.0) / static_cast<double>(1 << D);
    double f[3], d[3];
    for (int axis = 0; axis < 3; ++axis) {
      const std::size_t i = static_cast<std::size_t>(first + position[axis]);
      const double lower = node.cellIndex(axis) * width, upper = lower + width;
      const double x = std::fmin(std::fmax(p[axis], std::nextafter(lower, upper)), std::nextafter(upper, lower));
      f[axis] = tree.functionData.functions[i](p[axis]);
      d[axis] = tree.functionData.functionDerivatives[i](x);
    }
    return Point3<double>(d[0] * f[1] * f[2], f[0] * d[1] * f[2], f[0] * f[1] * d[2]);
  }
};

// The functions of a finest node's cell block whose owners keep a function.
template <class Tree, class Real>
std::vector<WholeFunction<Tree>> cellFunctions(const octreetest::NodeIndex<Real>& index, const OctNode<Real>& node) {
  constexpr int low = Tree::blockLow;
  std::vector<WholeFunction<Tree>> functions;
  for (int i = 0; i < Tree::blockWidth; ++i)
    for (int j = 0; j < Tree::blockWidth; ++j)
      for (int k = 0; k < Tree::blockWidth; ++k) {
        const OctNode<Real>* owner = index.neighbor(node, i + low, j + low, k + low);
        if (!owner || owner->data.functionIndex == -1) continue;
        WholeFunction<Tree> f;
        f.index = owner->data.functionIndex;
        for (int axis = 0; axis < 3; ++axis) f.position[axis] = owner->cellIndex(axis);
        functions.push_back(f);
      }
  return functions;
}

// The weight of every function of depth D: its integral over the points of
// the nodes that own a function.
template <class Tree, class Real>
std::vector<double> functionWeights(const Tree& tree, int D) {
  const octreetest::NodeIndex<Real> index(tree.root);
  std::vector<double> weights(static_cast<std::size_t>(tree.functionCount[static_cast<std::size_t>(D)]), 0.0);
  for (const OctNode<Real>* n : index.preorder) {
    if (n->depth != D || n->data.functionIndex == -1) continue;
    const auto functions = cellFunctions<Tree>(index, *n);
    for (const Point& p : nodePoints(tree, *n))
      for (const auto& f : functions) weights[static_cast<std::size_t>(f.index)] += p.weight * f.value(tree, D, p.position);
  }
  return weights;
}

// The reference system of a finished tree at depth D.
struct ReferenceSystem {
  std::int32_t count = 0;
  std::vector<double> value;     // count x count, row-major
  std::vector<double> gradient;  // count x count
  std::vector<Point3<double>> valueRhs;
  std::vector<Point3<double>> gradientRhs;
  // Sum of every point's weight times its colour, over all items.
  Point3<double> colourIntegral;

  double valueAt(std::int32_t f, std::int32_t g) const { return value[static_cast<std::size_t>(f) * count + g]; }
  double gradientAt(std::int32_t f, std::int32_t g) const {
    return gradient[static_cast<std::size_t>(f) * count + g];
  }
};

template <class Real>
LinearColorField<double> widened(const LinearColorField<Real>& field) {
  LinearColorField<double> w;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) w.gradient[i][j] = static_cast<double>(field.gradient[i][j]);
  w.offset = field.offset.template as<double>();
  return w;
}

template <class Tree, class Real>
ReferenceSystem referenceSystem(const Tree& tree, int D, const std::vector<LinearColorField<Real>>& fields) {
  ReferenceSystem ref;
  ref.count = tree.functionCount[static_cast<std::size_t>(D)];
  const std::size_t n = static_cast<std::size_t>(ref.count);
  ref.value.assign(n * n, 0.0);
  ref.gradient.assign(n * n, 0.0);
  ref.valueRhs.assign(n, Point3<double>());
  ref.gradientRhs.assign(n, Point3<double>());
  const octreetest::NodeIndex<Real> index(tree.root);
  for (const OctNode<Real>* node : index.preorder) {
    if (node->depth != D) continue;
    const std::vector<Point> points = nodePoints(tree, *node);
    for (const Point& p : points) {
      const LinearColorField<double> field = widened(fields[static_cast<std::size_t>(p.source)]);
      ref.colourIntegral += field.evaluate(p.position) * p.weight;
    }
    if (node->data.functionIndex == -1) continue;
    const std::vector<WholeFunction<Tree>> functions = cellFunctions<Tree>(index, *node);
    for (const Point& p : points) {
      const LinearColorField<double> field = widened(fields[static_cast<std::size_t>(p.source)]);
      const Point3<double> colour = field.evaluate(p.position);
      std::vector<double> values;
      std::vector<Point3<double>> gradients, tangential;
      for (const WholeFunction<Tree>& f : functions) {
        values.push_back(f.value(tree, D, p.position));
        const Point3<double> g = f.gradient(tree, D, p.position, *node);
        gradients.push_back(g);
        tangential.push_back(g - p.unitNormal * dot(g, p.unitNormal));
      }
      for (std::size_t a = 0; a < functions.size(); ++a) {
        const std::size_t fa = static_cast<std::size_t>(functions[a].index);
        for (std::size_t b = 0; b < functions.size(); ++b) {
          const std::size_t fb = static_cast<std::size_t>(functions[b].index);
          ref.value[fa * n + fb] += p.weight * values[a] * values[b];
          ref.gradient[fa * n + fb] += p.weight * dot(tangential[a], tangential[b]);
        }
        ref.valueRhs[fa] += colour * (p.weight * values[a]);
        for (int j = 0; j < 3; ++j) {
          double s = 0;
          for (int axis = 0; axis < 3; ++axis) s += gradients[a][axis] * field.gradient[axis][j];
          ref.gradientRhs[fa][j] += p.weight * s;
        }
      }
    }
  }
  return ref;
}

// A finished tree over random samples (sampleMode) or a random mesh in
// [low, high]^3 at finest depth D, random fields for its input triangles,
// and the integral of the colour over the input surface: sample weights
// times colours, or the input triangles' doubled areas times the colour at
// their centroids (exact for linear fields).
template <int Degree, class Real>
struct RandomScene {
  using Tree = ColorOctree<Degree, Real>;
  std::unique_ptr<Tree> tree;
  std::vector<LinearColorField<Real>> fields;
  Point3<double> colourIntegral;

  // A negative cutOff stands for one that drops the own functions of about
  // a third of the data nodes.
  RandomScene(bool sampleMode, int D, double low, double high, double cutOff, int seed) {
    if (cutOff < 0) cutOff = cutOffDroppingAThird(sampleMode, D, low, high, seed);
    platform::srand(static_cast<std::uint32_t>(seed));
    if (sampleMode) {
      std::vector<SurfaceSample<Real>> samples;
      std::vector<std::int32_t> sources;
      boxSamples(120, low, high, samples, sources);
      tree = sampleTree<Tree>(samples, sources, D, cutOff);
      fields = randomFields<Real>(static_cast<std::size_t>(sources.back()) + 1);
      for (std::size_t i = 0; i < samples.size(); ++i)
        colourIntegral += widened(fields[static_cast<std::size_t>(sources[i])])
                              .evaluate(samples[i].position.template as<double>()) *
                          length(samples[i].normal.template as<double>());
    } else {
      std::vector<MeshVertex> vertices;
      std::vector<Triangle> triangles;
      boxMesh(14, low, high, 0.08, vertices, triangles);
      tree = meshTree<Tree>(vertices, triangles, depthOption<Degree>(D), cutOff);
      fields = randomFields<Real>(triangles.size());
      for (std::size_t t = 0; t < triangles.size(); ++t) {
        Point3<double> corner[3];
        for (int k = 0; k < 3; ++k)
          for (int axis = 0; axis < 3; ++axis)
            corner[k][axis] = vertices[static_cast<std::size_t>(triangles[t][k])][axis];
        const Point3<double> centroid = (corner[0] + corner[1] + corner[2]) / 3.0;
        colourIntegral += widened(fields[t]).evaluate(centroid) *
                          length(cross(corner[1] - corner[0], corner[2] - corner[0]));
      }
    }
  }

 private:
  static double cutOffDroppingAThird(bool sampleMode, int D, double low, double high, int seed) {
    const RandomScene uncut(sampleMode, D, low, high, 0.0, seed);
    const std::vector<double> weights = functionWeights<Tree, Real>(*uncut.tree, D);
    std::vector<double> own;
    const OctNode<Real>& root = uncut.tree->root;
    for (const OctNode<Real>* n = &root; n; n = OctNode<Real>::nextInPreorder(&root, n))
      if (n->depth == D && n->data.itemStart < n->data.itemEnd)
        own.push_back(weights[static_cast<std::size_t>(n->data.functionIndex)]);
    std::sort(own.begin(), own.end());
    return own[own.size() / 3] * std::pow(4.0, D);
  }
};

// Two samples around the cell X = (2, 3, 3) of the finest depth D (3 for
// Degree 2, 4 for Degree 1: cells of width 1/8 either way): a light one at
// X's centre (weight 1e-3) and a heavy one (weight 1) in the cell beyond
// X's upper x neighbour (Degree 2) or in that neighbour (Degree 1). With
// cutOff 0.01 * 4^D, X's own function goes while functions of X's cell that
// the heavy sample carries stay. Without the light sample the tree keeps
// the same functions.
template <int Degree, class Real>
std::vector<SurfaceSample<Real>> cutOffScene(bool withLightSample) {
  std::vector<SurfaceSample<Real>> samples;
  auto add = [&](double x, double weight) {
    SurfaceSample<Real> s;
    s.position = Point3<Real>(static_cast<Real>(x), Real(0.4375), Real(0.4375));
    s.normal = Point3<Real>(0, 0, static_cast<Real>(weight));
    samples.push_back(s);
  };
  add(Degree == 1 ? 0.385 : 0.51, 1.0);
  if (withLightSample) add(0.3125, 1e-3);
  return samples;
}
constexpr int cutOffSceneDepth(int degree) { return degree == 1 ? 4 : 3; }
inline double cutOffSceneCutOff(int degree) { return 0.01 * std::pow(4.0, cutOffSceneDepth(degree)); }

// The largest magnitude of a set of reference values.
inline double largestMagnitude(const std::vector<double>& values) {
  double m = 0;
  for (double v : values) m = std::fmax(m, std::fabs(v));
  return m;
}
inline double largestMagnitude(const std::vector<Point3<double>>& values) {
  double m = 0;
  for (const Point3<double>& v : values)
    for (int j = 0; j < 3; ++j) m = std::fmax(m, std::fabs(v[j]));
  return m;
}

// Bitwise equality of two matrices: layout, rows, columns and value bits.
template <class Real>
::testing::AssertionResult sameBits(const SparseMatrix<Real>& a, const SparseMatrix<Real>& b) {
  if (a.lineCount != b.lineCount) return ::testing::AssertionFailure() << "line counts differ";
  for (std::int32_t r = 0; r < a.lineCount; ++r) {
    if (a.lineSizes[r] != b.lineSizes[r]) return ::testing::AssertionFailure() << "row " << r << " sizes differ";
    for (std::int32_t k = 0; k < a.lineSizes[r]; ++k) {
      const SparseEntry<Real>& x = a.entries[r][k];
      const SparseEntry<Real>& y = b.entries[r][k];
      if (x.column != y.column || std::memcmp(&x.value, &y.value, sizeof(Real)) != 0)
        return ::testing::AssertionFailure() << "row " << r << " entry " << k << ": (" << x.column << ", " << x.value
                                             << ") vs (" << y.column << ", " << y.value << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace systemtest

#endif
