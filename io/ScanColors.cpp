/*
 * Loads the scans, as range grids or as scan meshes depending on an option, and hands them to the
 * matching routine that sets the colour functions. Both readers keep one slot per scan name,
 * filled or not, so a scan's index means the same in the names, the transforms, the usable flags
 * and the sightings. The flags record which reads succeeded and give the returned count.
 */
#include "io/ScanColors.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "console/OptionTable.h"
#include "geometry/TransformPoint.h"
#include "io/LoopProgress.h"
#include "io/PlyFile/PlyFile.h"
#include "io/ScanMeshCleanup.h"
#include "io/TransformFile.h"

namespace {

// Sets usable[i] for every grid read and placed.
template <class Real>
void readRangeGrids(const std::vector<std::string>& scanNames, const std::vector<std::string>& xFormNames,
                    std::vector<RangeGrid<Real>>& grids, std::vector<char>& usable) {
  LoopProgress reading(scanNames.size(), "Reading Grids");
  for (std::size_t i = 0; i < scanNames.size(); i++) {
    reading.advance();
    // A null name stands for "no transform". Indexing by i relies on the caller having checked
    // that both lists have the same length.
    const char* xFormName = xFormNames.empty() ? nullptr : xFormNames[i].c_str();
    const std::string name = ply_file_name(scanNames[i]);  // as opened, for the messages
    if (grids[i].read(name.c_str(), xFormName))
      usable[i] = 1;
    else
      std::fprintf(stderr, "Failed to read range grid %s: the scan is left out\n", name.c_str());
  }
  reading.finish();
}

// Sets usable[i] for every scan read.
template <class Real>
void readScanMeshes(const std::vector<std::string>& scanNames, const std::vector<std::string>& xFormNames,
                    std::vector<ScanMesh>& scans, std::vector<char>& usable) {
  LoopProgress reading(scanNames.size(), "Setting kD-tree");
  for (std::size_t i = 0; i < scanNames.size(); i++) {
    reading.advance();
    ScanMesh& scan = scans[i];
    const std::string name = ply_file_name(scanNames[i]);  // as opened, for the messages
    if (scan.read(name))
      usable[i] = 1;
    else
      std::fprintf(stderr, "Failed to read scan mesh %s: the scan is left out\n", name.c_str());
    // Runs before the transform because the cut depends on the largest coordinate. A scan reaching
    // only 2^-12 is measured scaled by 2^2, but moved by 1 it would count as ordinary size and
    // lose more small triangles.
    removeDegenerateTriangles(scan);
    if (!xFormNames.empty()) {
      const XForm4x4<Real> transform = readScanMeshTransform<Real>(xFormNames[i].c_str());
      for (MeshVertex& v : scan.vertices) {
        const Point3<float> p = transformPoint(transform, Point3<float>(v[0], v[1], v[2]));
        // Only the first three entries are replaced; the colour in the other three stays.
        for (int a = 0; a < 3; a++) v[a] = p[a];
      }
    }
    // After the transform, which can carry a far vertex beyond the float range.
    leaveOutNonFiniteVertices(scan, name.c_str());
    // The tree is built over the vertices where they lie, so every move has to be done by now. The
    // view direction likewise comes from the placed vertices and the remaining triangles.
    scan.setKdTree();
    scan.setViewDirection();
  }
  reading.finish();
}

}  // namespace

template <class Real>
int readScansAndSetColors(const std::vector<MeshVertex>& vertices,
                           const std::vector<Triangle>& triangles,
                           const std::vector<std::string>& scanNames,
                           const std::vector<std::string>& xFormNames,
                           const Point3<double>& cubeCorner, double cubeEdge,
                           double grazingFallOff,
                           std::vector<LinearColorField<Real>>& colorFunctions,
                           ScanSightings* sightings) {
  // Both readers take xFormNames[i] for every scan without a check, so two scans with one
  // transform must stop here.
  if (!xFormNames.empty() && xFormNames.size() != scanNames.size()) {
    std::fprintf(stderr, "Scan count and transform count differ: %zu != %zu\n", scanNames.size(),
                 xFormNames.size());
    // The outputs still get their full sizes, with no scan chosen and none usable, so callers can
    // index them as after a normal run.
    colorFunctions.assign(triangles.size(), LinearColorField<Real>());
    if (sightings) *sightings = ScanSightings{std::vector<std::int32_t>(triangles.size(), -1),
                                              std::vector<char>(scanNames.size(), 0),
                                              std::vector<std::int64_t>(scanNames.size(), 0)};
    return 0;
  }
  std::vector<char> usable(scanNames.size(), 0);
  // The scans live only inside their branch and are released once the colour functions are set.
  if (options::useKD.isSet) {
    std::vector<ScanMesh> scans(scanNames.size());
    readScanMeshes<Real>(scanNames, xFormNames, scans, usable);
    setColorFunctionsFromScanMeshes(vertices, triangles, cubeCorner, cubeEdge, grazingFallOff, scans,
                                    colorFunctions, sightings);
  } else {
    std::vector<RangeGrid<Real>> grids(scanNames.size());
    readRangeGrids(scanNames, xFormNames, grids, usable);
    setColorFunctionsFromRangeGrids(vertices, triangles, cubeCorner, cubeEdge, grazingFallOff, grids,
                                    colorFunctions, sightings);
  }
  // Counted before the flags are moved out below, since a moved-from vector can no longer be
  // relied on for its contents.
  const int used = static_cast<int>(std::count(usable.begin(), usable.end(), 1));
  // Set here for both paths, because the colouring routines fill only the choices and the counts.
  if (sightings) sightings->scanUsable = std::move(usable);
  return used;
}

// The template body is visible only in this source file, so the two real types that other files
// can link against are instantiated here.
template int readScansAndSetColors(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                    const std::vector<std::string>&,
                                    const std::vector<std::string>&, const Point3<double>&, double,
                                    double, std::vector<LinearColorField<float>>&, ScanSightings*);
template int readScansAndSetColors(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                    const std::vector<std::string>&,
                                    const std::vector<std::string>&, const Point3<double>&, double,
                                    double, std::vector<LinearColorField<double>>&, ScanSightings*);
