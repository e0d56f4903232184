// The one-dimensional B-spline basis of a colour tree: for every depth 0 to
// the finest, one B-spline per cell corner (degree 1) or per cell centre
// (degree 2) of that depth's cells along an axis, each a piecewise
// polynomial. A node's basis function is the product of three of these.
//
// Numbering: depth 0 first, then depth 1 and so on; within a depth by
// increasing position. Corner functions: depth l holds 2^l + 1 functions,
// the one at offset t sits at domainStart + t w. Centre functions: depth l
// holds 2^l, offset t at domainStart + (t + 0.5) w. In both w =
// (domainEnd - domainStart) / 2^l is the cell width of depth l, and
// function i is the base spline dilated by w and translated to its place.
//
// Normalization modes (set-up and inner-product tables use the same keys):
//   0 (and any other value): the base spline as given, no scaling by width;
//   1: base spline scaled to value 1 at 0, no scaling by width;
//   2: base spline scaled to integral 1, function i divided by its width,
//      so every function has integral 1;
//   3: base spline scaled to unit L2 norm, function i divided by the square
//      root of its width, so every function has unit L2 norm.
// The inner products are those of the functions as set up, in every mode:
// the integrals of f_i f_j, f_i' f_j and f_i' f_j' over the line.
//
// The colour system reads only the per-function piecewise polynomials; the
// inner-product and sample tables are offered for other uses.
#ifndef VELMORA_GEOMETRY_FUNCTIONDATA_H
#define VELMORA_GEOMETRY_FUNCTIONDATA_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/PiecewisePolynomial.h"

template <int Degree, class Real>
class FunctionData final {
  static_assert(Degree == 1 || Degree == 2, "bases of degree 1 and 2");

 public:
  using Function = PiecewisePolynomial<Degree>;
  using Derivative = PiecewisePolynomial<derivativeDegree(Degree)>;
  using SecondDerivative = PiecewisePolynomial<derivativeDegree(derivativeDegree(Degree))>;

  // Table selection bits.
  static constexpr int valueTable = 1;
  static constexpr int mixedTable = 2;
  static constexpr int derivativeTable = 4;
  static constexpr int valueSampleTable = 1;
  static constexpr int derivativeSampleTable = 2;

  // 1: functions at cell corners; 0: at cell centres. Always 1 for degree 1.
  bool cornerIndexed = false;
  // 1: the mixed and derivative inner-product tables hold ratios to the
  // value inner product.
  std::int32_t useRatios = 0;
  std::int32_t normalization = 0;
  double domainStart = 0.0;
  double domainEnd = 0.0;
  // The finest depth.
  std::int32_t depth = 0;
  // Functions over all depths 0..depth: depth + 2^(depth+1) corner-indexed,
  // 2^(depth+1) - 1 centre-indexed.
  std::int32_t functionCount = 0;
  // Positions of the sample tables: 2^(depth+1) + 1, evenly over the domain.
  std::int32_t sampleCount = 0;

  // Lower triangles, pair (i, j) with j <= i at i (i + 1) / 2 + j; empty
  // until built.
  std::vector<Real> valueInnerProducts;
  std::vector<Real> mixedInnerProducts;
  std::vector<Real> derivativeInnerProducts;
  // Sample j of function i at j * functionCount + i; empty until built.
  std::vector<Real> valueSamples;
  std::vector<Real> derivativeSamples;

  Function baseSpline;
  Derivative baseSplineDerivative;
  SecondDerivative baseSplineSecondDerivative;

  std::vector<Function> functions;
  std::vector<Derivative> functionDerivatives;

