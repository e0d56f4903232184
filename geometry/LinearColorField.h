// An affine colour function of position: colour(x) = gradientᵀ x - offset,
// one per mesh triangle, built from the colours seen at its corners.
#ifndef VELMORA_GEOMETRY_LINEARCOLORFIELD_H
#define VELMORA_GEOMETRY_LINEARCOLORFIELD_H

#include <cmath>
#include <type_traits>

#include "geometry/Point3.h"

// The 3 x 3 gradient of a colour function: row i is the space axis i
// (x, y, z), column j the colour channel j (red, green, blue); entry (i, j)
// is the derivative of channel j along axis i.
template <class Real>
struct ColorGradient {
  Real values[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

  Real* operator[](int axis) { return values[axis]; }
  const Real* operator[](int axis) const { return values[axis]; }
};

template <class Real>
struct LinearColorField {
  ColorGradient<Real> gradient;
  Point3<Real> offset;

  // The colour at x: for each channel j, -offset[j] + sum_i gradient[i][j] x_i
  // with the sum taken from zero in axis order.
  Point3<Real> evaluate(const Point3<Real>& x) const {
    Point3<Real> colour;
    for (int j = 0; j < 3; j++) {
      Real sum = 0;
      sum += gradient[0][j] * x.x;
      sum += gradient[1][j] * x.y;
      sum += gradient[2][j] * x.z;
      colour[j] = -offset[j] + sum;
    }
    return colour;
  }

  // The field that agrees with this one on the plane through p normal to n
  // and whose gradient has no component along n. A zero n gives the constant
  // field of value(p).
  LinearColorField projectToTangentPlane(const Point3<Real>& p, const Point3<Real>& n) const {
    LinearColorField projected;
    Point3<Real> valueAtP = evaluate(p);
    Real s = dotFromZero(n, n);
    if (s == 0) {
      projected.offset = -valueAtP;
      return projected;
    }
    Point3<Real> m = n * reciprocalRoot(s);
    Real along[3];
    for (int c = 0; c < 3; c++) {
      Real sum = 0;
      sum += m.x * gradient[0][c];
      sum += m.y * gradient[1][c];
      sum += m.z * gradient[2][c];
      along[c] = sum;
    }
    for (int i = 0; i < 3; i++)
      for (int c = 0; c < 3; c++) projected.gradient[i][c] = gradient[i][c] - m[i] * along[c];
    Point3<Real> q = projected.evaluate(p);
    projected.offset = -valueAtP + q;
    return projected;
  }

  // The field over the triangle P0, P1, P2 that takes the colour Ck at Pk and
  // is constant along n (any non-zero length). A degenerate triangle, or an n
  // in the triangle's plane, gives the constant field of the mean colour.
  static LinearColorField fromTriangle(const Point3<double>& p0, const Point3<double>& p1,
                                       const Point3<double>& p2, const Point3<double>& n,
                                       const Point3<double>& c0, const Point3<double>& c1,
                                       const Point3<double>& c2) {
    static_assert(std::is_same<Real, double>::value, "colour fields are built in double");
    LinearColorField field;
    Point3<double> e1 = p1 - p0, e2 = p2 - p0;
    Point3<double> a = cross(e2, n), b = cross(e1, n);
    double tripleA = dotFromZero(e1, a), tripleB = dotFromZero(e2, b);
    if (tripleA == 0 || tripleB == 0) {
      field.offset = (((c0 + c1) + c2) * -1.0) * 0.3333333333333333;
      return field;
    }
    a = a * (1.0 / tripleA);
    b = b * (1.0 / tripleB);
    double alpha = dotFromZero(a, p0), beta = dotFromZero(b, p0);
    double o = (alpha + 1) + beta;
    for (int c = 0; c < 3; c++) {
      field.offset[c] = -((-c2[c] * beta) + ((-c1[c] * alpha) + c0[c] * o));
      for (int i = 0; i < 3; i++)
        field.gradient[i][c] = (((-c0[c] * b[i]) + (-c0[c]) * a[i]) + c1[c] * a[i]) + c2[c] * b[i];
    }
    return field;
  }

  // The single-precision field: each of the twelve values rounded to float.
  LinearColorField<float> toFloat() const {
    static_assert(std::is_same<Real, double>::value, "only double fields are rounded");
    LinearColorField<float> rounded;
    for (int i = 0; i < 3; i++)
      for (int c = 0; c < 3; c++) rounded.gradient[i][c] = static_cast<float>(gradient[i][c]);
    rounded.offset = offset.template as<float>();
    return rounded;
  }

 private:
  // 1 / sqrt(s): in double for double fields; for float fields the root is
  // taken in double and rounded, the reciprocal is single precision.
  static Real reciprocalRoot(Real s) {
    if constexpr (std::is_same<Real, float>::value)
      return 1.0f / static_cast<float>(std::sqrt(static_cast<double>(s)));
    else
      return 1.0 / std::sqrt(s);
  }
};

static_assert(sizeof(LinearColorField<double>) == 12 * sizeof(double), "twelve doubles");
static_assert(sizeof(LinearColorField<float>) == 12 * sizeof(float), "twelve floats");

#endif
