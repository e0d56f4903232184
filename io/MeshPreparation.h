// The passes that prepare the input mesh for the colour solve: removal of
// unused vertices, fitting into the unit cube, vertex normals and per-vertex
// areas. All work in place on the caller's arrays; every triangle index must
// lie inside the vertex array.
#ifndef VELMORA_IO_MESHPREPARATION_H
#define VELMORA_IO_MESHPREPARATION_H

#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"

// Keeps only the vertices that some triangle uses, renumbered in the order
// the triangles (corners 0, 1, 2) first use them, and rewrites the triangles
// to the new numbers.
void removeUnusedVertices(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles);

// The same, with `positions` (one per vertex, or none) kept and renumbered
// alike.
void removeUnusedVertices(std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles,
                          std::vector<Point3<double>>& positions);

// Maps every position into the unit cube whose edge is `scale` times the
// largest extent of the mesh, centred on the mesh's bounding box. Returns the
// cube's corner and edge in the input frame: a unit-cube position p maps back
// as p * edge + corner. Fields 3 to 5 are left as they are.
void fitToUnitCube(std::vector<MeshVertex>& vertices, double scale, Point3<double>& corner,
                   double& edge);

// Writes the unit area-weighted normal of every vertex into its fields 3 to
// 5. A vertex that no triangle of non-zero area touches gets components that
// are not a number. The flag has no effect.
void computeVertexNormals(std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles,
                          bool flag);

// One value per vertex: a third of the doubled area of every triangle around
// it (in double for double areas; for float areas each third is rounded to
// float and summed in float).
template <class Real>
void computeVertexAreas(const std::vector<MeshVertex>& vertices,
                        const std::vector<Triangle>& triangles, std::vector<Real>& areas);

#endif
