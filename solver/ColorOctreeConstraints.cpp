// The right-hand sides of the colour system at the finest depth: for every
// finest function, the integral over the surface of the input colour times
// the function (value term) and of the input colour gradient dotted with
// the function's gradient (gradient term). The input colour at a point is
// the linear colour field of the input triangle it came from; the fields
// are already tangential, so no projection happens here.
//
// Each finest node that owns a function integrates its cell's functions
// over its points in double and adds one total per function into b.
#include <cstdint>
#include <memory>
#include <vector>

#include "console/MemoryUsage.h"
#include "console/ProgressBar.h"
#include "solver/CellBasis.h"
#include "solver/CellFunctionRows.h"
#include "solver/CellPoints.h"
#include "solver/ColorOctree.h"
#include "solver/DoubleLanes.h"
#include "solver/NodesAtDepth.h"

// The kernels' 32-byte vectors live only inside inlined code (see
// DoubleLanes.h); the ABI note that g++ gives at their instantiation does
// not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

enum class ConstraintTerms { value, gradient, both };

// The work arrays of one builder call, sized for the largest node: the
// points, the 1-D factors (and derivatives) per axis and local index, and
// per point the weighted colour w c (per channel) and the weighted gradient
// w G (per axis and channel).
template <int Degree, class Real, ConstraintTerms terms>
class NodeIntegrator {
 public:
  static constexpr bool withValue = terms != ConstraintTerms::gradient;
  static constexpr bool withGradient = terms != ConstraintTerms::value;
  static constexpr int K = Degree + 1;
  static constexpr int N = K * K * K;
  static constexpr int low = CellBasis<Degree>::low;
  using Tree = ColorOctree<Degree, Real>;
  using Node = OctNode<Real>;

  NodeIntegrator(const Tree& tree, std::int32_t largestItemCount, const LinearColorField<Real>* fields,
                 const ColorGradient<Real>* gradients, double vWeight, double gWeight)
      : points_(tree, largestItemCount, false),
        factors_(points_.weight.size(), withGradient),
        fields_(fields),
        gradients_(gradients),
        vWeight_(vWeight),
        gWeight_(gWeight) {
    // Room for a vector past the last point (see CellPoints).
    const std::size_t capacity = points_.weight.size();
    if (withValue)
      for (std::vector<double>& c : colour_) c.resize(capacity);
    if (withGradient)
      for (auto& axis : gradient_)
        for (std::vector<double>& c : axis) c.resize(capacity);
  }

  // Adds the node's totals to b, one per function of its 3x3x3 block (the
  // offsets of the cell's functions) that exists.
  void addNode(Tree& tree, Node& node, std::vector<Point3<Real>>& b) {
    // Without points every total is +0, which changes no entry of b (they
    // start at +0 and so are never -0).
    const std::size_t count = points_.gather(node, nullptr, false);
    if (count == 0) return;
    const NeighborBlock3<Real>& block = tree.neighborCache3.findNeighbors(&node);
    const int cell[3] = {node.cellIndex(0), node.cellIndex(1), node.cellIndex(2)};
    basis_.setCell(tree.functionData, node.depth, cell);

    // The cell functions whose owner exists and keeps its function.
    int active[N];
    std::int32_t row[N];
    int functions = 0;
    for (int n = 0; n < N; ++n) {
      const int i = n / (K * K), j = (n / K) % K, k = n % K;
      if (!basis_.inRange[0][i] || !basis_.inRange[1][j] || !basis_.inRange[2][k]) continue;
      const Node* owner = block.at(i + low, j + low, k + low);
      if (!owner || owner->data.functionIndex == -1) continue;
      active[functions] = n;
      row[functions++] = owner->data.functionIndex;
    }
    double accumulator[N][3];
    for (auto& a : accumulator) a[0] = a[1] = a[2] = 0;

    gatherColours(count);

    // Each sum runs over the points in order, one run of points after the
    // other; the sums of neighbouring functions share a vector.
    alignas(32) double valueSums[3][S];
    alignas(32) double gradientSums[3][S];
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < S; ++a) valueSums[c][a] = gradientSums[c][a] = 0;
    if (wide_)
      sumWide(active, functions, count, valueSums, gradientSums);
    else
      sumPortable(active, functions, count, valueSums, gradientSums);

