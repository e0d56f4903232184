// One run of the program, generic over the basis degree (1: corner
// functions, 2: centre functions) and the real type of the octree and
// solver. Returns the process exit status.
#ifndef VELMORA_APP_RUNPIPELINE_H
#define VELMORA_APP_RUNPIPELINE_H

#include <cstdio>

#include "app/RunSetup.h"
#include "console/OptionTable.h"
#include "console/Usage.h"

// The finest octree depth of a build for the --depth option: corner
// functions need one level more.
template <int Degree>
int finestDepthFor(int depth) {
  return Degree == 1 ? depth + 1 : depth;
}

template <int Degree, class Real>
int runPipeline(int /*argc*/, char** argv) {
  RunSetup setup;
  setup.verbosityFlags = foldVerbosity();
  recordBannerAndOptions(setup.headerComments);

  if (!requiredOptionsGiven()) {
    printUsage(argv[0]);
    return 1;
  }
  if (!settingsSupported(finestDepthFor<Degree>(options::depth.value))) return 1;
  scaleValueWeight();
  if (!readLists(setup)) return 1;

  std::fprintf(stderr,
               "The mesh, tree, colour and solve stages are not built yet: stopping after the run's set-up.\n");
  return 1;
}

#endif
