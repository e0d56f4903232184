/*
 * Answers ray, distance, colour and visibility queries on a sphere and a box in closed form, and
 * builds the standard scenes. Scene::raycast keeps the nearer of the two per-shape hits.
 * Scene::visibleFrom first maps the point into the raster with Scanner::project, then casts a ray
 * towards it to find out whether something lies in front. Scanner::rayDirection and
 * Scanner::project are inverse mappings that share focalLength and the same raster centre, so a
 * change to one needs the matching change in the other.
 */
#include "support/SceneFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fixture {

namespace {

constexpr double kPi = 3.14159265358979323846;

bool raycastSphere(const Sphere& s, Vec3 origin, Vec3 direction, Hit* hit) {
  const Vec3 o = origin - s.center;
  const double a = dot(direction, direction);
  const double b = dot(o, direction);
  const double c = dot(o, o) - s.radius * s.radius;
  // Discriminant of a t^2 + 2 b t + c = 0, with the factor 2 cancelled, so direction need not be a
  // unit vector. From (0, 0, 6) along (0, 0, -1) towards a unit sphere at the origin, b = -6, c =
  // 35 and disc = 1, which gives t = 5.
  const double disc = b * b - a * c;
  if (disc < 0) return false;
  const double root = std::sqrt(disc);
  double t = (-b - root) / a;
  // With the near root not ahead of the origin, the ray may start inside the sphere; the far root
  // is then its exit, and the normal still points outwards.
  if (t <= 0) t = (-b + root) / a;
  if (t <= 0) return false;
  hit->t = t;
  hit->point = origin + direction * t;
  hit->normal = normalized(hit->point - s.center);
  hit->surface = kSphereSurface;
  return true;
}

// Slab test; the normal is that of the face through which the ray enters
// (or leaves, for an origin inside the box).
bool raycastBox(const Box& box, Vec3 origin, Vec3 direction, Hit* hit) {
  double tNear = -std::numeric_limits<double>::infinity();
  double tFar = std::numeric_limits<double>::infinity();
  int nearAxis = -1, farAxis = -1;
  double nearSign = 0, farSign = 0;
  for (int a = 0; a < 3; ++a) {
    // A ray parallel to these two faces never crosses them, and dividing by zero could give NaN,
    // so it only has to lie between them.
    if (direction[a] == 0) {
      if (origin[a] < box.lo[a] || origin[a] > box.hi[a]) return false;
      continue;
    }
    double t0 = (box.lo[a] - origin[a]) / direction[a];
    double t1 = (box.hi[a] - origin[a]) / direction[a];
    double s0 = -1, s1 = 1;  // outward sign of the face hit at t0, t1
    // Against the axis, the ray meets the hi face first, so signs must swap along with parameters.
    // From x = 6 along -x at [1.6, 2.8], t0 = 4.4 and t1 = 3.2 change places and the entry normal
    // is +x.
    if (t0 > t1) {
      std::swap(t0, t1);
      std::swap(s0, s1);
    }
    // The strict comparison lets the lowest axis win when a ray enters exactly through an edge or
    // corner, so the normal has a single non-zero component.
    if (t0 > tNear) {
      tNear = t0;
      nearAxis = a;
      nearSign = s0;
    }
    if (t1 < tFar) {
      tFar = t1;
      farAxis = a;
      farSign = s1;
    }
  }
  // The ray misses if it leaves one slab before entering another, and the box is behind it if the
  // exit is not ahead.
  if (tNear > tFar || tFar <= 0) return false;
  const bool entering = tNear > 0;
  const double t = entering ? tNear : tFar;
  const int axis = entering ? nearAxis : farAxis;
  // Both axes are still -1 for a zero direction starting inside the box.
  if (axis < 0) return false;
  Vec3 normal;
  normal[axis] = entering ? nearSign : farSign;
  hit->t = t;
  hit->point = origin + direction * t;
  hit->normal = normal;
  hit->surface = kBoxSurface;
  return true;
}

// Outside, the per-axis overshoots form the vector to the nearest point, whether on a face, edge
// or corner. Inside, the result is the smallest gap to a face; inner is meaningless for outside
// points and is dropped there.
double distanceToBoxSurface(const Box& box, Vec3 p) {
  bool inside = true;
  Vec3 outside;
  double inner = std::numeric_limits<double>::infinity();
  for (int a = 0; a < 3; ++a) {
    if (p[a] < box.lo[a]) {
      outside[a] = box.lo[a] - p[a];
      inside = false;
    } else if (p[a] > box.hi[a]) {
      outside[a] = p[a] - box.hi[a];
      inside = false;
    }
    inner = std::min({inner, p[a] - box.lo[a], box.hi[a] - p[a]});
  }
  return inside ? inner : length(outside);
}

}  // namespace

