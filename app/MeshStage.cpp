/*
 * Reads the --in mesh and runs the preparation steps in a fixed order, each working on the arrays
 * the one before left. Bad input ends the stage early with false, and the mesh may then be half
 * prepared. The input's double positions, when present, are passed along wherever vertices are
 * dropped or added, so that they stay matched to the vertex list.
 */
#include "app/MeshStage.h"

#include <cstdio>

#include "app/MeshCleanup.h"
#include "console/OptionTable.h"
#include "io/MeshPreparation.h"
#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/MidpointSubdivision.h"
#include "io/PlyFile/PlyFile.h"

bool readAndPrepareMesh(PreparedMesh& mesh) {
  // Messages name the file as it is opened.
  const std::string path = ply_file_name(options::in.value);
  PlyFormat format = 0;  // stays 0 when the file cannot be opened or its header is malformed
  bool cornersFinite = true;
  if (!readTriangleMesh(path, mesh.vertices, mesh.triangles, inputMeshVertexProperties,
                        inputMeshVertexPropertyCount, format, nullptr, &cornersFinite, &mesh.inputPositions)) {
    if (format == 0)
      std::fprintf(stderr, "Failed to read the input mesh: %s: %s\n", path.c_str(), ply_open_failure_reason());
    else
      std::fprintf(stderr, "Failed to read the input mesh: %s\n", path.c_str());
    return false;
  }
  mesh.format = format;

  // Must come before the fit, which is given only the vertices and cannot tell which ones a
  // triangle uses.
  removeUnusedVertices(mesh.vertices, mesh.triangles, mesh.inputPositions);
  if (!cornersFinite || !usedPositionsFinite(mesh.vertices, mesh.triangles)) {
    std::fprintf(stderr, "The input mesh %s has a vertex whose position is not a finite number\n", path.c_str());
    return false;
  }
  removeZeroAreaTriangles(mesh.vertices, mesh.triangles);
  fitToUnitCube(mesh.vertices, static_cast<double>(options::scale.value), mesh.cubeCorner, mesh.cubeEdge);
  computeVertexNormals(mesh.vertices, mesh.triangles, true);
  // Needs the normals just computed; it drops triangles but leaves their vertices in the list.
  removeTrianglesAtBadNormals(mesh.vertices, mesh.triangles);
  if (!subdivisionsFit(mesh.vertices, mesh.triangles, options::subdivide.value)) return false;
  for (int pass = 0; pass < options::subdivide.value; ++pass) subdivideMidpoints(mesh.vertices, mesh.triangles, &mesh.inputPositions);
  // Midpoints are new float positions, so subdivision can round a tiny triangle down to zero area.
  removeZeroAreaTriangles(mesh.vertices, mesh.triangles);

  if (mesh.triangles.empty()) {
    std::fprintf(stderr, "The input mesh %s has no triangles left to colour after its clean-up\n", path.c_str());
    return false;
  }
  return true;
}
