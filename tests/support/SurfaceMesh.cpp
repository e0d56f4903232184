/*
 * Builds a polygon mesh of a scene's sphere and box by appending both to one PolygonMesh. Each
 * shape adds vertices and passes lists of corner indices to addFace, which settles the winding and
 * splits quadrilaterals unless they are wanted whole. Indices are absolute positions in the shared
 * vertex list, so a corner's vertex has to be appended before addFace reads it.
 */
#include "support/SurfaceMesh.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace fixture {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Appends the face (or its two triangles), wound so that its normal points
// away from `inside`.
void addFace(PolygonMesh& mesh, std::vector<int> face, Vec3 inside, bool quads) {
  const Vec3 a = mesh.vertices[face[0]];
  Vec3 normal, centroid;
  for (size_t i = 1; i + 1 < face.size(); ++i)
    normal = normal + cross(mesh.vertices[face[i]] - a, mesh.vertices[face[i + 1]] - a);
  for (int index : face) centroid = centroid + mesh.vertices[index];
  centroid = centroid * (1.0 / face.size());
  // Corners may arrive in either order. Both solids are convex and `inside` is their centre, so a
  // negative dot product means the summed normal points inwards; only its sign matters, not its
  // length.
  if (dot(normal, centroid - inside) < 0) std::reverse(face.begin(), face.end());
  if (face.size() == 4 && !quads) {
    mesh.faces.push_back({face[0], face[1], face[2]});
    mesh.faces.push_back({face[0], face[2], face[3]});
  } else {
    mesh.faces.push_back(std::move(face));
  }
}

void addSphere(PolygonMesh& mesh, const Sphere& s, int segments, int rings, bool quads) {
  const int base = static_cast<int>(mesh.vertices.size());
  mesh.vertices.push_back(s.center + Vec3{0, s.radius, 0});
  // The poles are single vertices, so only rings 1 to rings - 1 are generated here: 48 segments
  // and 24 rings give 23 * 48 + 2 = 1106 vertices.
  for (int i = 1; i < rings; ++i) {
    const double polar = kPi * i / rings;
    for (int j = 0; j < segments; ++j) {
      const double azimuth = 2 * kPi * j / segments;
      mesh.vertices.push_back(s.center + Vec3{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                              std::sin(polar) * std::sin(azimuth)} * s.radius);
    }
  }
  mesh.vertices.push_back(s.center - Vec3{0, s.radius, 0});
  const int south = static_cast<int>(mesh.vertices.size()) - 1;
  // The modulo closes the seam without duplicate vertices: with 48 segments, j = 48 maps back to
  // column 0.
  auto ring = [&](int i, int j) { return base + 1 + (i - 1) * segments + (j % segments); };
  for (int j = 0; j < segments; ++j) {
    addFace(mesh, {base, ring(1, j), ring(1, j + 1)}, s.center, quads);
    // Empty when rings is 2, where both caps share the single ring.
    for (int i = 1; i + 1 < rings; ++i)
      addFace(mesh, {ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1)}, s.center, quads);
    addFace(mesh, {south, ring(rings - 1, j + 1), ring(rings - 1, j)}, s.center, quads);
  }
}

void addBox(PolygonMesh& mesh, const Box& box, int n, bool quads) {
  std::map<std::tuple<int, int, int>, int> lattice;  // shared vertices along edges
  auto vertex = [&](int i, int j, int k) {
    // The size is taken before the push below, so a new key receives the index its vertex is about
    // to occupy, while a known key keeps its old one.
    auto [it, added] = lattice.try_emplace({i, j, k}, static_cast<int>(mesh.vertices.size()));
    if (added) {
      const int idx[3] = {i, j, k};
      Vec3 p;
      for (int a = 0; a < 3; ++a) p[a] = box.lo[a] + (box.hi[a] - box.lo[a]) * idx[a] / n;
      mesh.vertices.push_back(p);
    }
    return it->second;
  };
  const Vec3 center = (box.lo + box.hi) * 0.5;
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    // Visits just 0 and n, the two opposite sides; n must be positive or the step would never
    // advance.
    for (int side = 0; side <= n; side += n) {
      for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
          int corner[4][3];
          // These offsets walk around the cell's edge, so the four corners form a loop that
          // doesn't cross itself.
          const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
          for (int q = 0; q < 4; ++q) {
            corner[q][axis] = side;
            corner[q][u] = a + du[q];
            corner[q][v] = b + dv[q];
          }
          std::vector<int> face;
          for (auto& c : corner) face.push_back(vertex(c[0], c[1], c[2]));
          addFace(mesh, face, center, quads);
        }
      }
    }
  }
}

}  // namespace

std::vector<std::array<int, 3>> PolygonMesh::triangles() const {
  std::vector<std::array<int, 3>> result;
  // A face 5, 6, 7, 8 gives (5, 6, 7) and (5, 7, 8), keeping its winding.
  for (const auto& face : faces)
    for (size_t i = 1; i + 1 < face.size(); ++i) result.push_back({face[0], face[i], face[i + 1]});
  return result;
}

PolygonMesh surfaceMesh(const Scene& scene, const MeshResolution& resolution, bool quads) {
  PolygonMesh mesh;
  if (scene.sphere) addSphere(mesh, *scene.sphere, resolution.sphereSegments, resolution.sphereRings, quads);
  if (scene.box) addBox(mesh, *scene.box, resolution.boxDivisions, quads);
  return mesh;
}

}  // namespace fixture
