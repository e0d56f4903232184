// Three values of one real type: a position, a direction, or a colour
// (red, green, blue).
#ifndef VELMORA_GEOMETRY_POINT3_H
#define VELMORA_GEOMETRY_POINT3_H

#include <cmath>
#include <type_traits>

#include "geometry/FloatRounding.h"

template <class Real>
struct Point3 {
  Real x = 0, y = 0, z = 0;

  Point3() = default;
  Point3(Real x_, Real y_, Real z_) : x(x_), y(y_), z(z_) {}

  Real& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
  const Real& operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

  Point3& operator+=(const Point3& b) { x += b.x; y += b.y; z += b.z; return *this; }
  Point3& operator-=(const Point3& b) { x -= b.x; y -= b.y; z -= b.z; return *this; }
  Point3& operator*=(Real s) { x *= s; y *= s; z *= s; return *this; }
  Point3& operator/=(Real s) { x /= s; y /= s; z /= s; return *this; }

  friend Point3 operator+(Point3 a, const Point3& b) { return a += b; }
  friend Point3 operator-(Point3 a, const Point3& b) { return a -= b; }
  friend Point3 operator-(const Point3& a) { return Point3(-a.x, -a.y, -a.z); }
  friend Point3 operator*(Point3 a, Real s) { return a *= s; }
  friend Point3 operator*(Real s, Point3 a) { return a *= s; }
  friend Point3 operator/(Point3 a, Real s) { return a /= s; }
  friend bool operator==(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  friend bool operator!=(const Point3& a, const Point3& b) { return !(a == b); }

  // The same point in another real type (each component converted; double
  // to float rounds each component, see FloatRounding.h).
  template <class Other>
  Point3<Other> as() const {
    if constexpr (std::is_same<Real, double>::value && std::is_same<Other, float>::value)
      return Point3<Other>(roundToFloat(x), roundToFloat(y), roundToFloat(z));
    else
      return Point3<Other>(static_cast<Other>(x), static_cast<Other>(y), static_cast<Other>(z));
  }
};

template <class Real>
Real dot(const Point3<Real>& a, const Point3<Real>& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The dot product accumulated from zero in axis order:
// ((0 + a.x b.x) + a.y b.y) + a.z b.z. Unlike `dot` it never yields -0.
template <class Real>
Real dotFromZero(const Point3<Real>& a, const Point3<Real>& b) {
  Real sum = 0;
  sum += a.x * b.x;
  sum += a.y * b.y;
  sum += a.z * b.z;
  return sum;
}

template <class Real>
Point3<Real> cross(const Point3<Real>& a, const Point3<Real>& b) {
  return Point3<Real>(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

template <class Real>
Real squaredLength(const Point3<Real>& a) { return dot(a, a); }

template <class Real>
Real length(const Point3<Real>& a) { return std::sqrt(squaredLength(a)); }

#endif
