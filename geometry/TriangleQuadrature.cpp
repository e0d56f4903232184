/*
 * Carries fixed tables of points and weights over to a given triangle. Each placement takes corner
 * A and the edges to B and C, combines the edges by a row's u and v to get a point, and scales the
 * row's w by the doubled area. The placements in double, and the float-corner ones of the 24-point
 * rule, share one arithmetic, written once for point records and once for separate coordinate
 * arrays. The 32-point rule with float corners has its own loop in single precision and shares
 * only the weight step. Integration then needs the caller's samples at the placed points.
 */
#include "geometry/TriangleQuadrature.h"

#include <cmath>

// Each literal is the shortest decimal that reads back as its double, so the
// tables hold their doubles bit for bit.
const double TriangleQuadrature24::table[24][3] = {
    {0.5055050737352909, 0.20776116575484826, 0.17344807725532943},
    {0.2754238502441298, 0.4812328906246425, 0.19053311454269983},
    {0.2648153165149677, 0.27586334089315967, 0.16882888511942015},
    {0.7532940277625424, 0.10954959855585467, 0.10546076281767805},
    {0.5243368255892443, 0.3641974443033926, 0.14815929467355968},
    {0.295304455358511, 0.6420336531866266, 0.10983120878770872},
    {0.10614642990289996, 0.7677768017002395, 0.10507331820482332},
    {0.6349183237920065, 0.03603626678790772, 0.08592465878415867},
    {0.3872965791396035, 0.08419852211554374, 0.12537585060182724},
    {0.16929927488966462, 0.1099943905563045, 0.11594828119739846},
    {0.08049189465610557, 0.5796632510548635, 0.13237226895051976},
    {0.09537920848772169, 0.33947290311800554, 0.1234844917323908},
    {0.928994869857879, 0.04776838177202242, 0.02921665844624338},
    {0.7472659172886882, 0.2237635877427585, 0.0646052040469146},
    {0.5036582507594397, 0.487984378053975, 0.03911882443504381},
    {0.16134650499890957, 0.8386534950010904, 0.02213389356449418},
    {0.02955359284682285, 0.9304984690026309, 0.030406188052025412},
    {0.8685438694307654, 0.0038102570854643414, 0.02133338255182518},
    {0.3936677447072201, 0.0, 0.023800609628471206},
    {0.1769073062555903, 0.010939142057119933, 0.029693247293360987},
    {0.035319656252586096, 0.03909974555042328, 0.03531168918592439},
    {0.0, 0.7775751842942911, 0.02679816157171362},
    {0.0, 0.4637438386743054, 0.030312523835131357},
    {0.030573404093099332, 0.19305903224251936, 0.06282940472133769},
};

// Rows are laid out as in the 24-point table: u along B - A, v along C - A, then the weight.
// Placement reads all three columns, while weightedSum reads the third one directly, so the row
// order also fixes which entry of `values` belongs to which weight.
const double TriangleQuadrature32::table[32][3] = {
    {0.37986021093401956, 0.2107852593914039, 0.11887566790227083},
    {0.30141709320909305, 0.4097865777700253, 0.15044412520664885},
    {0.5580252895312026, 0.2137774325300596, 0.12632909284531338},
    {0.12512299505810387, 0.6193812573625558, 0.10192984975357525},
    {0.21117939909804934, 0.24498296509349016, 0.09499915065061432},
    {0.8543147494758043, 0.0718714961015891, 0.04498149239831645},
    {0.7178818589805233, 0.20376848107772977, 0.07914721158594386},
    {0.4663178746232307, 0.40896380449124475, 0.11997941465421234},
    {0.25015500335339214, 0.627682615680314, 0.10670416609764186},
    {0.07995538484138132, 0.82600331401756, 0.061058344824144795},
    {0.7100812595683652, 0.06441322038226055, 0.08256377479092525},
    {0.497320633777966, 0.07056672434403682, 0.09629761007381467},
    {0.26077068256562896, 0.09542858581058461, 0.09187568433158344},
    {0.08960270580058743, 0.11638649906727733, 0.06115055520807791},
    {0.023088148766115757, 0.7491897397906795, 0.04337017083402301},
    {0.1295329690043362, 0.42260565743346, 0.10829374522633514},
    {0.09344808760444095, 0.24345813394879973, 0.05588746863975971},
    {0.9552691935700603, 0.02355173324957871, 0.013351800054734712},
    {0.8459353983731439, 0.1540646016268561, 0.01542898474724967},
    {0.616009296172675, 0.3611815911896721, 0.050198346855370224},
    {0.3931651031960481, 0.5816892147401475, 0.056291117210426664},
    {0.18920633061715936, 0.7886017192231316, 0.04124000823936423},
    {0.04301056010640547, 0.9454750732209709, 0.01423950287216145},
    {0.8581588842153308, 0.0, 0.013691069308687381},
    {0.6273153192324118, 0.0, 0.01930941748487269},
    {0.3638466044607751, 0.014566514788346974, 0.03709096084321306},
    {0.15557066896897953, 0.02115222338312195, 0.036967371622461546},
    {0.02975411749684176, 0.027110971356255786, 0.02101865347120503},
    {0.0, 0.9273489744839498, 0.009776099629320077},
    {0.02571628362369388, 0.5444466762719252, 0.05633930891945992},
    {0.024506286636990005, 0.33212908394764507, 0.0498081464030154},
    {0.009229690905964927, 0.14604496167217568, 0.021361687315256585},
};