    for (int a = 0; a < functions; ++a)
      for (int c = 0; c < 3; ++c) {
        double total;
        if (terms == ConstraintTerms::value)
          total = valueSums[c][a];
        else if (terms == ConstraintTerms::gradient)
          total = gradientSums[c][a];
        else
          total = gWeight_ * gradientSums[c][a] + vWeight_ * valueSums[c][a];
        accumulator[a][c] += total;
      }
    // Float builds: each total is rounded to float and added in float.
    for (int a = 0; a < functions; ++a) {
      Point3<Real>& entry = b[static_cast<std::size_t>(row[a])];
      for (int c = 0; c < 3; ++c) entry[c] += static_cast<Real>(accumulator[a][c]);
    }
  }

 private:
  using Rows = CellFunctionRows<Degree>;
  static constexpr int W = lanes::width;
  static constexpr int S = Rows::width;
  // Points per run of function rows.
  static constexpr std::size_t run = 32;

  // Value sums of channel c: += B_a (w c_c), for the functions of the C
  // vectors from column a0.
  template <class L, int C>
  static inline __attribute__((always_inline)) void valueTile(const double* rows, std::size_t count,
                                                              const double* const (&weighted)[3], int a0,
                                                              double (&sums)[3][S]) {
    using V = typename L::V;
    V acc[3][C];
    lanes::loadBlock<L>(acc, &sums[0][a0], S);
    for (std::size_t q = 0; q < count; ++q) {
      const double* row = rows + q * S;
      V B[C];
      for (int v = 0; v < C; ++v) B[v] = L::load(row + a0 + W * v);
      for (int c = 0; c < 3; ++c) {
        const V w = L::broadcast(weighted[c] + q);
        for (int v = 0; v < C; ++v) acc[c][v] += B[v] * w;
      }
    }
    lanes::storeBlock<L>(acc, &sums[0][a0], S);
  }

  // Gradient sums of channel c: += g_x (w G[x][c]), then += g_y (w
  // G[y][c]), then += g_z (w G[z][c]).
  template <class L, int C>
  static inline __attribute__((always_inline)) void gradientTile(const double* rows, std::size_t count,
                                                                 const double* const (&weighted)[3][3], int a0,
                                                                 double (&sums)[3][S]) {
    using V = typename L::V;
    V acc[3][C];
    lanes::loadBlock<L>(acc, &sums[0][a0], S);
    for (std::size_t q = 0; q < count; ++q) {
      const double* x = rows + q * 3 * S;
      V gx[C], gy[C], gz[C];
      for (int v = 0; v < C; ++v) {
        gx[v] = L::load(x + a0 + W * v);
        gy[v] = L::load(x + S + a0 + W * v);
        gz[v] = L::load(x + 2 * S + a0 + W * v);
      }
      for (int c = 0; c < 3; ++c) {
        const V wx = L::broadcast(weighted[0][c] + q);
        const V wy = L::broadcast(weighted[1][c] + q);
        const V wz = L::broadcast(weighted[2][c] + q);
        for (int v = 0; v < C; ++v) {
          V sum = acc[c][v];
          sum += gx[v] * wx;
          sum += gy[v] * wy;
          sum += gz[v] * wz;
          acc[c][v] = sum;
        }
      }
    }
    lanes::storeBlock<L>(acc, &sums[0][a0], S);
  }

  template <class L>
  inline __attribute__((always_inline)) void sumRuns(const int* active, int functions, std::size_t count,
                                                     double (&valueSums)[3][S], double (&gradientSums)[3][S]) {
    factors_.evaluate(basis_, points_.position, count);
    const int end = lanes::roundUp(functions);
    for (std::size_t from = 0; from < count; from += run) {
      const std::size_t n = count - from < run ? count - from : run;
      if (withValue) {
        Rows::template values<L>(factors_, active, functions, from, n, nullptr, valueRows_, S);
        const double* weighted[3] = {colour_[0].data() + from, colour_[1].data() + from, colour_[2].data() + from};
        int a0 = 0;
        for (; a0 + 2 * W <= end; a0 += 2 * W) valueTile<L, 2>(valueRows_, n, weighted, a0, valueSums);
        if (a0 < end) valueTile<L, 1>(valueRows_, n, weighted, a0, valueSums);
      }
      if (withGradient) {
        Rows::template gradients<L>(factors_, active, functions, from, n, gradientRows_, 3 * S);
        const double* weighted[3][3];
        for (int axis = 0; axis < 3; ++axis)
          for (int c = 0; c < 3; ++c) weighted[axis][c] = gradient_[axis][c].data() + from;
        int a0 = 0;
        for (; a0 + 2 * W <= end; a0 += 2 * W) gradientTile<L, 2>(gradientRows_, n, weighted, a0, gradientSums);
        if (a0 < end) gradientTile<L, 1>(gradientRows_, n, weighted, a0, gradientSums);
      }
    }
  }

  void sumPortable(const int* active, int functions, std::size_t count, double (&valueSums)[3][S],
                   double (&gradientSums)[3][S]) {
    sumRuns<lanes::Narrow>(active, functions, count, valueSums, gradientSums);
  }
  __attribute__((target("avx2"))) void sumWide(const int* active, int functions, std::size_t count,
                                               double (&valueSums)[3][S], double (&gradientSums)[3][S]) {
    sumRuns<lanes::Wide>(active, functions, count, valueSums, gradientSums);
  }

  // w c(p) per channel, c evaluated by the build's field at the point
  // rounded to the build's real type; w G per axis and channel.
  void gatherColours(std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      const double w = points_.weight[p];
      const std::size_t from = static_cast<std::size_t>(points_.source[p]);
      if (withValue) {
        const Point3<double> at(points_.position[0][p], points_.position[1][p], points_.position[2][p]);
        const Point3<Real> c = fields_[from].evaluate(at.template as<Real>());
        for (int j = 0; j < 3; ++j) colour_[j][p] = w * static_cast<double>(c[j]);
      }
      if (withGradient) {
        const ColorGradient<Real>& G = gradients_ ? gradients_[from] : fields_[from].gradient;
        for (int axis = 0; axis < 3; ++axis)
          for (int j = 0; j < 3; ++j) gradient_[axis][j][p] = w * static_cast<double>(G[axis][j]);
      }
    }
  }

  CellPoints<Degree, Real> points_;
  CellBasis<Degree> basis_;
  CellFactorTables<Degree> factors_;
  const LinearColorField<Real>* fields_;
  const ColorGradient<Real>* gradients_;
  double vWeight_;
  double gWeight_;
  std::vector<double> colour_[3];
  std::vector<double> gradient_[3][3];
  alignas(32) double valueRows_[run * S] = {};
  alignas(32) double gradientRows_[run * 3 * S] = {};
  bool wide_ = lanes::hasWideLanes();
};

