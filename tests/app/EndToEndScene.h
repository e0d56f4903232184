// A scene for the end-to-end tests: the fixture's sphere and box with a
// known colour field, its input mesh in the three storage formats, and its
// scans as range grids and as coloured scan meshes, each with transforms;
// plus the checks of a coloured output mesh against the scene.
#ifndef VELMORA_TESTS_APP_ENDTOENDSCENE_H
#define VELMORA_TESTS_APP_ENDTOENDSCENE_H

#include <string>
#include <vector>

#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

namespace endtoend {

struct Scene {
  testsupport::TempDir dir;
  fixture::Scene scene = fixture::defaultScene(6, 120, 90);
  fixture::PolygonMesh mesh = fixture::surfaceMesh(scene, {32, 16, 6});
  std::string meshAscii = dir.file("mesh-ascii.ply");
  std::string meshLittle = dir.file("mesh-le.ply");
  std::string meshBig = dir.file("mesh-be.ply");
  fixture::ScanSet grids;
  fixture::ScanSet scanMeshes;

  Scene();
  std::string out(const std::string& name) const { return dir.file(name); }
};

// How the colours of an output mesh compare with the scene.
struct ColorReport {
  int seenVertices = 0;     // vertices that some scanner sees
  int matchingAScan = 0;    // ... whose colour is gain x colour of a scanner that sees them, within the tolerance
  double largestDeviation = 0;  // largest |colour - known colour| over seen vertices and channels
  double meanDeviation = 0;     // mean of the same over seen vertices and channels
  // ... whose every channel lies between the smallest and the largest scanner
  // gain times the known colour (a blend of the scans), within the tolerance.
  int withinGainRange = 0;
};
ColorReport compareColors(const fixture::Scene& scene, const fixture::PlyTable& output, double tolerance);

// The largest distance between an output face's corners and the input
// triangle's corners (faces in the same order, positions in the input frame).
double largestCornerDistance(const fixture::PolygonMesh& mesh, const fixture::PlyTable& output);

// The mean, over the output's edges, of how much more the colour changes
// along the edge than the scene's colour field does (largest channel): near 0
// for a smooth colouring, large where scans of different brightness meet.
double meanEdgeJump(const fixture::Scene& scene, const fixture::PlyTable& output);

}  // namespace endtoend

#endif
