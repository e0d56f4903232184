/*
 * Builds the linear functions that carry colours over mesh triangles, storing a constant colour as
 * a negated offset. Corner positions are copied out of the vertex array first; the centroid and
 * the corner fit then work on those copies. The fit runs in double, is rounded to the real type,
 * and falls back to a constant function if the rounded result is not finite.
 */
#include "io/TriangleColorFunction.h"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include "io/RealConversion.h"

namespace {

template <class Real>
Real oneThird() {
  if constexpr (std::is_same<Real, float>::value)
    return 0.33333334f;
  else
    return 0.3333333333333333;
}

template <class Real>
bool isFinite(const Point3<Real>& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Tests all nine gradient values and the three offsets, so a single NaN or infinity rejects the
// whole field.
template <class Real>
bool isFinite(const LinearColorField<Real>& field) {
  for (int i = 0; i < 3; i++)
    for (int c = 0; c < 3; c++)
      if (!std::isfinite(field.gradient[i][c])) return false;
  return isFinite(field.offset);
}

template <class Real>
LinearColorField<Real> fromDoubleField(const LinearColorField<double>& field) {
  // The choice has to be made at compile time, because the two branches return different field
  // types.
  if constexpr (std::is_same<Real, float>::value)
    return field.toFloat();
  else
    return field;
}

}  // namespace

template <class Real>
XForm4x4<Real> unitCubeToMeshFrame(const Point3<double>& corner, double edge) {
  XForm4x4<Real> map;
  map.makeIdentity();
  // With edge 2 and corner (5, 0, 1), the cube's centre (0.5, 0.5, 0.5) maps to (6, 1, 2).
  for (int i = 0; i < 3; i++) {
    map(i, i) = toReal<Real>(edge);
    map(i, 3) = toReal<Real>(corner[i]);
  }
  return map;
}

template <class Real>
void triangleCorners(const std::vector<MeshVertex>& vertices, const Triangle& triangle,
                     Point3<Real> corners[3]) {
  for (int k = 0; k < 3; k++) {
    // The index is used unchecked, so the triangle must refer to existing vertices.
    const MeshVertex& v = vertices[triangle[k]];
    corners[k] = Point3<Real>(v[0], v[1], v[2]);
  }
}

template <class Real>
Point3<Real> triangleCentroid(const Point3<Real> corners[3]) {
  return ((corners[0] + corners[1]) + corners[2]) * oneThird<Real>();
}

template <class Real>
LinearColorField<Real> constantColorFunction(const Point3<float>& color) {
  LinearColorField<Real> field;
  // Only the offset is ever set; the zero gradient, and the zero function for a rejected colour,
  // come from the field's default construction.
  if (isFinite(color)) field.offset = -color.as<Real>();
  return field;
}

template <class Real>
LinearColorField<Real> cornerColorFunction(int triangleIndex, const Point3<Real> corners[3],
                                           const Point3<float> colors[3],
                                           const BadGradientDetails* details) {
  Point3<double> p[3], c[3];
  for (int k = 0; k < 3; k++) {
    p[k] = corners[k].template as<double>();
    c[k] = colors[k].as<double>();
  }
  // The normal is left unnormalised, with a length of twice the triangle's area. Corners on one
  // line, such as x = 0, 1, 2 on the x axis, give a zero vector.
  const Point3<double> normal = cross(p[1] - p[0], p[2] - p[0]);
  LinearColorField<Real> field = fromDoubleField<Real>(
      LinearColorField<double>::fromTriangle(p[0], p[1], p[2], normal, c[0], c[1], c[2]));
  // Testing after the rounding also catches values that are finite in double but overflow float.
  if (isFinite(field)) return field;

  std::printf("Bad gradients[%d]...\n", triangleIndex);
  if (details)
    for (int k = 0; k < 3; k++)
      std::printf("\t[%d %d %d] %f %f %f\t%f %f %f\n", details->scan, 0, details->hitTriangles[k],
                  static_cast<double>(corners[k].x), static_cast<double>(corners[k].y),
                  static_cast<double>(corners[k].z), static_cast<double>(colors[k].x),
                  static_cast<double>(colors[k].y), static_cast<double>(colors[k].z));

  const Point3<Real> sum =
      (colors[0].as<Real>() + colors[1].as<Real>()) + colors[2].as<Real>();
  LinearColorField<Real> mean;
  // Red values 0, 30 and 60 sum to 90 and give an offset of about -30. If the sum is not finite,
  // mean stays the zero function.
  const Point3<Real> offset = -sum * oneThird<Real>();
  if (isFinite(offset)) mean.offset = offset;
  return mean;
}

// The template bodies live in this source file, so other files can link only against the real
// types instantiated here.
template XForm4x4<float> unitCubeToMeshFrame<float>(const Point3<double>&, double);
template XForm4x4<double> unitCubeToMeshFrame<double>(const Point3<double>&, double);
template void triangleCorners(const std::vector<MeshVertex>&, const Triangle&, Point3<float>[3]);
template void triangleCorners(const std::vector<MeshVertex>&, const Triangle&, Point3<double>[3]);
template Point3<float> triangleCentroid(const Point3<float>[3]);
template Point3<double> triangleCentroid(const Point3<double>[3]);
template LinearColorField<float> constantColorFunction<float>(const Point3<float>&);
template LinearColorField<double> constantColorFunction<double>(const Point3<float>&);
template LinearColorField<float> cornerColorFunction(int, const Point3<float>[3],
                                                     const Point3<float>[3],
                                                     const BadGradientDetails*);
template LinearColorField<double> cornerColorFunction(int, const Point3<double>[3],
                                                      const Point3<float>[3],
                                                      const BadGradientDetails*);
