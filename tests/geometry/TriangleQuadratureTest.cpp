/*
 * Checks two triangle quadrature rules, with 24 and 32 points, from their constant tables up to
 * the integrals they produce. A table row holds two edge coordinates and a weight; setTriangle
 * maps the coordinates onto a triangle and scales the weights by half the doubled area. The tests
 * therefore expect table weights to add up to 2 and placed weights to add up to the doubled area.
 * Several of them pin exact bits or a particular mix of float and double steps, so reordering the
 * arithmetic in the rules can fail them even when the result is mathematically the same.
 */
#include "geometry/TriangleQuadrature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using P = Point3<double>;
using F = Point3<float>;

// Comparing bit patterns is stricter than comparing doubles, since 0.0 and -0.0 are equal as
// numbers but differ here. The copy through memcpy reads the representation without breaking the
// aliasing rules.
std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The expected bit patterns of one table row, together with its index, so that a test can sample a
// few rows instead of listing the whole table.
struct TableRow {
  int row;
  std::uint64_t u, v, w;
};

template <int Count>
void expectRows(const double (&table)[Count][3], std::initializer_list<TableRow> rows) {
  for (const TableRow& r : rows) {
    EXPECT_EQ(bitsOf(table[r.row][0]), r.u) << "row " << r.row;
    EXPECT_EQ(bitsOf(table[r.row][1]), r.v) << "row " << r.row;
    EXPECT_EQ(bitsOf(table[r.row][2]), r.w) << "row " << r.row;
  }
}

// Sums of w, u w and v w in row order.
template <int Count>
P columnSums(const double (&table)[Count][3]) {
  // The order of addition matters, because the expected weight sum of the 32-point table is pinned
  // to its last bit.
  P sums;
  for (int k = 0; k < Count; k++) sums += P(table[k][2], table[k][0] * table[k][2], table[k][1] * table[k][2]);
  return sums;
}

template <class Rule>
double weightSum(const Rule& rule) {
  double sum = 0;
  for (double w : rule.weights) sum += w;
  return sum;
}

// Sum of weight times point: the doubled integral of the position.
template <class Rule>
P firstMoment(const Rule& rule) {
  P sum;
  for (int k = 0; k < Rule::pointCount; k++) sum += rule.points[k] * rule.weights[k];
  return sum;
}

// The cross product is the area of the parallelogram on b - a, and dividing by that base leaves
// the height. The line is unbounded, so a point beyond either end also gets distance 0; a and b
// must differ.
double distanceToLine(const P& p, const P& a, const P& b) {
  return length(cross(p - a, b - a)) / length(b - a);
}

// These coordinates are exact in float too, so converting the corners loses nothing, and
// differences between the float and double rules come from the arithmetic alone.
const P a(0.25, 0.5, 0.125), b(1.5, 0.75, -0.5), c(0.5, 2.0, 1.0);

}  // namespace

TEST(TriangleQuadratureTables, HoldTheirDoublesBitForBit) {
  expectRows(TriangleQuadrature24::table, {{0, 0x3fe02d18f9f4f6ee, 0x3fca97eafa25e054, 0x3fc6338bedaecff5},
                                           {15, 0x3fc4a7009525a8e8, 0x3fead63fdab695c6, 0x3f96aa4473f8788d},
                                           {18, 0x3fd931da32407c50, 0x0, 0x3f985f2fdfeaa564},
                                           {23, 0x3f9f4ea26ad43a70, 0x3fc8b6288ad6ea76, 0x3fb015967e815ae8}});
  expectRows(TriangleQuadrature32::table, {{5, 0x3feb568be2afa5fe, 0x3fb2662b9d455acc, 0x3fa707d06d8d5558},
                                           {18, 0x3feb11e71cd15306, 0x3fc3b8638cbab3e8, 0x3f8f993b47330957},
                                           {28, 0x0, 0x3fedacd7c1ac6810, 0x3f84057de185df5f},
                                           {31, 0x3f82e70424bf1840, 0x3fc2b199ef105426, 0x3f95dfd691a028a7}});
}

TEST(TriangleQuadratureTables, ColumnSumsAreTwoAndTwoThirds) {
  P sums24 = columnSums(TriangleQuadrature24::table);
  P sums32 = columnSums(TriangleQuadrature32::table);
  EXPECT_EQ(sums24.x, 2.0);
  // This is the closest double below 2, the rounded result of adding the weights in row order.
  EXPECT_EQ(sums32.x, 1.9999999999999998);
  // The unit right triangle has its centroid at 1/3 in both coordinates, and with a total weight
  // of 2 the moments become 2 * 1/3.
  for (double moment : {sums24.y, sums24.z, sums32.y, sums32.z}) EXPECT_NEAR(moment, 2.0 / 3, 1e-15);
}

