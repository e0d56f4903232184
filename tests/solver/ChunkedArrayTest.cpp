/*
 * Fills a ChunkedArray with several element counts, moves the elements into a vector that already
 * holds other values, and checks order, exact size and capacity, and that the array starts again
 * from empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "solver/ChunkedArray.h"

namespace {

TEST(ChunkedArray, HandsOverEveryElementInOrderAcrossChunks) {
  // The counts fall below, on and just above multiples of 4, the second template argument.
  for (int count : {0, 1, 3, 4, 5, 8, 13}) {
    ChunkedArray<std::int32_t, 4> array;
    for (int i = 0; i < count; ++i) array.push_back(10 * i);
    EXPECT_EQ(array.size(), static_cast<std::size_t>(count));
    std::vector<std::int32_t> target = {7, 7, 7};
    array.moveInto(target);
    ASSERT_EQ(target.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(target.capacity(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(target[static_cast<std::size_t>(i)], 10 * i);
    EXPECT_EQ(array.size(), 0u);
    // The emptied array can be filled again.
    array.push_back(5);
    array.moveInto(target);
    EXPECT_EQ(target, std::vector<std::int32_t>{5});
  }
}

}  // namespace
