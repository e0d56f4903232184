/*
 * Constructs the process-wide option objects, each with its command-line name and, where given, a
 * default value, then gathers their addresses in one table. Code can use an option directly by its
 * object or reach all of them through the table's base-class pointers, and both see the same
 * state.
 */
#include "console/OptionTable.h"

#include <cstdio>

// Defined in table order: objects of one translation unit are constructed in
// the order of their definitions (and destroyed in the reverse order).
namespace options {

cmdLineString in("in");
cmdLineString out("out");
cmdLineString scans("scans");
cmdLineString xForms("xForms");
cmdLineInt depth("depth", 8);
cmdLineInt iters("iters", 10);
cmdLineInt subdivide("subdivide", 0);
cmdLineInt cycles("cycles", 1);
cmdLineInt monteCarlo("monteCarlo", 0);
cmdLineFloat scale("scale", 1.1f);
cmdLineFloat cutOff("cutOff", 1e-5f);
cmdLineFloat iMultiplier("iMultiplier", 3.0f);
cmdLineFloat vWeight("vWeight", 0.0f);
cmdLineFloat gWeight("gWeight", 1.0f);
cmdLineFloat grazingFallOff("grazingFallOff", 2.0f);
cmdLineReadable verbose("verbose");
cmdLineReadable fullVerbose("fullVerbose");
cmdLineReadable ascii("ascii");
cmdLineReadable doublePrecision("double");
cmdLineReadable useKD("useKD");
cmdLineReadable progress("progress");
cmdLineReadable primal("primal");
cmdLineReadable noSolver("noSolver");
cmdLineReadable noTSamples("noTSamples");
cmdLineReadable vSamples("vSamples");
cmdLineReadable noRSampling("noRSampling");

// The order here is independent of the definitions above, and optionCount must change with the
// list: an extra entry fails to compile, while a missing one leaves a null pointer at the end.
cmdLineReadable* const optionTable[optionCount] = {
    &in,       &out,     &scans,          &xForms,  &depth,       &iters,     &subdivide,
    &cycles,   &monteCarlo, &scale,       &cutOff,  &iMultiplier, &vWeight,   &gWeight,
    &grazingFallOff, &verbose, &fullVerbose, &ascii, &doublePrecision, &useKD, &progress,
    &primal,   &noSolver, &noTSamples,    &vSamples, &noRSampling,
};

}  // namespace options
