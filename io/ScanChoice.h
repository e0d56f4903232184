// The choice of the scan that sees a triangle best: the smallest squared
// distance from the triangle's centroid to the scan's hit, divided, when the
// fall-off exponent and the cosine of the viewing angle are both positive,
// by that cosine raised to the exponent. The earlier scan wins a tie.
#ifndef VELMORA_IO_SCANCHOICE_H
#define VELMORA_IO_SCANCHOICE_H

#include <cmath>

#include "geometry/Point3.h"
#include "io/RealConversion.h"

template <class Real>
class ScanChoice {
 public:
  explicit ScanChoice(double grazingFallOff) : exponent(grazingFallOff) {}

  // The score of scan `scan` with hit h and surface normal n there, seen
  // from the point m with v the direction towards the scanner:
  // |m - h|^2, over cos^exponent when both are positive, where
  // cos = (v . n) / sqrt(|n|^2 |v|^2). The vectors, lengths and dot
  // products are in the real type, the cosine and its power in double. A
  // cosine that is 0, negative or not a number leaves the squared distance
  // as it is.
  Real score(const Point3<Real>& m, const Point3<Real>& h, const Point3<Real>& n,
             const Point3<Real>& v) const {
    const Point3<Real> d = m - h;
    Real result = dot(d, d);
    const Real root = std::sqrt(dot(n, n) * dot(v, v));
    const double cosine = static_cast<double>(dot(v, n)) / static_cast<double>(root);
    if (exponent > 0 && cosine > 0) {
      result = toReal<Real>(static_cast<double>(result) / std::pow(cosine, exponent));
    }
    return result;
  }

  // Offers the candidates in scan order; a candidate replaces the one chosen
  // so far only with a strictly smaller score.
  void consider(int scan, const Point3<Real>& m, const Point3<Real>& h, const Point3<Real>& n,
                const Point3<Real>& v) {
    const Real s = score(m, h, n, v);
    if (best < 0 || s < bestScore) {
      best = scan;
      bestScore = s;
    }
  }

  // The chosen scan, -1 while none was offered.
  int chosen() const { return best; }

 private:
  double exponent;
  int best = -1;
  Real bestScore = 0;
};

#endif
