/*
 * Pins the help text of the command line program by capturing what printUsage writes to standard
 * output and comparing it as a whole with one literal. The comparison is exact, so a reworded
 * option, a changed default or a moved tab has to be changed here as well.
 */
#include "console/Usage.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(PrintUsage, ShowsTheListedOptionsWithTheirDefaults) {
  // The capture has to exist before printUsage runs, since text written earlier would not land in
  // it.
  testsupport::CaptureStdout capture;
  printUsage("prog/velmora");
  // Defaults such as 1.100000 and 2.000000 carry the six decimals that printf's %f gives, while
  // the integer defaults stand bare.
  const std::string expected =
      "Usage: prog/velmora\n"
      "\t --in <input triangle mesh>\n"
      "\t --scans <input range scans>\n"
      "\t --out <ouput triangle mesh>\n"
      "\t[--useKD]\n"
      "\t[--xForms <range grid transformations>\n"
      "\t[--depth <maximum reconstruction depth>=8]\n"
      "\t\t Running at depth d corresponds to solving on a 2^d x 2^d x 2^d\n"
      "\t\t voxel grid.\n"
      "\t[--iters <solver iterations>=10]\n"
      "\t\t The number of solver iterations within each resolution\n"
      "\t[--cycles <cycles>=1]\n"
      "\t\t The number of solver cycles to be performed\n"
      "\t[--monteCarlo <integration samples>]\n"
      "\t\t Specifies the number of point samples that are to be used\n"
      "\t\t to approximate the integrals defining the system coefficients.\n"
      "\t[--vWeight <value weight>=0.000000]\n"
      "\t[--subdivide <subdivision iterations>=0]\n"
      "\t[--scale <scale factor>=1.100000]\n"
      "\t\t Specifies the factor of the bounding cube that the input\n"
      "\t\t samples should fit into.\n"
      "\t[--grazingFallOff <fall-off exponent>=2.000000]\n"
      "\t\t Specifies the exponent used to modulate the fall-off at grazing angles\n"
      "\t[--noSolver]\n"
      "\t[--ascii]\n"
      "\t[--double]\n"
      "\t[--primal]\n"
      "\t[--verbose]\n"
      "\t[--progress]\n"
      "\t[--vSamples]\n"
      "\t[--noTSamples]\n"
      "\t[--noRSampling]\n";
  EXPECT_EQ(capture.take(), expected);
}
