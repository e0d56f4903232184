/*
 * Checks a colour field that is linear in space, with one slope per axis and channel and one
 * offset per channel. fromTriangle fits it to three corner colours and a normal,
 * projectToTangentPlane removes its change along a normal, and toFloat narrows the result. Fields
 * are compared through evaluate where the behaviour matters and by coefficient where two
 * constructions should agree. Input that fixes no unique field is expected to give a constant one.
 */
#include "geometry/LinearColorField.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = Point3<double>;

void expectNear(const P& actual, const P& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

template <class Real>
void expectSameField(const LinearColorField<Real>& a, const LinearColorField<Real>& b, double tolerance) {
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(a.gradient[i][c], b.gradient[i][c], tolerance) << i << c;
  for (int c = 0; c < 3; c++) EXPECT_NEAR(a.offset[c], b.offset[c], tolerance) << c;
}

// The derivative of every channel along the unit direction of n.
P derivativeAlong(const LinearColorField<double>& f, const P& n) {
  // For a linear field the difference over a unit step is the exact slope, and the offset cancels
  // out. The vector n must not be zero, as it is divided by its length.
  P unit = n * (1 / length(n));
  return f.evaluate(unit) - f.evaluate(P());
}

const P p0(0.2, 0.1, 0.3), p1(0.7, 0.2, 0.25), p2(0.3, 0.8, 0.4);
const P c0(10, 200, 30), c1(250, 20, 90), c2(40, 60, 255);
// This normal is about 0.35 long, so the tests that use it also cover a normal that is not of unit
// length.
const P triangleNormal = cross(p1 - p0, p2 - p0);

}  // namespace

TEST(LinearColorField, RightTriangleGivesTheChannelSlopes) {
  LinearColorField<double> f = LinearColorField<double>::fromTriangle(
      P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(0, 0, 0), P(255, 0, 0), P(0, 255, 0));
  // Rows are axes and columns are channels: channel 0 rises by 255 along x, channel 1 by 255 along
  // y, and nothing changes along z. That is why z = 7 below has no effect and x = 0.5 gives 127.5.
  const double rows[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 0}};
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(f.gradient[i][c], rows[i][c]) << i << c;
  EXPECT_EQ(f.offset, P(0, 0, 0));
  EXPECT_EQ(f.evaluate(P(0.5, 0.25, 7)), P(127.5, 63.75, 0));
}

TEST(LinearColorField, InterpolatesTheCornersAndIsConstantAlongTheNormal) {
  LinearColorField<double> f =
      LinearColorField<double>::fromTriangle(p0, p1, p2, triangleNormal, c0, c1, c2);
  expectNear(f.evaluate(p0), c0, 1e-10);
  expectNear(f.evaluate(p1), c1, 1e-10);
  expectNear(f.evaluate(p2), c2, 1e-10);
  expectNear(derivativeAlong(f, triangleNormal), P(), 1e-10);
}

TEST(LinearColorField, FromTriangleDoesNotDependOnTheLengthOfN) {
  LinearColorField<double> reference =
      LinearColorField<double>::fromTriangle(p0, p1, p2, triangleNormal, c0, c1, c2);
  // The factors cover very short and very long normals as well as a reversed one; just the line
  // through n may matter.
  for (double scale : {1e-6, 0.5, -3.0, 1e8}) {
    LinearColorField<double> scaled =
        LinearColorField<double>::fromTriangle(p0, p1, p2, triangleNormal * scale, c0, c1, c2);
    expectSameField(scaled, reference, 1e-9);
  }
}

TEST(LinearColorField, DegenerateInputGivesTheConstantMeanColour) {
  // In each case the three corner conditions and the normal condition no longer determine the
  // slopes, so the expected field has zero slopes and the mean of the corner colours, (100, 93.33,
  // 125) here.
  struct Case { const char* name; P q0, q1, q2, n; };
  const Case cases[] = {
      {"collinear corners", P(0, 0, 0), P(1, 1, 1), P(2, 2, 2), P(0, 0, 1)},
      {"coincident corners", p0, p0, p0, P(0, 0, 1)},
      {"normal in the plane", P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(1, 1, 0)},
      {"zero normal", p0, p1, p2, P(0, 0, 0)},
  };
  const P mean = ((c0 + c1) + c2) * (1.0 / 3);
  for (const Case& c : cases) {
    LinearColorField<double> f = LinearColorField<double>::fromTriangle(c.q0, c.q1, c.q2, c.n, c0, c1, c2);
    for (int i = 0; i < 3; i++)
      for (int ch = 0; ch < 3; ch++) EXPECT_EQ(f.gradient[i][ch], 0.0) << c.name;
    // The field is constant, so a point far from the corners has to give the mean as well.
    expectNear(f.evaluate(P(5, -3, 2)), mean, 1e-12);
  }
}

