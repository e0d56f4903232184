#include "io/ScanColors.h"

#include <cstdio>

#include "console/OptionTable.h"
#include "geometry/TransformPoint.h"
#include "io/LoopProgress.h"
#include "io/ScanMeshCleanup.h"
#include "io/TransformFile.h"

namespace {

// Returns the number of grids read and placed.
template <class Real>
int readRangeGrids(const std::vector<std::string>& scanNames,
                   const std::vector<std::string>& xFormNames, std::vector<RangeGrid<Real>>& grids) {
  int used = 0;
  LoopProgress reading(scanNames.size(), "Reading Grids");
  for (std::size_t i = 0; i < scanNames.size(); i++) {
    reading.advance();
    const char* xFormName = xFormNames.empty() ? nullptr : xFormNames[i].c_str();
    if (grids[i].read(scanNames[i].c_str(), xFormName))
      ++used;
    else
      std::fprintf(stderr, "Failed to read range grid %s: the scan is left out\n",
                   scanNames[i].c_str());
  }
  reading.finish();
  return used;
}

// Returns the number of scans read.
template <class Real>
int readScanMeshes(const std::vector<std::string>& scanNames,
                   const std::vector<std::string>& xFormNames, std::vector<ScanMesh>& scans) {
  int used = 0;
  LoopProgress reading(scanNames.size(), "Setting kD-tree");
  for (std::size_t i = 0; i < scanNames.size(); i++) {
    reading.advance();
    ScanMesh& scan = scans[i];
    if (scan.read(scanNames[i]))
      ++used;
    else
      std::fprintf(stderr, "Failed to read scan mesh %s: the scan is left out\n",
                   scanNames[i].c_str());
    removeDegenerateTriangles(scan);
    if (!xFormNames.empty()) {
      const XForm4x4<Real> transform = readScanMeshTransform<Real>(xFormNames[i].c_str());
      for (MeshVertex& v : scan.vertices) {
        const Point3<float> p = transformPoint(transform, Point3<float>(v[0], v[1], v[2]));
        for (int a = 0; a < 3; a++) v[a] = p[a];
      }
    }
    // After the transform, which can carry a far vertex beyond the float range.
    leaveOutNonFiniteVertices(scan, scanNames[i].c_str());
    scan.setKdTree();
    scan.setViewDirection();
  }
  reading.finish();
  return used;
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
                           std::vector<std::int32_t>* chosenScans) {
  if (!xFormNames.empty() && xFormNames.size() != scanNames.size()) {
    std::fprintf(stderr, "Scan count and transform count differ: %zu != %zu\n", scanNames.size(),
                 xFormNames.size());
    colorFunctions.assign(triangles.size(), LinearColorField<Real>());
    if (chosenScans) chosenScans->assign(triangles.size(), -1);
    return 0;
  }
  int used = 0;
  if (options::useKD.isSet) {
    std::vector<ScanMesh> scans(scanNames.size());
    used = readScanMeshes<Real>(scanNames, xFormNames, scans);
    setColorFunctionsFromScanMeshes(vertices, triangles, cubeCorner, cubeEdge, grazingFallOff, scans,
                                    colorFunctions, chosenScans);
  } else {
    std::vector<RangeGrid<Real>> grids(scanNames.size());
    used = readRangeGrids(scanNames, xFormNames, grids);
    setColorFunctionsFromRangeGrids(vertices, triangles, cubeCorner, cubeEdge, grazingFallOff, grids,
                                    colorFunctions, chosenScans);
  }
  return used;
}

template int readScansAndSetColors(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                    const std::vector<std::string>&,
                                    const std::vector<std::string>&, const Point3<double>&, double,
                                    double, std::vector<LinearColorField<float>>&,
                                    std::vector<std::int32_t>*);
template int readScansAndSetColors(const std::vector<MeshVertex>&, const std::vector<Triangle>&,
                                    const std::vector<std::string>&,
                                    const std::vector<std::string>&, const Point3<double>&, double,
                                    double, std::vector<LinearColorField<double>>&,
                                    std::vector<std::int32_t>*);
