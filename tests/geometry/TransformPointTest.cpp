// Transforming points by 4 x 4 transforms: the order and precision of the
// arithmetic and the divisor.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/TransformPoint.h"

namespace {

template <class Real>
XForm4x4<Real> withRow0(Real a, Real b, Real c, Real translation) {
  XForm4x4<Real> m;
  m.makeIdentity();
  m(0, 0) = a, m(0, 1) = b, m(0, 2) = c, m(0, 3) = translation;
  return m;
}

}  // namespace

TEST(TransformPoint, AddsTheTranslationToTheLinearPart) {
  XForm4x4<double> m;
  m.makeIdentity();
  m(0, 3) = 1, m(1, 3) = 2, m(2, 3) = 3;
  m(0, 1) = 0.5;  // x' = x + 0.5 y
  EXPECT_EQ(transformPoint(m, Point3<float>(1, 2, 3)), Point3<float>(3, 4, 6));
}

TEST(TransformPoint, FloatPointsUseFloatArithmeticLeftToRight) {
  // (1e8 x + 1 y) + (-1e8 z) is 0 in float (1e8 + 1 rounds to 1e8) and 1 in double.
  const Point3<float> ones(1, 1, 1);
  EXPECT_EQ(transformPoint(withRow0<double>(1e8, 1, -1e8, 0), ones).x, 0.0f);
  EXPECT_EQ(transformPoint(withRow0<float>(1e8f, 1, -1e8f, 0), ones).x, 0.0f);
  EXPECT_EQ(transformPoint(withRow0<double>(1e8, 1, -1e8, 0), Point3<double>(1, 1, 1)).x, 1.0);
  // The translation is added last: 1 + (1e8 - 1e8), not (1 + 1e8) - 1e8.
  EXPECT_EQ(transformPoint(withRow0<double>(1e8, 0, -1e8, 1), ones).x, 1.0f);
  // A double element is rounded to float: 2^24 + 1 becomes 2^24, and
  // 2^24 + 1 y is 2^24 again (2^24 + 2 in double).
  const double element = 16777217.0;
  EXPECT_EQ(transformPoint(withRow0<double>(element, 1, 0, 0), ones).x, 16777216.0f);
}

TEST(TransformPoint, DividesByOnePlusTheFirstThreeBottomRowElements) {
  XForm4x4<float> m;
  m.makeIdentity();
  m(3, 0) = 0.5f, m(3, 2) = 0.5f, m(3, 3) = 9;  // w = 2 for every point
  EXPECT_EQ(transformPoint(m, Point3<float>(4, 6, 8)), Point3<float>(2, 3, 4));
  // The inverse of a singular transform is made of non-numbers.
  const XForm4x4<float> singular = XForm4x4<float>().adjugateInverse();
  EXPECT_TRUE(std::isnan(transformPoint(singular, Point3<float>(1, 2, 3)).x));
}
