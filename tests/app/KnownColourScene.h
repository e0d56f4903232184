// Whole runs on generated scenes whose scanners all have gain 1, so that the
// scan colour is the scene's known colour: the scene's files, the builds,
// paths and fits to run, and the mean colour of a region of the output.
#ifndef VELMORA_TESTS_APP_KNOWNCOLOURSCENE_H
#define VELMORA_TESTS_APP_KNOWNCOLOURSCENE_H

#include <functional>
#include <string>
#include <vector>

#include "support/PlyFixtureReader.h"
#include "support/SceneFiles.h"
#include "support/SceneFixture.h"
#include "support/SurfaceMesh.h"
#include "support/TestSupport.h"

namespace knowncolour {

struct Variant {
  std::string name;
  std::vector<std::string> options;
};

// The four builds.
std::vector<Variant> builds();
// The four builds, both integration paths and the three fit modes.
std::vector<Variant> allVariants();

fixture::Vec3 position(const fixture::PlyTable::Element& vertices, long long k);
fixture::Vec3 color(const fixture::PlyTable::Element& vertices, long long k);

struct RegionMean {
  int vertices = 0;
  fixture::Vec3 offset;  // mean of output colour - known colour, per channel
  fixture::Vec3 colour;  // mean output colour
  double rms = 0;        // root mean square of output colour - known colour, over the channels
};

// The mean over the output vertices for which `inRegion` holds.
RegionMean regionMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                      const std::function<bool(fixture::Vec3)>& inRegion);
// The mean over the output vertices whose index is in `inRegion`.
RegionMean regionMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                      const std::vector<bool>& inRegion);

// The area-weighted mean over the triangles whose three corners the
// --noSolver output of the same run colours (the surface the scans see) of
// each triangle's mean corner colour less its mean corner known colour.
RegionMean seenSurfaceMean(const fixture::Scene& scene, const fixture::PlyTable& output,
                           const fixture::PlyTable& noSolverOutput);

// Each channel's mean offset within `levels`, and the region not empty.
void expectWithin(const RegionMean& mean, double levels, const std::string& what);

// Files of a scene: the input mesh (binary) and the range grids with their
// transforms and lists. Every scanner's gain is set to 1.
struct SceneFiles {
  testsupport::TempDir dir;
  fixture::Scene scene;
  fixture::ScanSet scans;
  std::string mesh = dir.file("mesh.ply");

  SceneFiles(fixture::Scene s, const fixture::MeshResolution& resolution,
             fixture::ScanKind kind = fixture::ScanKind::RangeGrid);

  // A run on the scene's lists at the depth, with the extra options.
  testsupport::RunResult run(const std::string& out, const std::vector<std::string>& extra,
                             const std::string& depth = "5") const;
  // The output of such a run, written to <name>.ply in the scene's folder;
  // the run must succeed (a failure is reported, and reading the missing
  // output then throws).
  fixture::PlyTable output(const std::string& name, const std::vector<std::string>& extra) const;
};

}  // namespace knowncolour

#endif
