// Writes the bundled example scene: a sphere and a box with a known colour
// field, seen by four scanners of different brightness. Usage:
//   make_example <folder>
// writes <folder>/mesh.ply (the input mesh), <folder>/grid<i>.ply and
// <folder>/grid<i>.xf (range grids and their transforms) and the lists
// <folder>/grids.txt and <folder>/grid-xforms.txt, whose names include the
// folder as given.
#include <cstdio>
#include <exception>

#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s <folder>\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  try {
    const fixture::Scene scene = fixture::defaultScene(4, 160, 120);
    const fixture::PolygonMesh mesh = fixture::surfaceMesh(scene, {64, 32, 12});
    if (!fixture::writeInputMesh(folder + "/mesh.ply", mesh, {fixture::PlyStorage::BinaryLittleEndian})) {
      std::fprintf(stderr, "Cannot write %s/mesh.ply\n", folder.c_str());
      return 1;
    }
    fixture::ScanSetOptions options;
    options.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
    options.stem = "grid";
    fixture::writeScanSet(folder, scene, options);
    std::printf("%zu vertices, %zu triangles, %zu scans in %s\n", mesh.vertices.size(), mesh.triangles().size(),
                scene.scanners.size(), folder.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
