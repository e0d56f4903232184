// Writes the bundled example scene: a sphere and a box with a known colour
// field, seen by four scanners of different brightness. Usage:
//   make_example <folder> [<scans> <grid width> <grid height>
//                          <sphere segments> <sphere rings> <box divisions>
//                          [sphere] [meshes]]
// writes <folder>/mesh.ply (the input mesh), <folder>/grid<i>.ply and
// <folder>/grid<i>.xf (range grids and their transforms) and the lists
// <folder>/grids.txt and <folder>/grid-xforms.txt, whose names include the
// folder as given. The six numbers, all given or none, size a scene other
// than the bundled one (4 160 120 64 32 12). With "sphere" after them the
// scene is the sphere alone, seen whole by the scanners (at least six);
// with "meshes" the scans are coloured scan meshes (for --useKD), in their
// scanners' frames, instead of range grids.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"

namespace {

// A whole positive number no larger than limit, or 0.
int positiveNumber(const char* text, long limit) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value <= 0 || value > limit) return 0;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  bool sphereOnly = false, scanMeshes = false, wordsKnown = true;
  for (int k = 8; k < argc; ++k) {
    const std::string word = argv[k];
    sphereOnly = sphereOnly || word == "sphere";
    scanMeshes = scanMeshes || word == "meshes";
    wordsKnown = wordsKnown && (word == "sphere" || word == "meshes");
  }
  if ((argc != 2 && (argc < 8 || argc > 10)) || !wordsKnown) {
    std::fprintf(stderr,
                 "Usage: %s <folder> [<scans> <grid width> <grid height> <sphere segments> <sphere rings> <box "
                 "divisions> [sphere] [meshes]]\n",
                 argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  int sizes[6] = {4, 160, 120, 64, 32, 12};
  const long limits[6] = {64, 4096, 4096, 4096, 4096, 1024};
  for (int k = 0; argc >= 8 && k < 6; ++k) {
    sizes[k] = positiveNumber(argv[k + 2], limits[k]);
    if (sizes[k] == 0 || (k == 4 && sizes[k] < 2) || (k == 0 && sphereOnly && sizes[k] < 6)) {
      std::fprintf(stderr, "Not a usable size: %s\n", argv[k + 2]);
      return 1;
    }
  }
  try {
    const fixture::Scene scene = sphereOnly ? fixture::sphereScene(sizes[0], sizes[1], sizes[2])
                                            : fixture::defaultScene(sizes[0], sizes[1], sizes[2]);
    const fixture::PolygonMesh mesh = fixture::surfaceMesh(scene, {sizes[3], sizes[4], sizes[5]});
    if (!fixture::writeInputMesh(folder + "/mesh.ply", mesh, {fixture::PlyStorage::BinaryLittleEndian})) {
      std::fprintf(stderr, "Cannot write %s/mesh.ply\n", folder.c_str());
      return 1;
    }
    fixture::ScanSetOptions options;
    options.ply.storage = fixture::PlyStorage::BinaryLittleEndian;
    options.stem = "grid";
    if (scanMeshes) options.kind = fixture::ScanKind::ScanMesh;
    fixture::writeScanSet(folder, scene, options);
    std::printf("%zu vertices, %zu triangles, %zu scans in %s\n", mesh.vertices.size(), mesh.triangles().size(),
                scene.scanners.size(), folder.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
