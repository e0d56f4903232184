// The scan stage of a run, shared by both roads: one colour function per
// triangle of the prepared mesh from the listed scans.
#ifndef VELMORA_APP_SCANSTAGE_H
#define VELMORA_APP_SCANSTAGE_H

#include <cstdio>
#include <utility>
#include <vector>

#include "app/MeshStage.h"
#include "app/RunSetup.h"
#include "app/Sightings.h"
#include "console/OptionTable.h"
#include "io/ScanColors.h"

// Fills `functions` from the scans and `sightings` with what they saw, and
// reports the sightings (reportSightings). A run in which no scan could be
// used would write a black mesh: then prints "No scan is listed in: %s;
// nothing is written\n" (an empty scan list) or "None of the %d scans listed
// in %s could be used; nothing is written\n" on standard error and returns
// false; so it does, with its own message, when no scan sees any triangle.
template <class Real>
bool colorFunctionsFromScans(const PreparedMesh& mesh, const RunSetup& setup,
                             std::vector<LinearColorField<Real>>& functions, Sightings& sightings) {
  ScanSightings scans;
  const int used = readScansAndSetColors<Real>(mesh.vertices, mesh.triangles, setup.scanNames, setup.xFormNames,
                                               mesh.cubeCorner, mesh.cubeEdge,
                                               static_cast<double>(options::grazingFallOff.value), functions,
                                               &scans);
  if (used > 0) {
    sightings = summarizeSightings(mesh, std::move(scans));
    return reportSightings(sightings, options::verbose.isSet, options::in.value.c_str(), setup.scanNames,
                           setup.xFormNames);
  }
  const char* list = options::scans.value.c_str();
  if (setup.scanNames.empty())
    std::fprintf(stderr, "No scan is listed in: %s; nothing is written\n", list);
  else
    std::fprintf(stderr, "None of the %d scans listed in %s could be used; nothing is written\n",
                 static_cast<int>(setup.scanNames.size()), list);
  return false;
}

#endif
