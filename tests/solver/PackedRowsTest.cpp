#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/PackedRows.h"

namespace {

std::vector<int> rowOf(const PackedRows<int, 4>& rows, std::size_t i) {
  return std::vector<int>(rows.row(i), rows.row(i) + rows.rowSize(i));
}

TEST(PackedRows, RowsKeepTheirItemsAcrossChunks) {
  PackedRows<int, 4> rows(4);
  const int a[] = {1, 2, 3}, b[] = {4, 5}, c[] = {6, 7, 8, 9};
  rows.setRow(2, a, 3);
  rows.setRow(0, b, 2);  // does not fit behind a: a new chunk
  rows.setRow(3, c, 4);  // a chunk of its own
  rows.setRow(1, nullptr, 0);
  EXPECT_EQ(rowOf(rows, 2), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(rowOf(rows, 0), (std::vector<int>{4, 5}));
  EXPECT_EQ(rowOf(rows, 3), (std::vector<int>{6, 7, 8, 9}));
  EXPECT_EQ(rows.rowSize(1), 0);
  EXPECT_EQ(rows.chunksHeld(), 3u);
}

// A chunk goes back to the heap when its last row is released, but not
// while rows may still be written into it.
TEST(PackedRows, ReleasingTheLastRowOfAClosedChunkFreesIt) {
  PackedRows<int, 4> rows(5);
  const int items[] = {1, 2, 3, 4};
  rows.setRow(0, items, 2);
  rows.setRow(1, items + 2, 2);  // chunk 0 full
  rows.setRow(2, items, 3);      // chunk 1
  rows.releaseRow(0);
  EXPECT_EQ(rows.chunksHeld(), 2u);
  EXPECT_EQ(rows.rowSize(0), 0);
  EXPECT_EQ(rowOf(rows, 1), (std::vector<int>{3, 4}));
  rows.releaseRow(1);
  EXPECT_EQ(rows.chunksHeld(), 1u);
  rows.releaseRow(2);  // chunk 1 is still open for rows
  EXPECT_EQ(rows.chunksHeld(), 1u);
  rows.setRow(3, items, 1);  // fills chunk 1
  rows.setRow(4, items, 2);  // opens chunk 2
  rows.releaseRow(3);
  EXPECT_EQ(rows.chunksHeld(), 1u);
  EXPECT_EQ(rowOf(rows, 4), (std::vector<int>{1, 2}));
  rows.releaseRow(3);  // already empty: nothing happens
  EXPECT_EQ(rowOf(rows, 4), (std::vector<int>{1, 2}));
}

}  // namespace
