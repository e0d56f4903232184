// The run's own clean-up of the prepared mesh: triangles of zero area, and
// triangles at vertices whose normal came out unusable.
#ifndef VELMORA_APP_MESHCLEANUP_H
#define VELMORA_APP_MESHCLEANUP_H

#include <vector>

#include "geometry/MeshTypes.h"

// Removes every triangle whose edge cross product has length exactly 0 (the
// edges subtracted in float, the product and its length in double; a length
// that is not a number keeps the triangle). Triangles are visited from the
// last to the first, and a removed one is overwritten by the last triangle.
void removeZeroAreaTriangles(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles);

// For each vertex in index order whose normal (fields 3 to 5) has a component
// that is not a number or a float squared length of exactly 0, removes every
// triangle with that vertex as a corner, as if by a pass from the last
// triangle to the first that overwrites a removed triangle with the last one.
// The vertices are not changed.
void removeTrianglesAtBadNormals(const std::vector<MeshVertex>& vertices, std::vector<Triangle>& triangles);

// True when every vertex that a triangle uses has a finite position.
bool usedPositionsFinite(const std::vector<MeshVertex>& vertices, const std::vector<Triangle>& triangles);

#endif