namespace {

// Count is deduced from both arrays, so a table and a weight array of different lengths do not
// compile.
template <int Count>
void setWeights(const double (&table)[Count][3], double doubledArea, double (&weights)[Count]) {
  // The table's weights sum to 2, so the half makes the placed weights sum to the doubled area.
  // For a right triangle with legs 3 and 4 the doubled area is 12, and a table weight of 0.1
  // becomes 0.6.
  for (int k = 0; k < Count; k++) weights[k] = (table[k][2] * doubledArea) * 0.5;
}

// Places a rule in double from the corner A and the edges e1 = B - A and
// e2 = C - A; returns the doubled area.
template <int Count>
double placeRule(const double (&table)[Count][3], const Point3<double>& a, const Point3<double>& e1,
                 const Point3<double>& e2, Point3<double> (&points)[Count], double (&weights)[Count]) {
  // The length of the cross product is twice the triangle's area whichever way the corners wind.
  // Corners on one line give 0 and with it zero weights.
  double doubledArea = std::sqrt(squaredLength(cross(e1, e2)));
  // With A = (1, 1, 0), e1 = (2, 0, 0), e2 = (0, 4, 0), u = 0.5 and v = 0.25 the point is (2, 2,
  // 0). The sum is grouped as in placeRule24SideBySide; regrouping one of them could make the two
  // differ in the last bits.
  for (int k = 0; k < Count; k++) points[k] = (a + e1 * table[k][0]) + e2 * table[k][1];
  setWeights(table, doubledArea, weights);
  return doubledArea;
}

// The rule's columns u, v and w, each side by side, for loops that form
// several points at once.
struct RuleColumns24 {
  double u[TriangleQuadrature24::pointCount];
  double v[TriangleQuadrature24::pointCount];
  double w[TriangleQuadrature24::pointCount];
  // Turns the table's rows into columns, so that a loop over k reads consecutive doubles instead
  // of every third one.
  RuleColumns24() {
    for (int k = 0; k < TriangleQuadrature24::pointCount; ++k) {
      u[k] = TriangleQuadrature24::table[k][0];
      v[k] = TriangleQuadrature24::table[k][1];
      w[k] = TriangleQuadrature24::table[k][2];
    }
  }
};

// placeRule and setWeights for the 24-point rule, component by component.
void placeRule24SideBySide(const Point3<double>& a, const Point3<double>& e1, const Point3<double>& e2,
                           double* __restrict x, double* __restrict y, double* __restrict z,
                           double* __restrict w) {
  // Built on the first call and reused by the later ones; the language makes this initialisation
  // safe when several threads arrive together.
  static const RuleColumns24 columns;
  constexpr int count = TriangleQuadrature24::pointCount;
  const double doubledArea = std::sqrt(squaredLength(cross(e1, e2)));
  // One loop per output keeps each a plain run over arrays. The __restrict qualifiers promise that
  // x, y, z and w do not overlap, so a caller must pass four separate arrays of at least 24
  // doubles.
  for (int k = 0; k < count; k++) x[k] = (a.x + e1.x * columns.u[k]) + e2.x * columns.v[k];
  for (int k = 0; k < count; k++) y[k] = (a.y + e1.y * columns.u[k]) + e2.y * columns.v[k];
  for (int k = 0; k < count; k++) z[k] = (a.z + e1.z * columns.u[k]) + e2.z * columns.v[k];
  for (int k = 0; k < count; k++) w[k] = (columns.w[k] * doubledArea) * 0.5;
}

}  // namespace

