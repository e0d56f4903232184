// The "vertex" property tables of the mesh readers: which properties of a
// file's vertices are read, and into which float of a MeshVertex.
#ifndef VELMORA_IO_MESHVERTEXPROPERTIES_H
#define VELMORA_IO_MESHVERTEXPROPERTIES_H

#include "io/PlyFile/PlyRecords.h"

// The input mesh: "x", "y", "z" into fields 0 to 2.
constexpr int inputMeshVertexPropertyCount = 3;
extern const PropertyDescription inputMeshVertexProperties[inputMeshVertexPropertyCount];

// Coloured scan meshes: the position as above, then "red", "green", "blue"
// and "diffuse_red", "diffuse_green", "diffuse_blue", both sets into fields
// 3 to 5 (a file carries one set; with both, the later property of the file
// wins).
constexpr int scanMeshVertexPropertyCount = 9;
extern const PropertyDescription scanMeshVertexProperties[scanMeshVertexPropertyCount];

#endif