TEST(TriangleQuadrature, UnitRightTriangleCarriesTheTableItself) {
  // With corners at the origin and one unit along x and y, the edges are the axes, so a placed
  // point equals its table coordinates with z = 0. The doubled area is 1, which leaves half of the
  // table weight.
  TriangleQuadrature24 rule24;
  rule24.setTriangle(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
  EXPECT_EQ(rule24.doubledArea, 1.0);
  EXPECT_EQ(weightSum(rule24), 1.0);
  for (int k = 0; k < 24; k++) {
    const double* row = TriangleQuadrature24::table[k];
    EXPECT_EQ(rule24.points[k], P(row[0], row[1], 0)) << k;
    EXPECT_EQ(rule24.weights[k], row[2] / 2) << k;
  }
  // Rows with a zero coordinate or u + v = 1 lie on the edges.
  EXPECT_EQ(rule24.points[18].y, 0.0);
  EXPECT_EQ(rule24.points[21].x, 0.0);
  EXPECT_EQ(rule24.points[15].x + rule24.points[15].y, 1.0);

  TriangleQuadrature32 rule32;
  // Float corners cost nothing here, as 0 and 1 are exact, so the area can still be compared for
  // equality.
  rule32.setTriangle(F(0, 0, 0), F(1, 0, 0), F(0, 1, 0));
  EXPECT_EQ(rule32.doubledArea, 1.0);
  EXPECT_EQ(rule32.points[23].y, 0.0);
  EXPECT_EQ(rule32.points[28].x, 0.0);
}

TEST(TriangleQuadrature, WeightsSumToTheDoubledAreaAndIntegrateLinearFunctions) {
  const double doubledArea = length(cross(b - a, c - a));
  // The doubled integral of the position is the doubled area times the centroid, (a + b + c) / 3;
  // the factors 2/3 and 1/2 multiply to the same 1/3.
  const P doubledCentroid = ((a + b) + c) * (2.0 / 3) * (doubledArea / 2);
  TriangleQuadrature24 rule24, rule24f;
  TriangleQuadrature32 rule32, rule32f;
  rule24.setTriangle(a, b, c);
  rule32.setTriangle(a, b, c);
  rule24f.setTriangle(a.as<float>(), b.as<float>(), c.as<float>());
  rule32f.setTriangle(a.as<float>(), b.as<float>(), c.as<float>());
  for (double area : {rule24.doubledArea, rule32.doubledArea, rule24f.doubledArea, rule32f.doubledArea})
    EXPECT_NEAR(area, doubledArea, 1e-6);
  EXPECT_NEAR(weightSum(rule24), doubledArea, 1e-13);
  EXPECT_NEAR(weightSum(rule32), doubledArea, 1e-13);
  // The loose tolerance is for the rules placed from float corners, whose edges or points carry
  // single-precision rounding.
  for (const P& moment : {firstMoment(rule24), firstMoment(rule32), firstMoment(rule24f), firstMoment(rule32f)}) {
    EXPECT_NEAR(moment.x, doubledCentroid.x, 1e-6);
    EXPECT_NEAR(moment.y, doubledCentroid.y, 1e-6);
    EXPECT_NEAR(moment.z, doubledCentroid.z, 1e-6);
  }
  // Edge rows: 24-point row 18 on A-B, row 21 on A-C; 32-point row 18 on B-C.
  EXPECT_LT(distanceToLine(rule24.points[18], a, b), 1e-15);
  EXPECT_LT(distanceToLine(rule24.points[21], a, c), 1e-15);
  EXPECT_LT(distanceToLine(rule32.points[18], b, c), 1e-14);
  // Placing a triangle leaves the sample values at their initial zero; filling them is up to the
  // caller, as the weighted sum test does.
  for (double value : rule24.values) EXPECT_EQ(value, 0.0);
  for (const P& value : rule32.values) EXPECT_EQ(value, P());
}

TEST(TriangleQuadrature, DegenerateTriangleHasZeroWeightsAndPointsOnItsSegment) {
  const P p(1, 1, 1), q(3, 2, 0);
  TriangleQuadrature24 rule;
  // The third corner is the midpoint (2, 1.5, 0.5), so the second edge is exactly half of the
  // first and their cross product is exactly zero. That is why the area and weights can be
  // compared with 0 without a tolerance.
  rule.setTriangle(p, q, (p + q) * 0.5);
  EXPECT_EQ(rule.doubledArea, 0.0);
  for (int k = 0; k < 24; k++) {
    EXPECT_EQ(rule.weights[k], 0.0);
    EXPECT_LT(distanceToLine(rule.points[k], p, q), 1e-15);
  }
}

TEST(TriangleQuadrature, FloatCornersFollowTheirPrecision) {
  // Corners whose edges are not exact in single precision.
  const F fa(0.1f, 1000.3f, -7.7f), fb(3.3f, 0.0001f, 2.9f), fc(-1.9f, 5.5f, 1234.5678f);
  // Widening first gives the same corners but double-precision edges, which isolates the effect of
  // subtracting in float.
  const P da = fa.as<double>(), db = fb.as<double>(), dc = fc.as<double>();
  TriangleQuadrature24 fromFloat24, fromDouble24;
  fromFloat24.setTriangle(fa, fb, fc);
  fromDouble24.setTriangle(da, db, dc);
  // 24 points: single-precision edges, widened; the rest double.
  const P e1 = (fb - fa).as<double>(), e2 = (fc - fa).as<double>();
  EXPECT_EQ(fromFloat24.doubledArea, std::sqrt(squaredLength(cross(e1, e2))));
  // Confirms that the chosen corners really expose the difference; otherwise the equality above
  // would hold for either precision.
  EXPECT_NE(fromFloat24.doubledArea, fromDouble24.doubledArea);
  const double* row = TriangleQuadrature24::table[3];
  // The grouping follows the rule's own order of additions, which an exact comparison needs.
  EXPECT_EQ(fromFloat24.points[3], (da + e1 * row[0]) + e2 * row[1]);

  // 32 points: every point is a single-precision value; the area is the root
  // of a single-precision squared length.
  TriangleQuadrature32 fromFloat32, fromDouble32;
  fromFloat32.setTriangle(fa, fb, fc);
  fromDouble32.setTriangle(da, db, dc);
  // The edges, the cross product and the squared length are all float here; the value is widened
  // just before the root.
  const float squared = squaredLength(cross(fb - fa, fc - fa));
  EXPECT_EQ(fromFloat32.doubledArea, std::sqrt(static_cast<double>(squared)));
  bool anyPointDiffers = false;
  for (int k = 0; k < 32; k++) {
    // A double survives the round trip through float unchanged only if it was already a float
    // value.
    EXPECT_EQ(fromFloat32.points[k], fromFloat32.points[k].as<float>().as<double>()) << k;
    anyPointDiffers = anyPointDiffers || fromFloat32.points[k] != fromDouble32.points[k];
  }
  EXPECT_TRUE(anyPointDiffers);
}

TEST(TriangleQuadrature32, WeightedSumUsesTheTableWeights) {
  TriangleQuadrature32 rule;
  rule.setTriangle(a, b, c);
  for (int k = 0; k < 32; k++) rule.values[k] = P(1, 2, 3);
  P ones = TriangleQuadrature32::weightedSum(rule.values);
  // weightedSum is static and knows nothing of the triangle, so constant values are multiplied by
  // the table's weight total of about 2, not by the area.
  EXPECT_EQ(ones.x, 1.9999999999999998);
  EXPECT_NEAR(ones.y, 4, 1e-14);
  // A linear colour c(p) = p: the weighted sum times doubledArea / 2 is the
  // doubled integral, doubledArea times the centroid.
  for (int k = 0; k < 32; k++) rule.values[k] = rule.points[k];
  P integral = TriangleQuadrature32::weightedSum(rule.values) * (rule.doubledArea * 0.5);
  P expected = ((a + b) + c) * (rule.doubledArea / 3);
  EXPECT_NEAR(integral.x, expected.x, 1e-13);
  EXPECT_NEAR(integral.y, expected.y, 1e-13);
  EXPECT_NEAR(integral.z, expected.z, 1e-13);
}

// The side-by-side placement gives setTriangle's points and weights bit for
// bit, from double and from float corners, for ordinary triangles and a
// degenerate one (all weights 0).
TEST(TriangleQuadrature24, SideBySidePlacementGivesTheBitsOfSetTriangle) {
  // One triangle, with a flag telling whether its placed weights should all be zero.
  struct Case {
    P a, b, c;
    bool degenerate;
  };
  const Case cases[] = {
      {P(0.1, 0.2, 0.3), P(0.9, 0.25, 0.35), P(0.2, 0.8, 0.6), false},
      {P(-3.5, 1e-3, 7.25), P(1e5, -2.0, 0.125), P(0.3, 0.7, -1e-7), false},
      {P(0.5, 0.5, 0.5), P(0.625, 0.625, 0.625), P(0.75, 0.75, 0.75), true},
  };
  // The second case mixes sizes from 1e-7 to 1e5, where a changed order of operations is likely to
  // show. The third has coordinates that are exact in float, so it stays degenerate after the
  // conversion.
  for (const Case& t : cases) {
    for (bool fromFloat : {false, true}) {
      TriangleQuadrature24 rule;
      // The arrays start uninitialised, so placeSideBySide has to write all 24 entries of each.
      double x[24], y[24], z[24], w[24];
      if (fromFloat) {
        rule.setTriangle(t.a.as<float>(), t.b.as<float>(), t.c.as<float>());
        TriangleQuadrature24::placeSideBySide(t.a.as<float>(), t.b.as<float>(), t.c.as<float>(), x, y, z, w);
      } else {
        rule.setTriangle(t.a, t.b, t.c);
        TriangleQuadrature24::placeSideBySide(t.a, t.b, t.c, x, y, z, w);
      }
      for (int k = 0; k < 24; k++) {
        EXPECT_EQ(bitsOf(x[k]), bitsOf(rule.points[k].x)) << k;
        EXPECT_EQ(bitsOf(y[k]), bitsOf(rule.points[k].y)) << k;
        EXPECT_EQ(bitsOf(z[k]), bitsOf(rule.points[k].z)) << k;
        EXPECT_EQ(bitsOf(w[k]), bitsOf(rule.weights[k])) << k;
        // Works both ways: a degenerate triangle must give exact zeros, and an ordinary one must
        // not give any.
        EXPECT_EQ(w[k] == 0, t.degenerate) << k;
      }
    }
  }
}
