// Reading a polygon mesh from a PLY file into MeshVertex and Triangle
// arrays. Faces come from "face" elements (polygons), "range_grid" elements
// (a raster of vertex indices sized by the obj_info texts "num_cols <n>" and
// "num_rows <n>") and "tristrips" elements (triangle strips, -1 restarting a
// strip); every other element is read past and ignored.
#ifndef VELMORA_IO_MESHREADER_H
#define VELMORA_IO_MESHREADER_H

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/MeshTypes.h"
#include "geometry/Point3.h"
#include "io/PlyFile/PlyRecords.h"
#include "io/PlyFile/PlyTypes.h"

// One polygon: vertex indices in corner order.
using MeshPolygon = std::vector<std::int32_t>;

// The positions of a file whose "vertex" element declares "x", "y" or "z" as
// double: each vertex's position as the file holds it (the MeshVertex fields
// hold it rounded to float). Empty for files of float or integer positions,
// which the float fields hold exactly or as the file's float.
using FilePositions = std::vector<Point3<double>>;

// Reads the file (".ply" appended unless the name ends in it) into
// `vertices` and `polygons`, both emptied first. The "vertex" properties
// named in the table (rows of float fields of a MeshVertex, such as
// inputMeshVertexProperties) are read into the vertices; fields the file
// lacks stay 0. `format` is set to the file's storage format as soon as the
// header has been read.
//
// Returns 1 on success and 0 on failure:
// - the file cannot be opened or is not a PLY file (no message, `format`
//   untouched);
// - a "range_grid" element whose record count is not num_cols x num_rows,
//   or whose dimensions are negative or have a product beyond 2^31 - 1
//   (a message; what was read before the element stays);
// - an element name declared twice (a message; what was read before the
//   second one stays);
// - a polygon corner that is not an index into the vertex array (a message
//   naming the element and the index; no polygons are kept).
// Whatever the result, every index in `polygons` lies inside `vertices`.
// The PLY library's fatal errors (a malformed header or records) end the
// process unless the caller has them thrown (PlyFatalThrows); what the
// reader made is then released.
//
// With `foundVertexProperties`, bit i of it is set when the file's "vertex"
// element has the property of row i of the table (0 when the file cannot be
// opened; at most 32 rows).
int readPolygonMesh(const std::string& fileName, std::vector<MeshVertex>& vertices,
                    std::vector<MeshPolygon>& polygons, const PropertyDescription* vertexProperties,
                    int vertexPropertyCount, PlyFormat& format,
                    unsigned* foundVertexProperties = nullptr);

// readPolygonMesh, then `triangles` replaced by the polygons cut into
// triangles (also after a failed read, from the polygons kept): three
// corners as they are, more by the least-area triangulation, fewer than
// three none. Returns the read's result.
//
// With `cornersFinite`, it is set before the triangulation to whether every
// vertex a polygon refers to has a finite position (a polygon of five or
// more corners with one that is not gives no triangles). Polygons whose
// corners are finite but that give no triangles all the same (areas beyond
// the largest float) are counted, and the count is printed on standard
// error once for the file.
//
// With `doublePositions`, it is filled as FilePositions says. With
// `floatVertexProperties`, bit i of it is set when the file stores the
// property of row i as float or double (as foundVertexProperties otherwise).
int readTriangleMesh(const std::string& fileName, std::vector<MeshVertex>& vertices,
                     std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                     int vertexPropertyCount, PlyFormat& format,
                     unsigned* foundVertexProperties = nullptr, bool* cornersFinite = nullptr,
                     FilePositions* doublePositions = nullptr, unsigned* floatVertexProperties = nullptr);

#endif
