// Writing the coloured result mesh: "vertex" (position and colour) and
// "face" (three vertex indices each) with the run's header comments.
#ifndef VELMORA_IO_COLOREDMESHWRITER_H
#define VELMORA_IO_COLOREDMESHWRITER_H

#include <string>
#include <vector>

#include "geometry/MeshTypes.h"
#include "io/PlyFile/PlyRecords.h"
#include "platform/TemporaryOutputFile.h"

// The output vertex properties: x, y, z as floats, and red, green, blue as
// unsigned chars in the file from the colour floats (fields 3 to 5).
extern const PropertyDescription outputVertexProperties[6];

// Writes the mesh (".ply" appended to the name unless present) in the given
// storage format, with one "comment" line per text. Colours are truncated
// toward zero; the caller keeps them within [0, 255]. The mesh goes to a
// temporary file that is put in place only once it is complete and closed
// (platform/TemporaryOutputFile.h), so a failed or interrupted write leaves
// a file of that name as it was. Returns 1 when written, 0 when the file
// cannot be created or put in place (no message; the reason in `failure`
// when given).
int writeColoredTriangleMesh(const std::string& fileName, const std::vector<MeshVertex>& vertices,
                             const std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                             int propertyCount, PlyFormat format, const std::vector<std::string>& comments,
                             platform::OutputFailure* failure = nullptr);

// An output vertex whose position is kept in double.
struct DoubleColoredVertex {
  double position[3];
  float color[3];
};

// The output vertex properties of DoubleColoredVertex records: x, y, z as
// doubles, red, green, blue as unsigned chars from the colour floats.
extern const PropertyDescription outputDoubleVertexProperties[6];

// writeColoredTriangleMesh with DoubleColoredVertex records.
int writeColoredTriangleMesh(const std::string& fileName, const std::vector<DoubleColoredVertex>& vertices,
                             const std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                             int propertyCount, PlyFormat format, const std::vector<std::string>& comments,
                             platform::OutputFailure* failure = nullptr);

#endif
