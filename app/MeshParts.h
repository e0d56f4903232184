// The connected parts of the prepared mesh: triangles that share a vertex,
// directly or through others, are in one part. Parts are numbered in order
// of their first triangle.
#ifndef VELMORA_APP_MESHPARTS_H
#define VELMORA_APP_MESHPARTS_H

#include <cstdint>
#include <vector>

#include "geometry/MeshTypes.h"

struct MeshParts {
  std::int32_t count = 0;
  std::vector<std::int32_t> ofTriangle;  // one entry per triangle
  std::vector<std::int32_t> ofVertex;    // one entry per vertex; -1 for a vertex no triangle uses
};

// The triangles' indices must lie inside 0 .. vertexCount - 1.
MeshParts findMeshParts(std::size_t vertexCount, const std::vector<Triangle>& triangles);

#endif
