#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/PlyFile/PlyFatal.h"
#include "io/ScanColorProperties.h"
#include "io/ScanMesh.h"

int ScanMesh::read(const std::string& fileName) {
  std::vector<MeshVertex> fileVertices;
  std::vector<Triangle> fileTriangles;
  PlyFormat format = 0;
  unsigned found = 0, stored = 0;
  int result = 0;
  {
    // A malformed scan is refused like one that cannot be read: the PLY
    // library's message names the file, and the run goes on without it.
    PlyFatalThrows fatalThrows;
    try {
      result = readTriangleMesh(fileName, fileVertices, fileTriangles, scanMeshVertexProperties,
                                scanMeshVertexPropertyCount, format, &found, nullptr, nullptr, &stored);
    } catch (const PlyFatalError&) {
      result = 0;
    }
  }
  const auto inSet = [](unsigned set) {
    return [set](const char* name) {
      for (int i = 0; i < scanMeshVertexPropertyCount; ++i)
        if (std::strcmp(scanMeshVertexProperties[i].name, name) == 0 && (set >> i & 1u)) return true;
      return false;
    };
  };
  if (result && !scanHasColorProperties(inSet(found), fileName.c_str())) result = 0;
  if (result) {
    const auto asFloat = inSet(stored);
    const bool floatColors = asFloat("red") || asFloat("green") || asFloat("blue") || asFloat("diffuse_red") ||
                             asFloat("diffuse_green") || asFloat("diffuse_blue");
    warnOfUnitScaleColors(floatColors, fileVertices.size(),
                          [&fileVertices](std::size_t i) { return &fileVertices[i][3]; }, fileName.c_str());
  }
  if (!result) {
    // What a failed read leaves behind is only part of the scan.
    fileVertices.clear();
    fileTriangles.clear();
  }
  setMesh(std::move(fileVertices), std::move(fileTriangles));
  return result;
}
