// Polygon meshes of a test scene's surface: a UV sphere and a box with
// subdivided faces, all vertices exactly on the analytic surface and every
// face wound with its normal pointing outwards.
#ifndef VELMORA_TESTS_SUPPORT_SURFACEMESH_H
#define VELMORA_TESTS_SUPPORT_SURFACEMESH_H

#include <array>
#include <vector>

#include "support/FixtureMath.h"
#include "support/SceneFixture.h"

namespace fixture {

struct PolygonMesh {
  std::vector<Vec3> vertices;
  std::vector<std::vector<int>> faces;  // 3 or 4 corners each

  // Triangles after splitting every face into a fan.
  std::vector<std::array<int, 3>> triangles() const;
};

struct MeshResolution {
  int sphereSegments = 48;  // around the axis (y)
  int sphereRings = 24;     // pole to pole
  int boxDivisions = 8;     // per box edge
};

// Sphere: 2 * segments * (rings - 1) triangles, or with quads the bands
// between the pole caps as quadrilaterals. Box: 6 * divisions^2 quadrilaterals
// or twice as many triangles. Both surfaces when the scene has both (they
// must not intersect); the sphere's vertices come first.
PolygonMesh surfaceMesh(const Scene& scene, const MeshResolution& resolution = {}, bool quads = false);

}  // namespace fixture

#endif