Vec3 ColorFunction::unclamped(Vec3 p) const {
  Vec3 c;
  for (int ch = 0; ch < 3; ++ch)
    c[ch] = offset[ch] + gradient[0][ch] * p.x + gradient[1][ch] * p.y + gradient[2][ch] * p.z;
  return c;
}

Vec3 ColorFunction::operator()(Vec3 p) const {
  Vec3 c = unclamped(p);
  for (int ch = 0; ch < 3; ++ch) c[ch] = std::clamp(c[ch], kMinColor, kMaxColor);
  return c;
}

Vec3 scanColor(const ColorFunction& color, Vec3 p, double gain) {
  // The field's own clamp comes before the gain: a channel held at 235 with gain 1.15 gives
  // 270.25, which is then cut to 255.
  Vec3 c = color(p) * gain;
  for (int ch = 0; ch < 3; ++ch) c[ch] = std::clamp(c[ch], 0.0, 255.0);
  return c;
}

Mat4 Scanner::pose() const {
  const Vec3 zAxis = normalized(lookAt - position);
  // Takes the part of up along z out of -up. An up parallel to the view would leave a zero vector
  // here, so callers must pick another one.
  const Vec3 yAxis = normalized(zAxis * dot(up, zAxis) - up);  // "down", orthogonal to z
  const Vec3 xAxis = cross(yAxis, zAxis);
  Mat4 m;
  for (int i = 0; i < 3; ++i) {
    m.m[i][0] = xAxis[i];
    m.m[i][1] = yAxis[i];
    m.m[i][2] = zAxis[i];
    m.m[i][3] = position[i];
  }
  return m;
}

double Scanner::focalLength() const {
  // With 48 rows and 32 degrees this is 24 / tan(16 degrees), about 83.7 pixels.
  return 0.5 * height / std::tan(0.5 * verticalFovDegrees * kPi / 180.0);
}

Vec3 Scanner::rayDirection(double column, double row) const {
  const double f = focalLength();
  return {(column - 0.5 * (width - 1)) / f, (row - 0.5 * (height - 1)) / f, 1.0};
}

bool Scanner::project(Vec3 meshPoint, double* column, double* row) const {
  const Vec3 q = pose().rigidInverse().applyPoint(meshPoint);
  // The negated test also rejects a NaN depth. Outputs are left unwritten on failure.
  if (!(q.z > 0)) return false;
  const double f = focalLength();
  *column = 0.5 * (width - 1) + f * q.x / q.z;
  *row = 0.5 * (height - 1) + f * q.y / q.z;
  return true;
}

bool Scene::raycast(Vec3 origin, Vec3 direction, Hit* hit) const {
  Hit best, candidate;
  bool found = false;
  if (sphere && raycastSphere(*sphere, origin, direction, &candidate)) {
    best = candidate;
    found = true;
  }
  // On equal distances the sphere's hit is kept.
  if (box && raycastBox(*box, origin, direction, &candidate) && (!found || candidate.t < best.t)) {
    best = candidate;
    found = true;
  }
  if (found) *hit = best;
  return found;
}

double Scene::distanceToSurface(Vec3 p) const {
  // A scene without surfaces reports an infinite distance.
  double d = std::numeric_limits<double>::infinity();
  if (sphere) d = std::abs(length(p - sphere->center) - sphere->radius);
  if (box) d = std::min(d, distanceToBoxSurface(*box, p));
  return d;
}

