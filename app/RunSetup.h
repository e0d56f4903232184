// The set-up stage of a run: verbosity, the header-comment log with the
// banner and the given options, the check of required options and of
// settings, the value-weight scaling and the scan and transform lists.
#ifndef VELMORA_APP_RUNSETUP_H
#define VELMORA_APP_RUNSETUP_H

#include <cstdint>
#include <string>
#include <vector>

struct RunSetup {
  // Bit 0: verbose; bit 1: full verbosity.
  int verbosityFlags = 0;
  std::vector<std::string> headerComments;
  std::vector<std::string> scanNames;
  std::vector<std::string> xFormNames;  // empty when --xForms is not given
};

// Turns --verbose on when --fullVerbose is given and returns the verbosity
// flags.
int foldVerbosity();

// Records (and, when verbose, prints) the banner and one line per given
// option, in table order.
void recordBannerAndOptions(std::vector<std::string>& headerComments);

// True when --in, --out and --scans are all given.
bool requiredOptionsGiven();

// The largest weights and the range of the cut-off that the solve can use
// (measured; see the README's option table). The value weight is the one
// given, before its scaling by 4^depth.
constexpr double kLargestValueWeight = 1e12;
constexpr double kLargestGradientWeight = 1e12;
// With both terms on, a value weight below this fraction of the gradient
// weight is lost in the float sums of the gradient term.
constexpr double kSmallestWeightRatio = 1e-6;
constexpr double kSmallestCutOff = 1e-12;
constexpr double kLargestCutOff = 1;

// Refuses, with a message on standard error, settings the run cannot
// honour: a depth outside the octree's range; fewer than 1 solver iteration
// or cycle; a negative subdivision or sample count; a scale that is not a
// finite number above 0; weights, cut-off and fall-off that are not finite;
// weights outside [0, largest], a value weight below kSmallestWeightRatio
// times a gradient weight when both are above 0, a cut-off outside
// [smallest, largest]; a
// sweep count of a depth beyond 2^31 - 1. The finest depth is that of the
// build's octree, formed from the depth option without overflow.
bool settingsSupported(std::int64_t finestDepth);

// Multiplies --vWeight by 4 to the power --depth.
void scaleValueWeight();

// Reads the scan list and, when given, the transform list; on failure prints
// the message on standard error and returns false.
bool readLists(RunSetup& setup);

#endif
