/*
 * Writes the usage text line by line, taking each option's name from its object, so a renamed
 * option shows up here by itself. The descriptions and the order are fixed in this function and do
 * not follow optionTable, so a new option appears only when a line is added for it. cutOff,
 * iMultiplier, gWeight and fullVerbose are not listed.
 */
#include "console/Usage.h"

#include <cstdio>

#include "console/OptionTable.h"

void printUsage(const char* programPath) {
  using namespace options;
  std::printf("Usage: %s\n", programPath);
  std::printf("\t --%s <input triangle mesh>\n", in.name.c_str());
  std::printf("\t --%s <input range scans>\n", scans.name.c_str());
  std::printf("\t --%s <ouput triangle mesh>\n", out.name.c_str());
  std::printf("\t[--%s]\n", useKD.name.c_str());
  std::printf("\t[--%s <range grid transformations>\n", xForms.name.c_str());
  // Prints the value held at the time of the call, so an option changed beforehand shows its new
  // value rather than its default. The default depth of 8 means a grid of 2^8 = 256 cells per
  // side.
  std::printf("\t[--%s <maximum reconstruction depth>=%d]\n", depth.name.c_str(), depth.value);
  std::printf("\t\t Running at depth d corresponds to solving on a 2^d x 2^d x 2^d\n");
  std::printf("\t\t voxel grid.\n");
  std::printf("\t[--%s <solver iterations>=%d]\n", iters.name.c_str(), iters.value);
  std::printf("\t\t The number of solver iterations within each resolution\n");
  std::printf("\t[--%s <cycles>=%d]\n", cycles.name.c_str(), cycles.value);
  std::printf("\t\t The number of solver cycles to be performed\n");
  std::printf("\t[--%s <integration samples>]\n", monteCarlo.name.c_str());
  std::printf("\t\t Specifies the number of point samples that are to be used\n");
  std::printf("\t\t to approximate the integrals defining the system coefficients.\n");
  std::printf("\t[--%s <value weight>=%f]\n", vWeight.name.c_str(), static_cast<double>(vWeight.value));
  std::printf("\t[--%s <subdivision iterations>=%d]\n", subdivide.name.c_str(), subdivide.value);
  std::printf("\t[--%s <scale factor>=%f]\n", scale.name.c_str(), static_cast<double>(scale.value));
  std::printf("\t\t Specifies the factor of the bounding cube that the input\n");
  std::printf("\t\t samples should fit into.\n");
  std::printf("\t[--%s <fall-off exponent>=%f]\n", grazingFallOff.name.c_str(),
              static_cast<double>(grazingFallOff.value));
  std::printf("\t\t Specifies the exponent used to modulate the fall-off at grazing angles\n");
  // Options shown by name alone share one format; pointers avoid copying the option objects.
  for (const cmdLineReadable* flag :
       {&noSolver, &ascii, &doublePrecision, &primal, &verbose, &progress, &vSamples, &noTSamples, &noRSampling})
    std::printf("\t[--%s]\n", flag->name.c_str());
}