template <ConstraintTerms terms, int Degree, class Real>
void assembleConstraints(ColorOctree<Degree, Real>& tree, const LinearColorField<Real>* fields,
                         const ColorGradient<Real>* gradients, double vWeight, double gWeight, std::int32_t depth,
                         std::vector<Point3<Real>>& b, bool progress) {
  using Tree = ColorOctree<Degree, Real>;
  using Node = OctNode<Real>;
  const std::int32_t finest = Tree::finestDepth(depth);
  const bool known =
      finest >= 0 && static_cast<std::size_t>(finest) < tree.functionCount.size() && finest <= tree.neighborCache3.depth;
  const std::int32_t functions = known ? tree.functionCount[static_cast<std::size_t>(finest)] : 0;
  b.assign(static_cast<std::size_t>(functions), Point3<Real>());

  std::unique_ptr<ProgressBar> bar;
  if (progress) bar = std::make_unique<ProgressBar>(20, static_cast<std::uint64_t>(functions), "Setting Constraints");

  std::int32_t largestItemCount = 0;
  if (functions > 0)
    forEachNodeAtDepth(tree.root, finest, [&](Node& node) {
      if (node.data.functionIndex == -1) return;
      const std::int32_t items = node.data.itemEnd - node.data.itemStart;
      if (items > largestItemCount) largestItemCount = items;
    });
  auto integrator = std::make_unique<NodeIntegrator<Degree, Real, terms>>(tree, largestItemCount, fields, gradients,
                                                                         vWeight, gWeight);
  if (functions > 0)
    forEachNodeAtDepth(tree.root, finest, [&](Node& node) {
      if (node.data.functionIndex == -1) return;
      if (bar) bar->advance();
      integrator->addNode(tree, node, b);
    });
  if (bar) {
    bar->finish();
    bar.reset();
  }
  // The value builder gives its work arrays back before it measures.
  if (terms == ConstraintTerms::value) integrator.reset();
  measureMemoryMB<Degree, Real>();
}

}  // namespace

template <int Degree, class Real>
void ColorOctree<Degree, Real>::setValueConstraints(const std::vector<LinearColorField<Real>>& fields,
                                                    std::int32_t depth, std::vector<Point>& b, bool progress) {
  assembleConstraints<ConstraintTerms::value>(*this, fields.data(), static_cast<const ColorGradient<Real>*>(nullptr), 1.0, 0.0, depth, b, progress);
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::setGradientConstraints(const std::vector<ColorGradient<Real>>& gradients,
                                                       std::int32_t depth, std::vector<Point>& b, bool progress) {
  assembleConstraints<ConstraintTerms::gradient>(*this, static_cast<const LinearColorField<Real>*>(nullptr), gradients.data(), 0.0, 1.0, depth, b, progress);
}

template <int Degree, class Real>
void ColorOctree<Degree, Real>::setValueGradientConstraints(const std::vector<LinearColorField<Real>>& fields,
                                                            Real vWeight, Real gWeight, std::int32_t depth,
                                                            std::vector<Point>& b, bool progress) {
  assembleConstraints<ConstraintTerms::both>(*this, fields.data(), static_cast<const ColorGradient<Real>*>(nullptr),
                                             static_cast<double>(vWeight),
                                             static_cast<double>(gWeight), depth, b, progress);
}

#define VELMORA_INSTANTIATE_CONSTRAINTS(Degree, Real)                                                         \
  template void ColorOctree<Degree, Real>::setValueConstraints(const std::vector<LinearColorField<Real>>&,    \
                                                               std::int32_t, std::vector<Point3<Real>>&, bool); \
  template void ColorOctree<Degree, Real>::setGradientConstraints(const std::vector<ColorGradient<Real>>&,    \
                                                                  std::int32_t, std::vector<Point3<Real>>&,   \
                                                                  bool);                                      \
  template void ColorOctree<Degree, Real>::setValueGradientConstraints(                                      \
      const std::vector<LinearColorField<Real>>&, Real, Real, std::int32_t, std::vector<Point3<Real>>&, bool);

VELMORA_FOR_EACH_COLOR_OCTREE_BUILD(VELMORA_INSTANTIATE_CONSTRAINTS)
