#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "io/MeshReader.h"
#include "io/MeshVertexProperties.h"
#include "io/PlyFile/PlyFatal.h"
#include "io/ScanColorProperties.h"
#include "io/ScanMesh.h"

namespace {

bool finitePosition(const MeshVertex& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Drops the vertices whose position is not a finite number (scanners write
// them for points without a return) and the triangles that use one, keeping
// the order of the rest; says so once, naming the file. A triangle with such
// a corner has no closest point, and a colour taken from it none either.
void dropNonFiniteVertices(const std::string& fileName, std::vector<MeshVertex>& vertices,
                           std::vector<Triangle>& triangles) {
  std::vector<std::int32_t> newIndex(vertices.size(), -1);
  std::int32_t kept = 0;
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (finitePosition(vertices[i])) newIndex[i] = kept++;
  if (static_cast<std::size_t>(kept) == vertices.size()) return;
  std::size_t keptTriangles = 0;
  for (const Triangle& t : triangles) {
    if (newIndex[t[0]] < 0 || newIndex[t[1]] < 0 || newIndex[t[2]] < 0) continue;
    triangles[keptTriangles++] = Triangle{{newIndex[t[0]], newIndex[t[1]], newIndex[t[2]]}};
  }
  std::fprintf(stderr,
               "Scan mesh %s has %zu vertices whose position is not a finite number: they and the %zu triangles "
               "that use them are left out\n",
               fileName.c_str(), vertices.size() - static_cast<std::size_t>(kept), triangles.size() - keptTriangles);
  triangles.resize(keptTriangles);
  for (std::size_t i = 0; i < vertices.size(); ++i)
    if (newIndex[i] >= 0) vertices[newIndex[i]] = vertices[i];
  vertices.resize(static_cast<std::size_t>(kept));
}

}  // namespace

int ScanMesh::read(const std::string& fileName) {
  std::vector<MeshVertex> fileVertices;
  std::vector<Triangle> fileTriangles;
  PlyFormat format = 0;
  unsigned found = 0;
  int result = 0;
  {
    // A malformed scan is refused like one that cannot be read: the PLY
    // library's message names the file, and the run goes on without it.
    PlyFatalThrows fatalThrows;
    try {
      result = readTriangleMesh(fileName, fileVertices, fileTriangles, scanMeshVertexProperties,
                                scanMeshVertexPropertyCount, format, &found);
    } catch (const PlyFatalError&) {
      result = 0;
    }
  }
  const auto has = [found](const char* name) {
    for (int i = 0; i < scanMeshVertexPropertyCount; ++i)
      if (std::strcmp(scanMeshVertexProperties[i].name, name) == 0 && (found >> i & 1u)) return true;
    return false;
  };
  if (result && !scanHasColorProperties(has, fileName.c_str())) result = 0;
  if (result) dropNonFiniteVertices(fileName, fileVertices, fileTriangles);
  if (!result) {
    // What a failed read leaves behind is only part of the scan.
    fileVertices.clear();
    fileTriangles.clear();
  }
  setMesh(std::move(fileVertices), std::move(fileTriangles));
  return result;
}
