// A scan as a triangle mesh with a colour at every vertex, with a kd-tree over
// its vertex positions for finding the closest point of the scan to a point
// in space, and the direction towards its scanner.
#ifndef VELMORA_IO_SCANMESH_H
#define VELMORA_IO_SCANMESH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "io/KdTree.h"

class ScanMesh {
 public:
  // An average of the vertex normals (only its direction is meaningful);
  // (0, 0, 0) until setViewDirection runs.
  Point3<float> viewDirection;
  // x, y, z, then the colour red, green, blue on the 0 to 255 scale. Every
  // triangle index must lie in [0, vertices.size()).
  std::vector<MeshVertex> vertices;
  std::vector<Triangle> triangles;
  // For each vertex the ascending indices of the triangles that have it as a
  // corner (a triangle with a repeated corner is listed twice); empty until
  // buildVertexTriangles runs.
  std::vector<std::vector<std::int32_t>> vertexTriangles;
  // Over `vertices`, which must then no longer be moved, resized or changed.
  std::unique_ptr<KdTree> kdTree;

  ScanMesh() = default;
  ScanMesh(std::vector<MeshVertex> vertices, std::vector<Triangle> triangles);

  // Replaces the mesh, dropping the kd-tree and the vertex-triangle lists.
  void setMesh(std::vector<MeshVertex> vertices, std::vector<Triangle> triangles);

  // Replaces the mesh by the coloured mesh of a PLY file (".ply" appended
  // unless the name ends in it): positions x, y, z and the colour from
  // "red", "green", "blue" or "diffuse_red", "diffuse_green", "diffuse_blue",
  // polygons cut into triangles. Returns 1 on success; 0 when the file cannot
  // be read, its header or records are malformed (the PLY library's message
  // names the file; the process goes on), or its vertices lack a colour
  // channel (ScanColorProperties.h), and the mesh is then left empty.
  int read(const std::string& fileName);

  // Releases the old kd-tree, if any, and builds one over all vertex
  // positions, in vertex order.
  void setKdTree();
  // Sets viewDirection from the current vertices and triangles: the sum over
  // the vertices of s / |s|^2, s being the sum of the normals of the
  // triangles around the vertex.
  void setViewDirection();
  // (v1 - v0) x (v2 - v0) over the triangle's corners, in double.
  Point3<double> triangleNormal(int triangle) const;
  // Fills vertexTriangles unless it already has one entry per vertex.
  void buildVertexTriangles();

  // The closest point to p on the triangles around the scan vertex nearest to
  // p, searching only vertices strictly closer to p than the radius of the
  // scan's bounding sphere. Returns the hit triangle and sets `hit` (position
  // and interpolated colour) and the weights of its corners, or returns -1
  // (outputs untouched) when there is no kd-tree, no vertex within the
  // radius, or the vertex belongs to no triangle.
  std::int32_t closestPoint(const Point3<float>& p, MeshVertex& hit, float& w0, float& w1,
                            float& w2);
  // The same for the triangles around vertex v; -1 when v is not a vertex
  // index or belongs to no triangle.
  std::int32_t closestPointNearVertex(std::int32_t v, const Point3<float>& p, MeshVertex& hit,
                                      float& w0, float& w1, float& w2);
};

#endif
