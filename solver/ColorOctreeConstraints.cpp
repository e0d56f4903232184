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
#include "solver/CellFunctionTable.h"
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

// The work arrays of one builder call: sized for the largest node, the
// points and per point the weighted colour w c (per channel) and the
// weighted gradient w G (per axis and channel); for one run of points at a
// time, the 1-D factors (and derivatives) per axis and local index and the
// function rows.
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
        fields_(fields),
        gradients_(gradients),
        vWeight_(vWeight),
        gWeight_(gWeight) {
    // Room for a vector past the last point (see CellPoints).
    const std::size_t capacity = points_.weight.size();
    if (withValue) colour_.assign(W * capacity, 0.0);
    if (withGradient) gradient_.assign(3 * W * capacity, 0.0);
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
    // other; the three channels of one function share a vector.
    alignas(32) double valueSums[N][W];
    alignas(32) double gradientSums[N][W];
    for (int a = 0; a < N; ++a)
      for (int c = 0; c < W; ++c) valueSums[a][c] = gradientSums[a][c] = 0;
    if (wide_)
      sumWide(active, functions, count, valueSums, gradientSums);
    else
      sumPortable(active, functions, count, valueSums, gradientSums);

    for (int a = 0; a < functions; ++a)
      for (int c = 0; c < 3; ++c) {
        double total;
        if (terms == ConstraintTerms::value)
          total = valueSums[a][c];
        else if (terms == ConstraintTerms::gradient)
          total = gradientSums[a][c];
        else
          total = gWeight_ * gradientSums[a][c] + vWeight_ * valueSums[a][c];
        accumulator[a][c] += total;
      }
    // Float builds: each total is rounded to float and added in float.
    for (int a = 0; a < functions; ++a) {
      Point3<Real>& entry = b[static_cast<std::size_t>(row[a])];
      for (int c = 0; c < 3; ++c) entry[c] += static_cast<Real>(accumulator[a][c]);
    }
  }

 private:
  using Table = CellFunctionTable<Degree>;
  static constexpr int W = lanes::width;
  // Points per run of function rows.
  static constexpr std::size_t run = 32;
  // The most functions one kernel call sums at a time.
  static constexpr int widest = 9;

  // A tile's running sums, loaded from `sums`, and the place of each of its
  // functions' rows (see valueTile).
  template <class L, int C, int first>
  static inline __attribute__((always_inline)) void startTile(const std::size_t* offset, int a0,
                                                              const double (&sums)[N][W], typename L::V (&acc)[C],
                                                              std::size_t (&at)[C]) {
    for (int f = 0; f < C; ++f) {
      acc[f] = L::load(sums[a0 + f]);
      at[f] = first >= 0 ? static_cast<std::size_t>(first + f) * run : offset[a0 + f];
    }
  }

  // Value sums of function a: += B_a (w c), the three channels side by
  // side, for the C functions from a0; B_a at rows[offset[a]], or, with
  // every cell function there (first = a0 >= 0), at rows[a run].
  template <class L, int C, int first>
  static inline __attribute__((always_inline)) void valueTile(const double* rows, const std::size_t* offset,
                                                              std::size_t count, const double* weighted, int a0,
                                                              double (&sums)[N][W]) {
    using V = typename L::V;
    V acc[C];
    std::size_t at[C];
    startTile<L, C, first>(offset, a0, sums, acc, at);
    for (std::size_t q = 0; q < count; ++q) {
      const V w = L::load(weighted + W * q);
      const double* column = rows + q;
      for (int f = 0; f < C; ++f) acc[f] += L::broadcast(column + at[f]) * w;
    }
    for (int f = 0; f < C; ++f) L::store(sums[a0 + f], acc[f]);
  }

  // Gradient sums of function a: += g_x (w G[x]), then += g_y (w G[y]),
  // then += g_z (w G[z]), the three channels side by side; g_x at
  // rows[offset[a]] (or rows[a run], as for valueTile), g_y and g_z one
  // and two parts further.
  template <class L, int C, int first>
  static inline __attribute__((always_inline)) void gradientTile(const double* rows, const std::size_t* offset,
                                                                 std::size_t count, const double* weighted, int a0,
                                                                 double (&sums)[N][W]) {
    using V = typename L::V;
    constexpr std::size_t part = N * run;
    V acc[C];
    std::size_t at[C];
    startTile<L, C, first>(offset, a0, sums, acc, at);
    for (std::size_t q = 0; q < count; ++q) {
      const double* w = weighted + 3 * W * q;
      const V wx = L::load(w), wy = L::load(w + W), wz = L::load(w + 2 * W);
      const double* column = rows + q;
      for (int f = 0; f < C; ++f) {
        V sum = acc[f];
        sum += L::broadcast(column + at[f]) * wx;
        sum += L::broadcast(column + at[f] + part) * wy;
        sum += L::broadcast(column + at[f] + 2 * part) * wz;
        acc[f] = sum;
      }
    }
    for (int f = 0; f < C; ++f) L::store(sums[a0 + f], acc[f]);
  }

  // The sums of the functions a0 .. a0 + C - 1 for C = 1 .. widest.
  template <class L, bool gradient, int C = widest>
  static inline __attribute__((always_inline)) void tile(int width, const double* rows, const std::size_t* offset,
                                                         std::size_t count, const double* weighted, int a0,
                                                         double (&sums)[N][W]) {
    if constexpr (C > 0) {
      if (width == C) {
        if constexpr (gradient)
          gradientTile<L, C, -1>(rows, offset, count, weighted, a0, sums);
        else
          valueTile<L, C, -1>(rows, offset, count, weighted, a0, sums);
      } else {
        tile<L, gradient, C - 1>(width, rows, offset, count, weighted, a0, sums);
      }
    }
  }

  // Splits the functions into kernel calls of at most `widest`, as even
  // as it goes, so that each call has enough independent sums.
  template <class L, bool gradient>
  static inline __attribute__((always_inline)) void tiles(int functions, const double* rows,
                                                          const std::size_t* offset, std::size_t count,
                                                          const double* weighted, double (&sums)[N][W]) {
    if (functions == N) {
      allTiles<L, gradient>(rows, count, weighted, sums);
      return;
    }
    const int calls = (functions + widest - 1) / widest;
    int a0 = 0;
    for (int call = 0; call < calls; ++call) {
      const int width = (functions - a0) / (calls - call);
      tile<L, gradient>(width, rows, offset, count, weighted, a0, sums);
      a0 += width;
    }
  }

  // The same split for all N cell functions, with the rows' places known
  // at compile time.
  template <class L, bool gradient, int call = 0>
  static inline __attribute__((always_inline)) void allTiles(const double* rows, std::size_t count,
                                                             const double* weighted, double (&sums)[N][W]) {
    constexpr int calls = (N + widest - 1) / widest;
    if constexpr (call < calls) {
      constexpr int a0 = N / calls * call + (call < N % calls ? call : N % calls);
      constexpr int width = N / calls + (call < N % calls ? 1 : 0);
      if constexpr (gradient)
        gradientTile<L, width, a0>(rows, nullptr, count, weighted, a0, sums);
      else
        valueTile<L, width, a0>(rows, nullptr, count, weighted, a0, sums);
      allTiles<L, gradient, call + 1>(rows, count, weighted, sums);
    }
  }

  template <class L>
  inline __attribute__((always_inline)) void sumRuns(const int* active, int functions, std::size_t count,
                                                     double (&valueSums)[N][W], double (&gradientSums)[N][W]) {
    std::size_t offset[N];
    for (int a = 0; a < functions; ++a) offset[a] = static_cast<std::size_t>(active[a]) * run;
    for (std::size_t from = 0; from < count; from += run) {
      const std::size_t n = count - from < run ? count - from : run;
      // Whole vectors of points: the point arrays have that room.
      const std::size_t whole = (n + W - 1) / W * W;
      factors_.evaluate(basis_, points_.position, from, whole, withGradient);
      if (withValue) {
        Table::template values<L>(factors_, n, valueRows_, run);
        tiles<L, false>(functions, valueRows_, offset, n, colour_.data() + W * from, valueSums);
      }
      if (withGradient) {
        Table::template gradients<L>(factors_, n, gradientRows_, run);
        tiles<L, true>(functions, gradientRows_, offset, n, gradient_.data() + 3 * W * from, gradientSums);
      }
    }
  }

  void sumPortable(const int* active, int functions, std::size_t count, double (&valueSums)[N][W],
                   double (&gradientSums)[N][W]) {
    sumRuns<lanes::Narrow>(active, functions, count, valueSums, gradientSums);
  }
  __attribute__((target("avx2"))) void sumWide(const int* active, int functions, std::size_t count,
                                               double (&valueSums)[N][W], double (&gradientSums)[N][W]) {
    sumRuns<lanes::Wide>(active, functions, count, valueSums, gradientSums);
  }

  // Per point, w c(p) in channel order (and a zero), c evaluated by the
  // build's field at the point rounded to the build's real type; w G per
  // axis in the same form.
  void gatherColours(std::size_t count) {
    for (std::size_t p = 0; p < count; ++p) {
      const double w = points_.weight[p];
      const std::size_t from = static_cast<std::size_t>(points_.source[p]);
      if (withValue) {
        const Point3<double> at(points_.position[0][p], points_.position[1][p], points_.position[2][p]);
        const Point3<Real> c = fields_[from].evaluate(at.template as<Real>());
        double* out = colour_.data() + W * p;
        for (int j = 0; j < 3; ++j) out[j] = w * static_cast<double>(c[j]);
      }
      if (withGradient) {
        const ColorGradient<Real>& G = gradients_ ? gradients_[from] : fields_[from].gradient;
        double* out = gradient_.data() + 3 * W * p;
        for (int axis = 0; axis < 3; ++axis)
          for (int j = 0; j < 3; ++j) out[W * axis + j] = w * static_cast<double>(G[axis][j]);
      }
    }
  }

  CellPoints<Degree, Real> points_;
  CellBasis<Degree> basis_;
  RunFactors<Degree, run> factors_;
  const LinearColorField<Real>* fields_;
  const ColorGradient<Real>* gradients_;
  double vWeight_;
  double gWeight_;
  // w c and w G per point (see gatherColours); the fourth lane of each
  // vector stays zero.
  std::vector<double> colour_;
  std::vector<double> gradient_;
  // One row of `run` points per function; a vector's room past the end
  // for the last broadcast.
  alignas(32) double valueRows_[N * run + W] = {};
  alignas(32) double gradientRows_[3 * N * run + W] = {};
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
