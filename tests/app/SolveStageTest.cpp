// The solve stage's report ratio and solution check.
#include "app/SolveStage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// Comparing text lets a NaN be checked, which never equals itself as a number, and also shows its
// sign where the C library prints one.
std::string printed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

}  // namespace

TEST(ResidualRatio, ZeroOnlyForAnAllZeroRightHandSideAndNanWhenANormIsNot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double bNorm2, rNorm2;
    const char* text;
  };
  // The ratio is the square root of rNorm2 / bNorm2: 1 over 4 gives 0.5. A zero bNorm2 gives 0
  // even with a residual of 5, instead of dividing by zero. A NaN must come out without a minus
  // sign, even from -nan input.
  const Case cases[] = {
      {0, 0, "0.000000"},    {0, 5, "0.000000"},     {4, 1, "0.500000"},   {16, 0, "0.000000"},
      {nan, nan, "nan"},     {-nan, -nan, "nan"},    {nan, 1, "nan"},      {4, nan, "nan"},
      {inf, inf, "nan"},     {inf, -nan, "nan"},     {4, inf, "inf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printed(residualRatio(c.bNorm2, c.rNorm2)), c.text) << c.bNorm2 << " " << c.rNorm2;
}

TEST(SolutionFinite, EveryComponentCounts) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // An empty solution counts as finite.
  EXPECT_TRUE(solutionFinite(std::vector<Point3<float>>{}));
  // -3.4e38 is just inside the float range, so size alone must not fail the check.
  EXPECT_TRUE(solutionFinite(std::vector<Point3<float>>{{1, 2, 3}, {-3.4e38f, 0, 0}}));
  EXPECT_FALSE(solutionFinite(std::vector<Point3<float>>{{1, 2, 3}, {0, 0, nan}}));
  EXPECT_FALSE(solutionFinite(std::vector<Point3<float>>{{0, -inf, 0}}));
  EXPECT_FALSE(solutionFinite(std::vector<Point3<double>>{{std::numeric_limits<double>::quiet_NaN(), 0, 0}}));
}