  // Builds the basis for depths 0..finestDepth (0 to 29) from the base
  // B-spline F, replacing any earlier one; tables built before are dropped,
  // since they would no longer match the functions.
  void setUp(std::int32_t finestDepth, const Function& F, std::int32_t normalizationMode, std::int32_t ratios,
             bool corners, double start, double end) {
    normalization = normalizationMode;
    useRatios = ratios;
    cornerIndexed = Degree == 1 ? true : corners;
    domainStart = start;
    domainEnd = end;
    depth = finestDepth;
    functionCount = cornerIndexed ? depth + (1 << (depth + 1)) : (1 << (depth + 1)) - 1;
    sampleCount = (1 << (depth + 1)) + 1;
    freeInnerProductTables(valueTable | mixedTable | derivativeTable);
    freeSampleTables();

    functions.assign(static_cast<std::size_t>(functionCount), Function());
    functionDerivatives.assign(static_cast<std::size_t>(functionCount), Derivative());

    switch (normalization) {
      case 1:
        baseSpline = F / F(0.0);
        break;
      case 2:
        baseSpline = F / F.definiteIntegral(F.firstStart(), F.lastStart());
        break;
      case 3:
        baseSpline = F / std::sqrt((F * F).definiteIntegral(F.firstStart(), F.lastStart()));
        break;
      default:
        baseSpline = F;
        break;
    }
    baseSplineDerivative = baseSpline.differentiated();
    baseSplineSecondDerivative = baseSplineDerivative.differentiated();

    for (std::int32_t i = 0; i < functionCount; ++i) {
      double position, width;
      place(i, position, width);
      Function function = baseSpline.dilated(width).translated(position);
      if (normalization == 2) function = function / width;
      if (normalization == 3) function = function / std::sqrt(width);
      functionDerivatives[static_cast<std::size_t>(i)] = function.differentiated();
      functions[static_cast<std::size_t>(i)] = std::move(function);
    }
  }

  // Index of the first function of depth l: 2^l + l - 1 corner-indexed,
  // 2^l - 1 centre-indexed.
  std::int32_t depthStart(std::int32_t l) const { return (1 << l) - 1 + (cornerIndexed ? l : 0); }
  // Functions of depth l: 2^l + 1 corner-indexed, 2^l centre-indexed.
  std::int32_t depthFunctionCount(std::int32_t l) const { return (1 << l) + (cornerIndexed ? 1 : 0); }

  // Frees the selected inner-product tables, then fills them: for every pair
  // j <= i whose supports overlap and whose value inner product v has
  // |v| >= 1e-15, the value table gets v and, with useRatios, the mixed
  // table -(mixed / v) and the derivative table derivative / v (without
  // it, the plain inner products).
  virtual void buildInnerProductTables(int flags) {
    freeInnerProductTables(flags);
    const std::size_t size = static_cast<std::size_t>(functionCount) * (static_cast<std::size_t>(functionCount) + 1) / 2;
    if (flags & valueTable) valueInnerProducts.assign(size, Real(0));
    if (flags & mixedTable) mixedInnerProducts.assign(size, Real(0));
    if (flags & derivativeTable) derivativeInnerProducts.assign(size, Real(0));
    const double firstStart = baseSpline.firstStart();
    const double lastStart = baseSpline.lastStart();
    std::vector<double> positions(static_cast<std::size_t>(functionCount));
    std::vector<double> widths(static_cast<std::size_t>(functionCount));
    for (std::int32_t i = 0; i < functionCount; ++i)
      place(i, positions[static_cast<std::size_t>(i)], widths[static_cast<std::size_t>(i)]);

    for (std::size_t i = 0; i < positions.size(); ++i) {
      for (std::size_t j = 0; j <= i; ++j) {
        const double xi = positions[i], wi = widths[i], xj = positions[j], wj = widths[j];
        const double lowerI = xi + wi * firstStart, upperI = xi + wi * lastStart;
        const double lowerJ = xj + wj * firstStart, upperJ = xj + wj * lastStart;
        const double lower = lowerI < lowerJ ? lowerJ : lowerI;
        const double upper = upperI < upperJ ? upperI : upperJ;
        if (!(lower < upper)) continue;
        const double v = valueInnerProduct(xi, wi, xj, wj);
        if (std::fabs(v) < 1e-15) continue;
        const std::size_t at = i * (i + 1) / 2 + j;
        if (flags & valueTable) valueInnerProducts[at] = static_cast<Real>(v);
        if (flags & mixedTable) {
          const double mixed = mixedInnerProduct(xi, wi, xj, wj);
          mixedInnerProducts[at] = static_cast<Real>(useRatios ? -(mixed / v) : mixed);
        }
        if (flags & derivativeTable) {
          const double derivative = derivativeInnerProduct(xi, wi, xj, wj);
          derivativeInnerProducts[at] = static_cast<Real>(useRatios ? derivative / v : derivative);
        }
      }
    }
  }

  virtual void freeInnerProductTables(int flags) {
    if (flags & valueTable) release(valueInnerProducts);
    if (flags & mixedTable) release(mixedInnerProducts);
    if (flags & derivativeTable) release(derivativeInnerProducts);
  }

