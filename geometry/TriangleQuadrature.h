// Fixed quadrature rules over a triangle: 24 points for the system's
// integrals, 32 points for the integral of the input colour. Weights are in
// doubled-area units: a placed rule's weights sum to twice the triangle's
// area.
#ifndef VELMORA_GEOMETRY_TRIANGLEQUADRATURE_H
#define VELMORA_GEOMETRY_TRIANGLEQUADRATURE_H

#include "geometry/Point3.h"

// The 24-point rule placed on one triangle. Every field is double whatever
// the precision of the corners.
struct TriangleQuadrature24 {
  static constexpr int pointCount = 24;
  // One row {u, v, w} per point: the point is A + u (B - A) + v (C - A) and
  // w its weight; the w column sums to 2.
  static const double table[pointCount][3];

  double doubledArea = 0;
  Point3<double> points[pointCount];
  double values[pointCount] = {};  // scratch for the caller, zero after placing
  double weights[pointCount] = {};

  // Places the rule on the triangle A, B, C (in the triangle's corner order).
  TriangleQuadrature24& setTriangle(const Point3<double>& a, const Point3<double>& b,
                                    const Point3<double>& c);
  // Float corners: the edge vectors are single-precision differences, all
  // else is double.
  TriangleQuadrature24& setTriangle(const Point3<float>& a, const Point3<float>& b,
                                    const Point3<float>& c);

  // The same points and weights as setTriangle gives, written side by side
  // into x[k], y[k], z[k] and w[k] for the pointCount points k in rule order.
  static void placeSideBySide(const Point3<double>& a, const Point3<double>& b, const Point3<double>& c,
                              double* x, double* y, double* z, double* w);
  static void placeSideBySide(const Point3<float>& a, const Point3<float>& b, const Point3<float>& c,
                              double* x, double* y, double* z, double* w);
};

// The 32-point rule placed on one triangle; the caller stores a colour per
// point in `values` and integrates with `weightedSum`.
struct TriangleQuadrature32 {
  static constexpr int pointCount = 32;
  static const double table[pointCount][3];

  double doubledArea = 0;
  Point3<double> points[pointCount];
  Point3<double> values[pointCount];
  double weights[pointCount] = {};

  TriangleQuadrature32& setTriangle(const Point3<double>& a, const Point3<double>& b,
                                    const Point3<double>& c);
  // Float corners: edges, cross product and point positions in single
  // precision (the table's u, v rounded to float), widened when stored.
  TriangleQuadrature32& setTriangle(const Point3<float>& a, const Point3<float>& b,
                                    const Point3<float>& c);

  // Sum of table weight k times values[k], k in order from zero. Times
  // doubledArea * 0.5 it is the doubled integral over the triangle.
  static Point3<double> weightedSum(const Point3<double> (&values)[pointCount]);
};

#endif
