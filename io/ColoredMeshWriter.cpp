/*
 * Both overloads forward to one template, which declares the elements, writes the header, then the
 * vertex records and the face records, all into a temporary file that is committed last. The
 * property tables give byte offsets into the records in memory, so the table and count a caller
 * passes must describe the vertex type it passes.
 */
#include "io/ColoredMeshWriter.h"

#include <cstddef>
#include <cstdint>

#include "io/PlyFile/PlyFile.h"

namespace {

// The in-memory face record of the "vertex_indices" list.
struct FaceRecord {
  std::uint8_t count;
  std::int32_t* indices;
};

// The record holds a pointer to the indices, not the indices themselves. Both offsets come from
// offsetof because alignment can leave padding after the one-byte count.
const PropertyDescription faceProperty = {
    "vertex_indices", PLY_INT, PLY_INT, static_cast<std::int32_t>(offsetof(FaceRecord, indices)), 1,
    PLY_UCHAR,        PLY_UCHAR, static_cast<std::int32_t>(offsetof(FaceRecord, count))};

}  // namespace

// The file type comes first, then the type in memory. The offsets assume six consecutive floats at
// the start of the record: red is float 3, so 3 * 4 = 12. A red of 254.9 is stored as 254.
const PropertyDescription outputVertexProperties[6] = {
    {"x", PLY_FLOAT, PLY_FLOAT, 0, 0, 0, 0, 0},       {"y", PLY_FLOAT, PLY_FLOAT, 4, 0, 0, 0, 0},
    {"z", PLY_FLOAT, PLY_FLOAT, 8, 0, 0, 0, 0},       {"red", PLY_UCHAR, PLY_FLOAT, 12, 0, 0, 0, 0},
    {"green", PLY_UCHAR, PLY_FLOAT, 16, 0, 0, 0, 0}, {"blue", PLY_UCHAR, PLY_FLOAT, 20, 0, 0, 0, 0},
};

// Three doubles fill bytes 0 to 23, so the colour floats lie at 24, 28 and 32.
const PropertyDescription outputDoubleVertexProperties[6] = {
    {"x", PLY_DOUBLE, PLY_DOUBLE, offsetof(DoubleColoredVertex, position), 0, 0, 0, 0},
    {"y", PLY_DOUBLE, PLY_DOUBLE, offsetof(DoubleColoredVertex, position) + 8, 0, 0, 0, 0},
    {"z", PLY_DOUBLE, PLY_DOUBLE, offsetof(DoubleColoredVertex, position) + 16, 0, 0, 0, 0},
    {"red", PLY_UCHAR, PLY_FLOAT, offsetof(DoubleColoredVertex, color), 0, 0, 0, 0},
    {"green", PLY_UCHAR, PLY_FLOAT, offsetof(DoubleColoredVertex, color) + 4, 0, 0, 0, 0},
    {"blue", PLY_UCHAR, PLY_FLOAT, offsetof(DoubleColoredVertex, color) + 8, 0, 0, 0, 0},
};

namespace {

template <class Vertex>
int writeMesh(const std::string& fileName, const std::vector<Vertex>& vertices,
              const std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
              int propertyCount, PlyFormat format, const std::vector<std::string>& comments,
              platform::OutputFailure* failure) {
  const char* elementNames[2] = {"vertex", "face"};
  platform::TemporaryOutputFile file(ply_file_name(fileName));
  PlyFile* ply = ply_open_output_stream(file.stream(), 2, elementNames, format);
  // The reason for a failure is copied out before returning, since `file` is destroyed with this
  // scope.
  if (!ply) {
    if (failure) *failure = file.failure();
    return 0;
  }
  // Messages of a write that fails name the output, not the temporary file.
  ply->fileName = ply_make_file_name(fileName.c_str());

  // Counts, properties and comments all belong to the header, so they must be given before
  // ply_header_complete. The counts pass through int and must fit in it.
  ply_element_count(ply, "vertex", static_cast<int>(vertices.size()));
  for (int i = 0; i < propertyCount; ++i) ply_describe_property(ply, "vertex", &vertexProperties[i]);
  ply_element_count(ply, "face", static_cast<int>(triangles.size()));
  ply_describe_property(ply, "face", &faceProperty);
  for (const std::string& comment : comments) ply_store_comment(ply, comment.c_str());
  ply_header_complete(ply);

  // Setup selects the element whose properties the following records are written with; vertices go
  // first, as in elementNames.
  ply_elements_setup(ply, "vertex");
  for (const Vertex& v : vertices) ply_write_record(ply, &v);

  ply_elements_setup(ply, "face");
  std::int32_t indices[3];
  // `face` points at `indices` throughout, so each pass only replaces the three values and the
  // count stays 3.
  FaceRecord face{3, indices};
  for (const Triangle& t : triangles) {
    indices[0] = t[0];
    indices[1] = t[1];
    indices[2] = t[2];
    ply_write_record(ply, &face);
  }
  // Closing flushes the rest; a close that fails ends the process, and the
  // temporary file goes with it.
  ply_dispose_file(ply);
  // The commit must follow the disposal, which flushes the buffered output; earlier, the file put
  // in place could be cut short.
  if (file.commit()) return 1;
  if (failure) *failure = file.failure();
  return 0;
}

}  // namespace

int writeColoredTriangleMesh(const std::string& fileName, const std::vector<MeshVertex>& vertices,
                             const std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                             int propertyCount, PlyFormat format, const std::vector<std::string>& comments,
                             platform::OutputFailure* failure) {
  return writeMesh(fileName, vertices, triangles, vertexProperties, propertyCount, format, comments, failure);
}

int writeColoredTriangleMesh(const std::string& fileName, const std::vector<DoubleColoredVertex>& vertices,
                             const std::vector<Triangle>& triangles, const PropertyDescription* vertexProperties,
                             int propertyCount, PlyFormat format, const std::vector<std::string>& comments,
                             platform::OutputFailure* failure) {
  return writeMesh(fileName, vertices, triangles, vertexProperties, propertyCount, format, comments, failure);
}
