/*
 * Pins down the platform helpers to exact results: the random sequence, text and floating-point
 * conversions, the clock and the memory counter. The random generator keeps state between calls,
 * so its tests seed it first. The other tests are independent of each other.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

TEST(PlatformRandom, SeedZeroGivesTheRunTimeSequence) {
  platform::srand(0);
  // Exact values, so any change to the generator's arithmetic shows up here, even one that keeps
  // the range.
  const std::vector<int> expected{38, 7719, 21238, 2437, 8855};
  for (int value : expected) EXPECT_EQ(platform::rand(), value);
}

TEST(PlatformRandom, ValuesStayInFifteenBitsAndReseedingRepeats) {
  platform::srand(12345);
  std::vector<int> first;
  for (int i = 0; i < 1000; ++i) {
    const int v = platform::rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, platform::RAND_MAX_15);
    first.push_back(v);
  }
  platform::srand(12345);
  for (int v : first) ASSERT_EQ(platform::rand(), v);
}

TEST(PlatformConversion, AtoiReadsLikeTheRunTimeAndSaturates) {
  struct Case { const char* text; std::int32_t value; };
  // Reading stops at the first character that does not fit, and text without a number gives 0.
  // Values out of range stick to the nearer limit: 2147483648 becomes INT32_MAX.
  const Case cases[] = {
      {"9x", 9}, {"  -3", -3}, {"+12", 12}, {"abc", 0}, {"", 0},
      {"2147483647", INT32_MAX}, {"2147483648", INT32_MAX},
      {"-2147483649", INT32_MIN}, {"99999999999999999999999", INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::atoi(c.text), c.value) << c.text;
}

TEST(PlatformConversion, AtofReadsTheLeadingNumber) {
  EXPECT_DOUBLE_EQ(platform::atof("1.5e2xyz"), 150.0);
  EXPECT_EQ(platform::atof("abc"), 0.0);
}

TEST(PlatformConversion, TruncationIsDefinedEverywhere) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(platform::truncateToInt32(200.7), 200);
  EXPECT_EQ(platform::truncateToInt32(-1.9), -1);
  // Truncation comes before the range check, so 2147483647.9 still fits. Out of range, infinite
  // and NaN inputs all give the minimum, even large positive ones, unlike atoi above.
  EXPECT_EQ(platform::truncateToInt32(2147483647.9), INT32_MAX);
  EXPECT_EQ(platform::truncateToInt32(-2147483648.9), INT32_MIN);
  EXPECT_EQ(platform::truncateToInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(platform::truncateToInt32(nan), INT32_MIN);
  EXPECT_EQ(platform::truncateToInt32(-inf), INT32_MIN);
  EXPECT_EQ(platform::truncateToInt64(-1.0), -1);
  EXPECT_EQ(platform::truncateToInt64(4294967296.5), 4294967296LL);
  EXPECT_EQ(platform::truncateToInt64(nan), INT64_MIN);
  EXPECT_EQ(platform::truncateToInt64(1e19), INT64_MIN);
}

TEST(PlatformClock, HasMillisecondResolutionAndNeverGoesBack) {
  const double a = platform::wallClockSeconds();
  const double b = platform::wallClockSeconds();
  EXPECT_GE(b, a);
  // The reading must be a whole number of milliseconds, up to rounding in the multiplication.
  const double millis = a * 1000.0;
  EXPECT_NEAR(millis, std::round(millis), 1e-3);
}

TEST(PlatformMemory, CommittedBytesGrowWithAnAllocation) {
  const std::int64_t before = platform::committedPrivateBytes();
  EXPECT_GT(before, 0);
  const std::size_t size = 256u << 20;
  // Kept in a volatile pointer so the allocation cannot be elided.
  char* volatile block = new char[size];
  const std::int64_t after = platform::committedPrivateBytes();
  // The block is never written to, so the counter must include memory that is allocated but
  // untouched. Asking for only half of the 256 MiB leaves room for other changes in the process.
  EXPECT_GE(after - before, static_cast<std::int64_t>(size) / 2);
  delete[] block;
}
