// The program's 26 command-line options, process-wide, and their table in
// the fixed order in which they are looked up and echoed.
#ifndef VELMORA_CONSOLE_OPTIONTABLE_H
#define VELMORA_CONSOLE_OPTIONTABLE_H

#include "console/CmdLineOptions.h"

namespace options {

extern cmdLineString in;
extern cmdLineString out;
extern cmdLineString scans;
extern cmdLineString xForms;
extern cmdLineInt depth;
extern cmdLineInt iters;
extern cmdLineInt subdivide;
extern cmdLineInt cycles;
extern cmdLineInt monteCarlo;
extern cmdLineFloat scale;
extern cmdLineFloat cutOff;
extern cmdLineFloat iMultiplier;
extern cmdLineFloat vWeight;
extern cmdLineFloat gWeight;
extern cmdLineFloat grazingFallOff;
extern cmdLineReadable verbose;
extern cmdLineReadable fullVerbose;
extern cmdLineReadable ascii;
extern cmdLineReadable doublePrecision;  // --double
extern cmdLineReadable useKD;
extern cmdLineReadable progress;
extern cmdLineReadable primal;
extern cmdLineReadable noSolver;
extern cmdLineReadable noTSamples;
extern cmdLineReadable vSamples;
extern cmdLineReadable noRSampling;

constexpr int optionCount = 26;
extern cmdLineReadable* const optionTable[optionCount];

}  // namespace options

#endif
