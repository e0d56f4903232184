/*
 * Turns the prepared mesh into the coloured output file. Vertices are first mapped from the unit
 * cube back to the input frame, then fields 3 to 5, which held normals in the prepared mesh,
 * receive colours. The writer takes its positions either from those vertices or from the input's
 * double positions, and its triangles from the prepared mesh.
 */
#include "app/OutputStage.h"

#include <cstdio>

#include "console/OptionTable.h"
#include "io/ColoredMeshWriter.h"
#include "io/PlyFile/PlyFile.h"
#include "platform/FileSystem.h"

std::vector<MeshVertex> outputVertices(const PreparedMesh& mesh) {
  const float edge = static_cast<float>(mesh.cubeEdge);
  const float corner[3] = {static_cast<float>(mesh.cubeCorner.x), static_cast<float>(mesh.cubeCorner.y),
                           static_cast<float>(mesh.cubeCorner.z)};
  std::vector<MeshVertex> output(mesh.vertices.size());
  // Only the position is set here. With edge 2 and corner -1, a coordinate of 0.75 becomes 0.5.
  for (std::size_t i = 0; i < output.size(); ++i)
    for (int a = 0; a < 3; ++a) output[i][a] = mesh.vertices[i][a] * edge + corner[a];
  return output;
}

// Maps -3.5 to 0 and 260 to 255; a channel that is not a number fails both comparisons and stays
// as it is.
void clampColor(MeshVertex& vertex) {
  for (int channel = 3; channel < 6; ++channel) {
    if (vertex[channel] < 0.0f)
      vertex[channel] = 0.0f;
    else if (vertex[channel] > 255.0f)
      vertex[channel] = 255.0f;
  }
}

// Needs one function per triangle, in triangle order, and an output entry for each mesh vertex. A
// vertex shared by several triangles keeps the colour from the last of them, as each one
// overwrites the three fields.
template <class Real>
void colorCornersFromFunctions(const PreparedMesh& mesh, const std::vector<LinearColorField<Real>>& functions,
                               std::vector<MeshVertex>& output) {
  for (std::size_t l = 0; l < mesh.triangles.size(); ++l)
    for (int c = 0; c < 3; ++c) {
      const std::int32_t v = mesh.triangles[l][c];
      const MeshVertex& corner = mesh.vertices[v];
      // Evaluated at the unit-cube position, not at the output position, which is in the input
      // frame.
      const Point3<Real> color = functions[l].evaluate(Point3<Real>(Real(corner[0]), Real(corner[1]), Real(corner[2])));
      const Point3<float> rounded = color.template as<float>();
      output[v][3] = rounded.x;
      output[v][4] = rounded.y;
      output[v][5] = rounded.z;
    }
  for (MeshVertex& vertex : output) clampColor(vertex);
}

// The template's body is visible only in this source file, so each Real that callers use must be
// instantiated here or linking fails.
template void colorCornersFromFunctions<float>(const PreparedMesh&, const std::vector<LinearColorField<float>>&,
                                               std::vector<MeshVertex>&);
template void colorCornersFromFunctions<double>(const PreparedMesh&, const std::vector<LinearColorField<double>>&,
                                                std::vector<MeshVertex>&);

bool writeOutputMesh(const PreparedMesh& mesh, const std::vector<MeshVertex>& output,
                     const std::vector<std::string>& headerComments) {
  // --ascii forces text; otherwise the output keeps the input file's storage format.
  const PlyFormat format = options::ascii.isSet ? PLY_ASCII : mesh.format;
  platform::OutputFailure failure;
  int written = 0;
  if (mesh.inputPositions.empty()) {
    written = writeColoredTriangleMesh(options::out.value, output, mesh.triangles, outputVertexProperties, 6, format,
                                       headerComments, &failure);
  } else {
    // Double positions are written as the input gave them.
    std::vector<DoubleColoredVertex> records(output.size());
    for (std::size_t i = 0; i < records.size(); ++i)
      for (int a = 0; a < 3; ++a) {
        // Indexed by output vertex, so inputPositions must have one entry per vertex in the same
        // order; the float positions in output go unused on this branch.
        records[i].position[a] = mesh.inputPositions[i][a];
        records[i].color[a] = output[i][3 + a];
      }
    written = writeColoredTriangleMesh(options::out.value, records, mesh.triangles, outputDoubleVertexProperties, 6,
                                       format, headerComments, &failure);
  }
  if (written) return true;
  const std::string name = ply_file_name(options::out.value);
  const std::string reason = platform::errorText(failure.error);
  if (failure.targetChanged)
    std::fprintf(stderr, "Failed to copy the finished output mesh into %s (%s); it may be incomplete\n",
                 name.c_str(), reason.c_str());
  else
    std::fprintf(stderr, "Failed to create the output mesh: %s (%s)\n", name.c_str(), reason.c_str());
  return false;
}
