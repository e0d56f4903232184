// The pieces both scan paths share when they turn a scan's colours into the
// colour function of one mesh triangle: the map from unit-cube positions to
// the input mesh's frame, the triangle's corners and centroid, and the
// colour functions themselves.
#ifndef VELMORA_IO_TRIANGLECOLORFUNCTION_H
#define VELMORA_IO_TRIANGLECOLORFUNCTION_H

#include <cstdint>
#include <vector>

#include "geometry/LinearColorField.h"
#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "geometry/XForm.h"

// The map from unit-cube positions to the input mesh's frame, p -> p edge +
// corner: edge on the diagonal of the upper-left 3 x 3, the corner as the
// translation, bottom row (0, 0, 0, 1); the values rounded to the real type.
template <class Real>
XForm4x4<Real> unitCubeToMeshFrame(const Point3<double>& corner, double edge);

// The three unit-cube corners of a triangle, widened to the real type.
template <class Real>
void triangleCorners(const std::vector<MeshVertex>& vertices, const Triangle& triangle,
                     Point3<Real> corners[3]);

// (v0 + v1 + v2) times one third (0.3333333333333333 in double,
// 0.33333334 in float).
template <class Real>
Point3<Real> triangleCentroid(const Point3<Real> corners[3]);

// The constant colour function of `color`: gradient zero, offset -color.
// A colour that is not finite gives the zero function.
template <class Real>
LinearColorField<Real> constantColorFunction(const Point3<float>& color);

// What the scan-mesh path adds to the report of a colour function that is
// not finite: the chosen scan and the scan triangle hit at each corner.
struct BadGradientDetails {
  int scan = 0;
  std::int32_t hitTriangles[3] = {-1, -1, -1};
};

// The function over the triangle with the unit-cube corners v0, v1, v2 that
// takes colour Ck at corner k and is constant along the triangle's normal,
// built in double and rounded to the real type. When one of its twelve
// values is not finite it prints "Bad gradients[%d]...\n" with the triangle
// index (then, given details, one line per corner with the scan, 0, the hit
// triangle, the corner and its colour) and gives the constant function of
// the mean corner colour instead, or the zero function when that mean is
// not finite either.
template <class Real>
LinearColorField<Real> cornerColorFunction(int triangleIndex, const Point3<Real> corners[3],
                                           const Point3<float> colors[3],
                                           const BadGradientDetails* details);

#endif
