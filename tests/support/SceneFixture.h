// Analytic test scenes: a sphere and/or an axis-aligned box with a known
// colour function, seen by virtual pinhole scanners that each have their own
// brightness gain. SceneScans.h ray-casts them into range grids and scan
// meshes, SurfaceMesh.h triangulates the surface, SceneFiles.h writes files.
//
// Frames. The mesh frame is the scene's own frame (the frame of the input
// mesh). Each scanner has its own right-handed frame: origin at the scanner,
// z along the viewing direction (depth), x along increasing columns, y along
// increasing rows (pointing "down", opposite to the scanner's up vector).
// Scanner::pose() maps scanner-frame points to the mesh frame; it is what a
// transform file holds.
//
// Raster. Cell (column c, row r) of a W x H raster looks along the
// scanner-frame direction ((c - cx) / f, (r - cy) / f, 1) with
// cx = (W - 1) / 2, cy = (H - 1) / 2 and f = (H / 2) / tan(fov / 2), so for
// every hit x/z and y/z are affine in c and r, and neighbouring cells are
// neighbouring pixels.
#ifndef VELMORA_TESTS_SUPPORT_SCENEFIXTURE_H
#define VELMORA_TESTS_SUPPORT_SCENEFIXTURE_H

#include <optional>
#include <vector>

#include "support/FixtureMath.h"

namespace fixture {

struct Sphere {
  Vec3 center;
  double radius = 1;
};

struct Box {
  Vec3 lo, hi;
};

// colour(p)[channel] = offset[channel] + sum over axes a of gradient[a][channel] * p[a],
// each channel clamped to [kMinColor, kMaxColor]. Choose the field so that it
// stays inside that range on the scene (the clamp is then inactive and the
// colour is exactly affine); defaultScene() does.
struct ColorFunction {
  static constexpr double kMinColor = 20;
  static constexpr double kMaxColor = 235;

  Vec3 offset{128, 128, 128};
  double gradient[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};  // [axis][channel]

  Vec3 unclamped(Vec3 p) const;
  Vec3 operator()(Vec3 p) const;
};

// The colour value a scanner with the given gain records (gain * colour,
// clamped to [0, 255]), before any rounding to a stored type.
Vec3 scanColor(const ColorFunction& color, Vec3 p, double gain);

struct Scanner {
  Vec3 position;
  Vec3 lookAt;
  Vec3 up{0, 1, 0};
  int width = 64;
  int height = 48;
  double verticalFovDegrees = 32;
  double gain = 1;  // brightness gain: this scanner records gain * colour(p)

  // Scanner frame -> mesh frame (rigid). A scanner at the origin looking at
  // (0, 0, 1) with up (0, -1, 0) has the identity pose.
  Mat4 pose() const;
  double focalLength() const;  // f of the raster, in pixels
  // Scanner-frame direction of the ray through (column, row); its z is 1.
  Vec3 rayDirection(double column, double row) const;
  // Raster coordinates of a mesh-frame point; false when it is not in front
  // of the scanner (the coordinates may lie outside the raster).
  bool project(Vec3 meshPoint, double* column, double* row) const;
};

enum SurfaceId { kSphereSurface = 0, kBoxSurface = 1 };

struct Hit {
  double t = 0;     // ray parameter: point = origin + t * direction
  Vec3 point;       // mesh frame
  Vec3 normal;      // outward unit normal, mesh frame
  int surface = -1; // SurfaceId
};

struct Scene {
  std::optional<Sphere> sphere;
  std::optional<Box> box;
  ColorFunction color;
  std::vector<Scanner> scanners;

  // Nearest intersection with t > 0 of the ray origin + t * direction.
  bool raycast(Vec3 origin, Vec3 direction, Hit* hit) const;
  // Distance from p to the nearest surface point (sphere or box boundary).
  double distanceToSurface(Vec3 p) const;
  // True when p (on the surface) projects inside the scanner's raster and the
  // scanner's ray to it is not blocked more than `tolerance` before p.
  bool visibleFrom(const Scanner& scanner, Vec3 p, double tolerance = 1e-6) const;
  // Indices of the scanners from which p is visible, in scanner order. (The
  // program picks among the scans by how closely each scan's surface meets a
  // triangle, so a test should accept the gain of any of these.)
  std::vector<int> scannersSeeing(Vec3 p, double tolerance = 1e-6) const;
  // Corners of a box enclosing every surface of the scene.
  Vec3 boundsLow() const;
  Vec3 boundsHigh() const;
};

// The standard test scene: a unit sphere at the origin and a box
// [1.6, 2.8] x [-0.6, 0.6] x [-0.6, 0.6] beside it (they do not touch), an
// affine colour field that stays within [70, 190] on the scene, and
// `scannerCount` scanners of width x height cells placed round the scene at
// distance 6 from its centre, all looking at it, with gains cycling through
// 1.0, 0.8, 1.15, 0.9, 1.05, 0.85 (so gain * colour stays below 255).
Scene defaultScene(int scannerCount = 4, int width = 64, int height = 48);

// A unit sphere at the origin alone, with the default scene's colour field,
// and `scannerCount` scanners of width x height cells at distance 6 looking
// at its centre: the first six along +z, -z, +x, -x, +y, -y (together they
// see every point of the sphere), further ones between them; gains as in
// defaultScene.
Scene sphereScene(int scannerCount = 6, int width = 64, int height = 48);

}  // namespace fixture

#endif
