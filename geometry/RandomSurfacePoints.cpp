/*
 * Draws two coordinates, folds them into one half of the unit square and uses them as weights on
 * the two edges leaving the first corner. The edges are formed in single precision for either
 * sample type; the types differ in how the weighted sum is carried out.
 */
#include "geometry/RandomSurfacePoints.h"

#include <cstdint>
#include <type_traits>

#include "geometry/MeshVertexPosition.h"
#include "platform/Platform.h"

namespace {

// Two draws make one coordinate in [0, 1 + 1/32767]: the first the high
// part, the second the low part.
double randomCoordinate() {
  // Separate statements fix which draw becomes the high part, as two calls inside one expression
  // could run in either order. Draws 16384 and 0 give about 0.50002.
  std::int64_t high = platform::rand();
  std::int64_t low = platform::rand();
  return static_cast<double>(high * 32767 + low) / 32767.0 / 32767.0;
}

}  // namespace

template <class Real>
void randomPointOnTriangle(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
                           SurfaceSample<Real>& sample) {
  double u = randomCoordinate();
  double v = randomCoordinate();
  // Pairs beyond the diagonal are reflected through the centre of the square, so no draw is
  // rejected and the count of draws stays fixed: (0.75, 0.5) becomes (0.25, 0.5).
  if (u + v > 1) {
    u = 1 - u;
    v = 1 - v;
  }
  Point3<float> corner = positionOf(a);
  Point3<float> e1 = positionOf(b) - corner, e2 = positionOf(c) - corner;
  if constexpr (std::is_same<Real, float>::value) {
    float uf = static_cast<float>(u), vf = static_cast<float>(v);
    sample.position = (corner + e1 * uf) + e2 * vf;
    sample.normal = cross(e1, e2);
  } else {
    Point3<double> cornerD = corner.as<double>(), e1D = e1.as<double>(), e2D = e2.as<double>();
    // Summed in double and rounded once afterwards, while the float branch rounds at each step, so
    // the two sample types can differ in the last bits.
    Point3<double> position = (cornerD + e1D * u) + e2D * v;
    sample.position = position.as<float>().template as<Real>();
    sample.normal = cross(e1D, e2D).as<float>().template as<Real>();
  }
}

template <class Real>
void randomTriangleSample(const std::vector<MeshVertex>& vertices, const Triangle& t,
                          SurfaceSample<Real>& sample) {
  randomPointOnTriangle(vertices[t[0]], vertices[t[1]], vertices[t[2]], sample);
}

template void randomPointOnTriangle(const MeshVertex&, const MeshVertex&, const MeshVertex&,
                                    SurfaceSample<float>&);
template void randomPointOnTriangle(const MeshVertex&, const MeshVertex&, const MeshVertex&,
                                    SurfaceSample<double>&);
template void randomTriangleSample(const std::vector<MeshVertex>&, const Triangle&,
                                   SurfaceSample<float>&);
template void randomTriangleSample(const std::vector<MeshVertex>&, const Triangle&,
                                   SurfaceSample<double>&);
