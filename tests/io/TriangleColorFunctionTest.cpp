// Colour functions of one triangle: the cube map, the centroid, the constant
// function and the corner function with its check for values that are not
// finite, in both real types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geometry/TransformPoint.h"
#include "io/TriangleColorFunction.h"
#include "support/TestSupport.h"

using testsupport::CaptureStdout;

namespace {

template <class Real>
class TriangleColorFunctionTest : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(TriangleColorFunctionTest, RealTypes);

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Real>
void expectZero(const LinearColorField<Real>& f) {
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(f.gradient[i][c], 0);
  EXPECT_EQ(f.offset, Point3<Real>());
}

}  // namespace

TYPED_TEST(TriangleColorFunctionTest, CubeMapAndCentroid) {
  using Real = TypeParam;
  const XForm4x4<Real> map = unitCubeToMeshFrame<Real>(Point3<double>(-2, 1, 5), 4);
  const Point3<Real> q = transformPoint(map, Point3<Real>(0.5, 0.25, 1));
  EXPECT_EQ(q, Point3<Real>(0, 2, 9));

  const std::vector<MeshVertex> vertices = {{{0, 0, 0}}, {{3, 0, 0}}, {{0, 6, 9}}};
  Triangle t;
  t[0] = 2, t[1] = 0, t[2] = 1;
  Point3<Real> corners[3];
  triangleCorners(vertices, t, corners);
  EXPECT_EQ(corners[0], Point3<Real>(0, 6, 9));
  const Point3<Real> centroid = triangleCentroid(corners);
  EXPECT_NEAR(centroid.x, 1, 1e-6);
  EXPECT_NEAR(centroid.y, 2, 1e-6);
  EXPECT_NEAR(centroid.z, 3, 1e-6);
}

TYPED_TEST(TriangleColorFunctionTest, ConstantFunctionIsZeroForAColourThatIsNotFinite) {
  using Real = TypeParam;
  const LinearColorField<Real> f = constantColorFunction<Real>(Point3<float>(10, 20, 30));
  EXPECT_EQ(f.evaluate(Point3<Real>(5, -7, 3)), Point3<Real>(10, 20, 30));
  expectZero(constantColorFunction<Real>(Point3<float>(10, kNaN, 30)));
  expectZero(constantColorFunction<Real>(Point3<float>(kInfinity, 20, 30)));
}

TYPED_TEST(TriangleColorFunctionTest, CornerFunctionInterpolatesTheCornerColours) {
  using Real = TypeParam;
  const Point3<Real> corners[3] = {{0.1, 0.2, 0.3}, {0.4, 0.2, 0.3}, {0.1, 0.6, 0.5}};
  const Point3<float> colors[3] = {{10, 20, 30}, {200, 20, 5}, {60, 250, 90}};
  CaptureStdout capture;
  const LinearColorField<Real> f = cornerColorFunction(0, corners, colors, nullptr);
  EXPECT_EQ(capture.take(), "");
  for (int k = 0; k < 3; k++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(f.evaluate(corners[k])[c], colors[k][c], 1e-3);
}

TYPED_TEST(TriangleColorFunctionTest, ValuesThatAreNotFiniteGiveTheMeanCornerColour) {
  using Real = TypeParam;
  // A colour of the largest float makes the gradient overflow in float;
  // in double the gradient of the same colours stays finite. An infinite
  // colour makes it not finite in both.
  const float big = std::numeric_limits<float>::max();
  const Point3<Real> corners[3] = {{0, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}};
  const Point3<float> colors[3] = {{0, 0, 30}, {big, 0, 60}, {0, 0, 90}};
  BadGradientDetails details;
  details.scan = 2;
  details.hitTriangles[0] = 5, details.hitTriangles[1] = 6, details.hitTriangles[2] = 7;

  CaptureStdout capture;
  const LinearColorField<Real> f = cornerColorFunction(7, corners, colors, &details);
  const std::string out = capture.take();
  if (std::is_same<Real, double>::value) {
    EXPECT_EQ(out, "");
    EXPECT_NEAR(f.evaluate(corners[1]).x / big, 1, 1e-6);
  } else {
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "Bad gradients[7]...\n");
    EXPECT_NE(out.find("\t[2 0 5] 0.000000 0.000000 0.000000\t0.000000 0.000000 30.000000\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\t[2 0 7] 0.000000 0.500000 0.000000\t0.000000 0.000000 90.000000\n"),
              std::string::npos)
        << out;
    for (int i = 0; i < 3; i++)
      for (int c = 0; c < 3; c++) EXPECT_EQ(f.gradient[i][c], 0);
    EXPECT_NEAR(f.offset.x, -big / 3.0, big * 1e-6);
    EXPECT_NEAR(f.offset.z, -60, 1e-4);
  }

  // An infinite colour: not finite in both real types, and neither is the
  // mean, so the record is zero. The range-grid path prints no details.
  const Point3<float> infinite[3] = {{0, 0, 30}, {kInfinity, 0, 60}, {0, 0, 90}};
  CaptureStdout second;
  const LinearColorField<Real> g = cornerColorFunction(3, corners, infinite, nullptr);
  EXPECT_EQ(second.take(), "Bad gradients[3]...\n");
  expectZero(g);
}
