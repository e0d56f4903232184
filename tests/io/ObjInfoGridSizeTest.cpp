/*
 * Checks how a number is read after a keyword at the start of a text, and which grid sizes have a
 * cell count that fits in 32 bits. The matching runs over a table of texts, and a text that does
 * not match must leave the output as it was.
 */
#include "io/ObjInfoGridSize.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ObjInfoGridSize, MatchesKeywordAndNumberAsAFormattedScanWould) {
  struct Case {
    const char* text;
    bool matches;
    std::int32_t value;
  };
  const std::int32_t maxInt = std::numeric_limits<std::int32_t>::max();
  const Case cases[] = {
      {"num_cols 3", true, 3},
      {"  num_cols \t 42  ", true, 42},
      {"num_cols7", true, 7},
      {"num_cols 12abc", true, 12},
      {"num_cols 3 4", true, 3},
      {"num_cols -4", true, -4},
      {"num_cols +4", true, 4},
      {"num_cols 99999999999", true, maxInt},
      {"num_cols -99999999999", true, std::numeric_limits<std::int32_t>::min()},
      {"num_cols", false, 0},
      {"num_cols   ", false, 0},
      {"num_cols x", false, 0},
      {"num_cols - 4", false, 0},
      {"num_colsx 3", false, 0},
      {"Num_cols 3", false, 0},
      {"xnum_cols 3", false, 0},
      {"num_col 3", false, 0},
      {"num_rows 3", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects -99, so an unwanted write shows.
    std::int32_t value = -99;
    EXPECT_EQ(matchObjInfoNumber(c.text, "num_cols", value), c.matches) << c.text;
    EXPECT_EQ(value, c.matches ? c.value : -99) << c.text;
  }
}

TEST(ObjInfoGridSize, CellCountsOnlyForHoldableGrids) {
  std::int32_t cells = -1;
  EXPECT_TRUE(gridCellCount(3, 2, cells));
  EXPECT_EQ(cells, 6);
  EXPECT_TRUE(gridCellCount(0, 0, cells));
  EXPECT_EQ(cells, 0);
  EXPECT_TRUE(gridCellCount(2147483647, 1, cells));
  EXPECT_EQ(cells, 2147483647);
  // The product would be a valid 6, so the factors' signs must be checked themselves.
  EXPECT_FALSE(gridCellCount(-2, -3, cells));
  EXPECT_FALSE(gridCellCount(-1, 0, cells));
  EXPECT_FALSE(gridCellCount(65536, 65536, cells));
  // 46341 squared is 2147488281, just past 2147483647; 46340 squared is 2147395600 and fits.
  EXPECT_FALSE(gridCellCount(46341, 46341, cells));
  EXPECT_TRUE(gridCellCount(46340, 46340, cells));
}

}  // namespace
