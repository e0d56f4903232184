#include <utility>

#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/ScanMesh.h"

int ScanMesh::read(const std::string& fileName) {
  std::vector<MeshVertex> fileVertices;
  std::vector<Triangle> fileTriangles;
  PlyFormat format = 0;
  const int result = readTriangleMesh(fileName, fileVertices, fileTriangles, scanMeshVertexProperties,
                                      scanMeshVertexPropertyCount, format);
  if (!result) {
    // What a failed read leaves behind is only part of the scan.
    fileVertices.clear();
    fileTriangles.clear();
  }
  setMesh(std::move(fileVertices), std::move(fileTriangles));
  return result;
}
