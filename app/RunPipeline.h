// One run of the program, generic over the basis degree (1: corner
// functions, 2: centre functions) and the real type of the octree and
// solver. Returns the process exit status.
#ifndef VELMORA_APP_RUNPIPELINE_H
#define VELMORA_APP_RUNPIPELINE_H

#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/CubeMargin.h"
#include "app/FileNameChecks.h"
#include "app/MeshStage.h"
#include "app/NoSolverStage.h"
#include "app/OutputChecks.h"
#include "app/RunSetup.h"
#include "app/SolveStage.h"
#include "app/TreeStage.h"
#include "console/OptionTable.h"
#include "console/Usage.h"

template <int Degree, class Real>
int runPipeline(int /*argc*/, char** argv) {
  RunSetup setup;
  setup.verbosityFlags = foldVerbosity();
  recordBannerAndOptions(setup.headerComments);
  // Creating the tree resets the node allocator of its real type.
  auto tree = std::make_unique<ColorOctree<Degree, Real>>();

  if (!requiredOptionsGiven()) {
    printUsage(argv[0]);
    return 1;
  }
  if (!settingsSupported(ColorOctree<Degree, Real>::finestDepth(std::int64_t{options::depth.value}))) return 1;
  if (!meshNamesGiven() || !outputCanBeCreated()) return 1;
  scaleValueWeight();
  if (!readLists(setup)) return 1;
  if (!outputOverwritesNoInput(setup)) return 1;

  PreparedMesh mesh;
  if (!readAndPrepareMesh(mesh)) return 1;
  if (Degree == 2 && !options::noSolver.isSet)
    warnIfCloseToCubeFaces(mesh.vertices, options::depth.value, static_cast<double>(options::scale.value));
  buildColorTree(*tree, mesh, setup.headerComments);

  const bool written = options::noSolver.isSet ? colorWithoutSolve<Real>(mesh, setup)
                                               : colorWithSolve<Degree, Real>(*tree, mesh, setup);
  return written ? 0 : 1;
}

#endif
