// The run's tree stage: the colour octree over the prepared mesh, built from
// its triangles (the exact path) or from surface samples (--monteCarlo),
// with the "Tree set in" header line and, when verbose, the tree statistics.
#ifndef VELMORA_APP_TREESTAGE_H
#define VELMORA_APP_TREESTAGE_H

#include <cstdio>
#include <vector>

#include "app/HeaderComments.h"
#include "app/MeshStage.h"
#include "app/SurfaceSamples.h"
#include "console/MemoryUsage.h"
#include "console/OptionTable.h"
#include "platform/Platform.h"
#include "solver/ColorOctree.h"

// The tree's leaf and node counts as the report gives them: a root without
// children is one leaf and one node.
template <class Real>
void countLeavesAndNodes(const OctNode<Real>& root, int& leaves, int& nodes) {
  if (!root.children) {
    leaves = nodes = 1;
    return;
  }
  leaves = 0;
  nodes = 1;
  for (int c = 0; c < 8; ++c) {
    leaves += root.children[c].leafCount();
    nodes += root.children[c].nodeCount();
  }
}

template <int Degree, class Real>
void buildColorTree(ColorOctree<Degree, Real>& tree, const PreparedMesh& mesh,
                    std::vector<std::string>& headerComments) {
  const bool verbose = options::verbose.isSet;
  const int D = ColorOctree<Degree, Real>::finestDepth(options::depth.value);
  const double cutOff = static_cast<double>(options::cutOff.value);
  const double start = platform::wallClockSeconds();

  if (options::monteCarlo.value < 1) {
    tree.buildFromMesh(mesh.vertices, mesh.triangles, options::depth.value, cutOff);
  } else {
    std::vector<SurfaceSample<Real>> samples;
    std::vector<std::int32_t> sources;
    const SampleChoice choice{options::monteCarlo.value, options::vSamples.isSet, !options::noTSamples.isSet,
                              !options::noRSampling.isSet};
    buildSurfaceSamples<Real>(mesh.vertices, mesh.triangles, choice, samples, sources);
    if (verbose) std::printf("Monte-Carlo samples used: %d\n", static_cast<int>(samples.size()));
    tree.usePointSamples = true;
    tree.addSamples(samples, sources, D, options::progress.isSet);
    tree.finishTree(D, cutOff);
  }

  echoAndRecord(verbose, headerComments, "#             Tree set in: %9.1f (s), %9.1f (MB)\n",
                platform::wallClockSeconds() - start, peakMemoryMB<Degree, Real>());
  if (!verbose) return;
  int leaves = 0, nodes = 0;
  countLeavesAndNodes(tree.root, leaves, nodes);
  std::printf("Dimension/Leaves/Nodes: %d / %d / %d\n", tree.functionCount[D], leaves, nodes);
  std::printf("    Vertices/Triangles: %d / %d\n", static_cast<int>(mesh.vertices.size()),
              static_cast<int>(mesh.triangles.size()));
  std::printf("            Tree Depth: %d\n", tree.root.subtreeHeight() - (Degree == 1 ? 1 : 0));
}

#endif
