/*
 * Pins the program's option table: the names with their order, and the value each numeric option
 * has before any parsing. The order matters beyond this test, because the verbose echo follows it.
 * The options are globals shared by the whole test program.
 */
#include "console/OptionTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(OptionTable, HoldsTheOptionsInEchoOrder) {
  const std::vector<std::string> names{
      "in",      "out",         "scans", "xForms", "depth",  "iters",    "subdivide", "cycles",     "monteCarlo",
      "scale",   "cutOff",      "iMultiplier", "vWeight", "gWeight", "grazingFallOff", "verbose", "fullVerbose",
      "ascii",   "double",      "useKD", "progress", "primal", "noSolver", "noTSamples", "vSamples", "noRSampling"};
  // Stops the test on a wrong count, since the loop below uses it to index names.
  ASSERT_EQ(options::optionCount, 26);
  for (int i = 0; i < options::optionCount; ++i) EXPECT_EQ(options::optionTable[i]->name, names[i]) << i;
}

TEST(OptionTable, Defaults) {
  EXPECT_EQ(options::depth.value, 8);
  EXPECT_EQ(options::iters.value, 10);
  EXPECT_EQ(options::subdivide.value, 0);
  EXPECT_EQ(options::cycles.value, 1);
  EXPECT_EQ(options::monteCarlo.value, 0);
  // The default is a float, so widened to double it equals 1.1f and not 1.1.
  EXPECT_EQ(static_cast<double>(options::scale.value), static_cast<double>(1.1f));
  EXPECT_EQ(static_cast<double>(options::cutOff.value), static_cast<double>(1e-5f));
  EXPECT_EQ(options::iMultiplier.value, 3.0f);
  EXPECT_EQ(options::vWeight.value, 0.0f);
  EXPECT_EQ(options::gWeight.value, 1.0f);
  EXPECT_EQ(options::grazingFallOff.value, 2.0f);
  // Holds only while no other test in the same process leaves an option set.
  for (const cmdLineReadable* option : options::optionTable) EXPECT_FALSE(option->isSet) << option->name;
}