  // Frees both sample tables, then fills the selected ones with the values
  // of every function (box-averaged with valueRadius when that is > 0) and
  // derivative (box-averaged with derivativeRadius when > 0) at the
  // sampleCount evenly spaced positions from domainStart to domainEnd.
  virtual void buildSampleTables(int flags, double valueRadius, double derivativeRadius) {
    freeSampleTables();
    const std::size_t size = static_cast<std::size_t>(sampleCount) * static_cast<std::size_t>(functionCount);
    if (flags & valueSampleTable) valueSamples.assign(size, Real(0));
    if (flags & derivativeSampleTable) derivativeSamples.assign(size, Real(0));
    for (std::int32_t i = 0; i < functionCount; ++i) {
      const Function& function = functions[static_cast<std::size_t>(i)];
      const Derivative& derivative = functionDerivatives[static_cast<std::size_t>(i)];
      if (flags & valueSampleTable) {
        if (valueRadius > 0)
          fillSamples(valueSamples, i, function.boxAverage(valueRadius));
        else
          fillSamples(valueSamples, i, function);
      }
      if (flags & derivativeSampleTable) {
        if (derivativeRadius > 0)
          fillSamples(derivativeSamples, i, derivative.boxAverage(derivativeRadius));
        else
          fillSamples(derivativeSamples, i, derivative);
      }
    }
  }

  virtual void buildSampleTables(int flags, double radius) { buildSampleTables(flags, radius, radius); }

  virtual void freeSampleTables() {
    release(valueSamples);
    release(derivativeSamples);
  }

  // The inner products of the functions at positions x1, x2 with widths
  // w1, w2, computed in the coordinate y = (x - x1) / w1 of the first, over
  // y from -2 |s| to 2 |s| (s the base spline's first start), with
  // B((y - d) / h) for the second, h = w2 / w1, d = (x2 - x1) / w1:
  // value: w1 times the integral of B(y) B((y - d) / h);
  double valueInnerProduct(double x1, double w1, double x2, double w2) const {
    const double integral = integrateProduct(baseSpline, baseSpline, x1, w1, x2, w2);
    return integral * (w1 * widthScale(w1, w2));
  }
  // mixed: the integral of B'(y) B((y - d) / h);
  double mixedInnerProduct(double x1, double w1, double x2, double w2) const {
    const double integral = integrateProduct(baseSplineDerivative, baseSpline, x1, w1, x2, w2);
    return integral * widthScale(w1, w2);
  }
  // derivative: the integral of B'(y) B'((y - d) / h), divided by w2.
  double derivativeInnerProduct(double x1, double w1, double x2, double w2) const {
    const double integral = integrateProduct(baseSplineDerivative, baseSplineDerivative, x1, w1, x2, w2);
    return integral / w2 * widthScale(w1, w2);
  }

 private:
  // Position and width of function i by the numbering.
  void place(std::int32_t index, double& position, double& width) const {
    std::int32_t l = 0;
    while (index >= depthStart(l + 1)) ++l;
    const std::int32_t t = index - depthStart(l);
    width = (domainEnd - domainStart) / static_cast<double>(1 << l);
    position = cornerIndexed ? domainStart + static_cast<double>(t) * width
                             : domainStart + (static_cast<double>(t) + 0.5) * width;
  }

  // The product of the two functions' width scalings (modes 2 and 3; else 1).
  double widthScale(double w1, double w2) const {
    if (normalization == 2) return 1.0 / (w1 * w2);
    if (normalization == 3) return 1.0 / std::sqrt(w1 * w2);
    return 1.0;
  }

  template <int D1, int D2>
  double integrateProduct(const PiecewisePolynomial<D1>& first, const PiecewisePolynomial<D2>& second, double x1,
                          double w1, double x2, double w2) const {
    const double h = w2 / w1;
    const double d = (x2 - x1) / w1;
    const double reach = 2.0 * std::fabs(baseSpline.firstStart());
    return (first * second.dilated(h).translated(d)).definiteIntegral(-reach, reach);
  }

  template <int D>
  void fillSamples(std::vector<Real>& table, std::int32_t i, const PiecewisePolynomial<D>& function) const {
    for (std::int32_t j = 0; j < sampleCount; ++j) {
      const double x = static_cast<double>(j) / static_cast<double>(sampleCount - 1) * (domainEnd - domainStart) +
                       domainStart;
      table[static_cast<std::size_t>(j) * static_cast<std::size_t>(functionCount) + static_cast<std::size_t>(i)] =
          static_cast<Real>(function(x));
    }
  }

  static void release(std::vector<Real>& table) {
    table.clear();
    table.shrink_to_fit();
  }
};

#endif
