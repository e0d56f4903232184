/*
 * Each pair of template arguments keeps its own peak, which starts at zero and which a new
 * measurement can raise but not lower.
 */
#include "console/MemoryUsage.h"

#include <gtest/gtest.h>

TEST(MemoryUsage, PeakOnlyGrowsAndEachBuildKeepsItsOwn) {
  EXPECT_EQ((peakMemoryMB<1, double>()), 0.0);
  const double reading = measureMemoryMB<2, float>();
  EXPECT_GT(reading, 0.0);
  EXPECT_EQ((peakMemoryMB<2, float>()), reading);
  EXPECT_EQ((peakMemoryMB<1, double>()), 0.0);
  EXPECT_EQ((peakMemoryMB<2, double>()), 0.0);

  (peakMemoryMB<2, float>()) = 1e9;  // a peak above anything measured now
  measureMemoryMB<2, float>();
  EXPECT_EQ((peakMemoryMB<2, float>()), 1e9);
}