bool Scene::visibleFrom(const Scanner& scanner, Vec3 p, double tolerance) const {
  double column, row;
  if (!scanner.project(p, &column, &row)) return false;
  // The raster ends at the centres of its outermost cells, not half a cell beyond them.
  if (column < 0 || column > scanner.width - 1 || row < 0 || row > scanner.height - 1) return false;
  const Vec3 toPoint = p - scanner.position;
  const double distance = length(toPoint);
  Hit hit;
  // The unit direction makes hit.t a length comparable with distance. For the far pole of a unit
  // sphere seen from 6 away, distance is 7 but hit.t is 5, so the point is hidden.
  if (!raycast(scanner.position, toPoint * (1.0 / distance), &hit)) return false;
  return hit.t >= distance - tolerance;
}

std::vector<int> Scene::scannersSeeing(Vec3 p, double tolerance) const {
  std::vector<int> seeing;
  for (size_t i = 0; i < scanners.size(); ++i)
    if (visibleFrom(scanners[i], p, tolerance)) seeing.push_back(static_cast<int>(i));
  return seeing;
}

Vec3 Scene::boundsLow() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Starting from infinity lets the first surface set each bound; an empty scene keeps lo above
  // hi.
  Vec3 lo{inf, inf, inf};
  for (int a = 0; a < 3; ++a) {
    if (sphere) lo[a] = std::min(lo[a], sphere->center[a] - sphere->radius);
    if (box) lo[a] = std::min(lo[a], box->lo[a]);
  }
  return lo;
}

Vec3 Scene::boundsHigh() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  Vec3 hi{-inf, -inf, -inf};
  for (int a = 0; a < 3; ++a) {
    if (sphere) hi[a] = std::max(hi[a], sphere->center[a] + sphere->radius);
    if (box) hi[a] = std::max(hi[a], box->hi[a]);
  }
  return hi;
}

Scene defaultScene(int scannerCount, int width, int height) {
  Scene scene;
  scene.sphere = Sphere{{0, 0, 0}, 1.0};
  scene.box = Box{{1.6, -0.6, -0.6}, {2.8, 0.6, 0.6}};
  // red = 120 + 25 x, green = 110 + 10 x + 30 y, blue = 130 - 10 x + 30 z
  scene.color.offset = {120, 110, 130};
  scene.color.gradient[0][0] = 25;
  scene.color.gradient[0][1] = 10;
  scene.color.gradient[0][2] = -10;
  scene.color.gradient[1][1] = 30;
  scene.color.gradient[2][2] = 30;

  static const double gains[] = {1.0, 0.8, 1.15, 0.9, 1.05, 0.85};
  const Vec3 center{0.9, 0, 0};
  for (int i = 0; i < scannerCount; ++i) {
    const double azimuth = 2 * kPi * i / scannerCount + 0.4;
    const double elevation = (i % 2 == 0) ? 0.35 : -0.25;
    Scanner s;
    // The bracketed vector has unit length for any two angles, so the factor 6 is the distance
    // from center.
    s.position = center + Vec3{std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
                               std::cos(elevation) * std::cos(azimuth)} * 6.0;
    s.lookAt = center;
    s.width = width;
    s.height = height;
    s.gain = gains[i % 6];
    scene.scanners.push_back(s);
  }
  return scene;
}

Scene sphereScene(int scannerCount, int width, int height) {
  // Zero scanners skips the placement loop and its division by scannerCount, leaving just the
  // shapes and colour field to reuse.
  Scene scene = defaultScene(0, width, height);
  scene.box.reset();
  static const double gains[] = {1.0, 0.8, 1.15, 0.9, 1.05, 0.85};
  // The last two directions run along the default up vector, so those scanners get a different up
  // below to keep pose() defined.
  static const Vec3 axes[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int i = 0; i < scannerCount; ++i) {
    Scanner s;
    if (i < 6) {
      s.position = axes[i] * 6.0;
    } else {
      // Seven azimuths make a full turn, so index 13 returns to the direction of index 6.
      const double azimuth = 2 * kPi * (i - 6) / 7 + 0.3;
      s.position = normalized(Vec3{std::sin(azimuth), 0.5, std::cos(azimuth)}) * 6.0;
    }
    s.lookAt = {0, 0, 0};
    // An up vector across the viewing direction.
    if (std::fabs(s.position.y) > 1e-9 && std::fabs(s.position.x) < 1e-9 && std::fabs(s.position.z) < 1e-9)
      s.up = {0, 0, 1};
    s.width = width;
    s.height = height;
    s.gain = gains[i % 6];
    scene.scanners.push_back(s);
  }
  return scene;
}

}  // namespace fixture