TriangleQuadrature24& TriangleQuadrature24::setTriangle(const Point3<double>& a,
                                                        const Point3<double>& b,
                                                        const Point3<double>& c) {
  // An object can be placed again and again; this clears what the caller left from the previous
  // triangle. Points and weights need no clearing, since placeRule overwrites all of them.
  for (double& value : values) value = 0;
  doubledArea = placeRule(table, a, b - a, c - a, points, weights);
  return *this;
}

TriangleQuadrature24& TriangleQuadrature24::setTriangle(const Point3<float>& a,
                                                        const Point3<float>& b,
                                                        const Point3<float>& c) {
  for (double& value : values) value = 0;
  // The edges are subtracted in float and only then widened, so their rounding is kept: with a.x =
  // -1 and b.x = 16777216 the edge is 16777216, not 16777217. Widening the corners first would
  // change the results.
  doubledArea = placeRule(table, a.as<double>(), (b - a).as<double>(), (c - a).as<double>(),
                          points, weights);
  return *this;
}

// Works without an object: nothing is cleared, and the doubled area is not handed back, though it
// can be recovered as the sum of w up to rounding.
void TriangleQuadrature24::placeSideBySide(const Point3<double>& a, const Point3<double>& b,
                                           const Point3<double>& c, double* x, double* y, double* z, double* w) {
  placeRule24SideBySide(a, b - a, c - a, x, y, z, w);
}

void TriangleQuadrature24::placeSideBySide(const Point3<float>& a, const Point3<float>& b, const Point3<float>& c,
                                           double* x, double* y, double* z, double* w) {
  // Subtracts before widening, as the float setTriangle does; both must keep this order for their
  // points and weights to agree.
  placeRule24SideBySide(a.as<double>(), (b - a).as<double>(), (c - a).as<double>(), x, y, z, w);
}

TriangleQuadrature32& TriangleQuadrature32::setTriangle(const Point3<double>& a,
                                                        const Point3<double>& b,
                                                        const Point3<double>& c) {
  // Resets the colours, so a point the caller does not fill adds nothing of an earlier triangle to
  // weightedSum.
  for (Point3<double>& value : values) value = Point3<double>();
  doubledArea = placeRule(table, a, b - a, c - a, points, weights);
  return *this;
}

TriangleQuadrature32& TriangleQuadrature32::setTriangle(const Point3<float>& a,
                                                        const Point3<float>& b,
                                                        const Point3<float>& c) {
  for (Point3<double>& value : values) value = Point3<double>();
  // Unlike the 24-point rule, the edges stay in float here, so the cross product and the positions
  // below are rounded to single precision as well.
  Point3<float> e1 = b - a, e2 = c - a;
  // This is the square of the doubled area, not of the area: legs 3 and 4 give 144, and the root
  // below gives 12. Only the root is taken in double.
  float squaredArea = squaredLength(cross(e1, e2));
  doubledArea = std::sqrt(static_cast<double>(squaredArea));
  for (int k = 0; k < pointCount; k++) {
    // u and v are rounded before the multiplication; leaving them in double would move the points
    // slightly.
    float u = static_cast<float>(table[k][0]), v = static_cast<float>(table[k][1]);
    points[k] = ((a + e1 * u) + e2 * v).as<double>();
  }
  // The weights use the table's w in full double, so only the doubled area brings float rounding
  // into them.
  setWeights(table, doubledArea, weights);
  return *this;
}

// Uses the table's weights rather than the placed ones, so the result does not depend on the
// triangle until the caller scales it. A constant colour of 10 sums to about 20; for legs 3 and 4
// the factor 12 * 0.5 makes it 120, twice the integral of 60.
Point3<double> TriangleQuadrature32::weightedSum(const Point3<double> (&values)[pointCount]) {
  Point3<double> sum;
  for (int k = 0; k < pointCount; k++) sum += values[k] * table[k][2];
  return sum;
}
