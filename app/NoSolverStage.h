// The --noSolver road: the scans' per-triangle colour functions evaluated
// at the triangle corners and written as they are (clamped to [0, 255]);
// triangles that no scan sees have the zero function, black.
#ifndef VELMORA_APP_NOSOLVERSTAGE_H
#define VELMORA_APP_NOSOLVERSTAGE_H

#include <vector>

#include "app/MeshStage.h"
#include "app/OutputStage.h"
#include "app/RunSetup.h"
#include "app/ScanStage.h"

// Returns false when no scan could be used or the output cannot be written.
template <class Real>
bool colorWithoutSolve(const PreparedMesh& mesh, const RunSetup& setup) {
  std::vector<MeshVertex> output;
  {
    std::vector<LinearColorField<Real>> functions;
    Sightings sightings;
    if (!colorFunctionsFromScans(mesh, setup, functions, sightings)) return false;
    output = outputVertices(mesh);
    colorCornersFromFunctions(mesh, functions, output);
  }
  return writeOutputMesh(mesh, output, setup.headerComments);
}

#endif