TEST(LinearColorField, ProjectionAgreesOnThePlaneAndRemovesTheNormalSlope) {
  LinearColorField<double> f;
  const double g[3][3] = {{3, -1, 2}, {0.5, 4, -2}, {7, 1, 1}};
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) f.gradient[i][c] = g[i][c];
  f.offset = P(1, 2, 3);
  // Channel 0 has the gradient (3, 0.5, 7). Its slope along n / 3 is (3 + 1 + 14) / 3 = 6, and
  // taking 6 * (1, 2, 2) / 3 away leaves (1, -3.5, 3), which is perpendicular to n.
  const P p(0.3, 0.4, 0.5), n(1, 2, 2);
  LinearColorField<double> projected = f.projectToTangentPlane(p, n);
  expectNear(derivativeAlong(projected, n), P(), 1e-12);
  // A cross product with n is perpendicular to n, so both points stay in the plane through p.
  const P inPlane1 = p + cross(n, P(1, 0, 0)), inPlane2 = p + cross(n, P(0, 1, 0)) * 0.3;
  for (const P& q : {p, inPlane1, inPlane2}) expectNear(projected.evaluate(q), f.evaluate(q), 1e-12);
  for (double scale : {1e-5, -2.0, 1e6}) expectSameField(f.projectToTangentPlane(p, n * scale), projected, 1e-12);
}

TEST(LinearColorField, ProjectionKeepsATangentGradientAndFlattensANormalOne) {
  const P p(0.2, 0.6, 0.1), n(0, 0, 2);
  // These slopes run along x and y, while n points along z, so there is nothing to remove.
  LinearColorField<double> tangent;
  tangent.gradient[0][0] = 5;
  tangent.gradient[1][2] = -3;
  tangent.offset = P(4, 5, 6);
  expectSameField(tangent.projectToTangentPlane(p, n), tangent, 1e-13);

  LinearColorField<double> normal;
  normal.gradient[2][0] = 9;
  normal.gradient[2][1] = -2;
  normal.offset = P(1, 1, 1);
  // The whole gradient lies along n. What remains is the value at p, taken everywhere.
  LinearColorField<double> flat = normal.projectToTangentPlane(p, n);
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(flat.gradient[i][c], 0.0);
  expectNear(flat.evaluate(P(3, 2, 1)), normal.evaluate(p), 1e-13);
}

TEST(LinearColorField, ProjectionOnAZeroNormalGivesTheValueAtP) {
  LinearColorField<float> f;
  f.gradient[0][1] = 2.5f;
  f.gradient[2][0] = -1.25f;
  f.offset = Point3<float>(0.5f, 1, 2);
  const Point3<float> p(0.1f, 0.2f, 0.3f);
  LinearColorField<float> constant = f.projectToTangentPlane(p, Point3<float>());
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(constant.gradient[i][c], 0.0f);
  // No plane is defined, so the slopes vanish. The offset holds the constant with its sign
  // reversed.
  EXPECT_EQ(constant.offset, -f.evaluate(p));
}

TEST(LinearColorField, ToFloatRoundsEachValue) {
  LinearColorField<double> f;
  // Yields nine values of alternating sign, up to about 13000 in size, so that a swapped index
  // would show.
  double value = 0.1;
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) f.gradient[i][c] = (value *= -3.7);
  // A value without exact binary form, one below the smallest normal float, and one where
  // neighbouring floats are 8 apart, so that 123456789.123 becomes 123456792.
  f.offset = P(1.0 / 3, 1e-40, 123456789.123);
  LinearColorField<float> rounded = f.toFloat();
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(rounded.gradient[i][c], static_cast<float>(f.gradient[i][c]));
  EXPECT_EQ(rounded.offset, Point3<float>(static_cast<float>(1.0 / 3), static_cast<float>(1e-40), 123456792.0f));
}
