// The choice of the best scan for a triangle: squared distance, the grazing
// fall-off and the order of the scans, in both real types.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "io/ScanChoice.h"

namespace {

template <class Real>
class ScanChoiceTest : public testing::Test {};
using RealTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(ScanChoiceTest, RealTypes);

template <class Real>
Point3<Real> p(double x, double y, double z) {
  return Point3<Real>(static_cast<Real>(x), static_cast<Real>(y), static_cast<Real>(z));
}

}  // namespace

TYPED_TEST(ScanChoiceTest, ScoreIsSquaredDistanceOverCosineToTheExponent) {
  using Real = TypeParam;
  const Point3<Real> m = p<Real>(0, 0, 0), h = p<Real>(0, 0, 0.5);
  const Point3<Real> towardsScanner = p<Real>(0, 0, 4);
  const double s60 = std::sqrt(3.0) / 2;
  struct Case {
    double exponent;
    Point3<Real> normal;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {2, p<Real>(0, 0, 3), 0.25},             // facing the scanner: cos 1
      {2, p<Real>(s60, 0, 0.5), 1.0},          // 60 degrees: cos 0.5, 0.25 / 0.25
      {1, p<Real>(s60, 0, 0.5), 0.5},          // 0.25 / 0.5
      {0, p<Real>(s60, 0, 0.5), 0.25},         // no fall-off: distance alone
      {2, p<Real>(0, 0, -1), 0.25},            // back-facing: not penalised
      {2, p<Real>(1, 0, 0), 0.25},             // edge-on: cos 0
      {2, p<Real>(0, 0, 0), 0.25},             // no normal: cos not a number
      {2, p<Real>(nan, 0, 1), 0.25},           // normal not a number
      {-1, p<Real>(s60, 0, 0.5), 0.25},        // negative exponent: no fall-off
  };
  for (const Case& c : cases) {
    ScanChoice<Real> choice(c.exponent);
    EXPECT_NEAR(choice.score(m, h, c.normal, towardsScanner), c.expected, 1e-6)
        << "exponent " << c.exponent << " normal " << c.normal.x << " " << c.normal.y << " "
        << c.normal.z;
  }
}

TYPED_TEST(ScanChoiceTest, SmallestScoreWinsAndTheEarlierScanKeepsATie) {
  using Real = TypeParam;
  const Point3<Real> m = p<Real>(0, 0, 0), v = p<Real>(0, 0, 1), n = p<Real>(0, 0, 1);
  ScanChoice<Real> none(2);
  EXPECT_EQ(none.chosen(), -1);

  ScanChoice<Real> choice(2);
  choice.consider(0, m, p<Real>(0, 0, 0.3), n, v);
  choice.consider(1, m, p<Real>(0, 0.2, 0), n, v);  // closer
  choice.consider(2, m, p<Real>(0.2, 0, 0), n, v);  // as close: the earlier stays
  choice.consider(3, m, p<Real>(0, 0, -0.5), n, v);
  EXPECT_EQ(choice.chosen(), 1);
}

TYPED_TEST(ScanChoiceTest, GrazingFallOffCanReverseTheChoiceByDistance) {
  using Real = TypeParam;
  const Point3<Real> m = p<Real>(0, 0, 0), v = p<Real>(0, 0, 1);
  const Point3<Real> facing = p<Real>(0, 0, 1), at60 = p<Real>(std::sqrt(3.0) / 2, 0, 0.5);
  // Scan 0 at distance 0.2 seen face-on, scan 1 at 0.15 seen at 60 degrees.
  for (double exponent : {0.0, 2.0}) {
    ScanChoice<Real> choice(exponent);
    choice.consider(0, m, p<Real>(0, 0, 0.2), facing, v);
    choice.consider(1, m, p<Real>(0, 0, 0.15), at60, v);
    EXPECT_EQ(choice.chosen(), exponent > 0 ? 0 : 1) << "exponent " << exponent;
  }
}
