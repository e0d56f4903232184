// The item conversions of the PLY library: the triple made from each source
// type, ASCII words, the destinations, bad type codes, failed allocations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>

#include "io/PlyFile/PlyItems.h"
#include "io/PlyFile/PlyMemory.h"
#include "support/TestSupport.h"
#include "tests/io/PlyTestFiles.h"

namespace {

// The helper takes its value by copy and passes the copy's address, so the bytes stay alive for
// the whole call. T must have the width that the type code stands for, because only the code tells
// get_stored_item how many bytes to read.
template <class T>
PlyItemValue tripleOf(T value, PlyScalarType type) {
  return get_stored_item(&value, type);
}

// The value starts zeroed and store_item fills it through a plain pointer, so T must be at least
// as wide as the type code says; a narrower T would be written past its end.
template <class T>
T storedAs(const PlyItemValue& item, PlyScalarType type) {
  T value{};
  store_item(&value, type, item);
  return value;
}

TEST(PlyItems, TriplesFromSignedUnsignedAndFloatSources) {
  const PlyItemValue fromChar = tripleOf<std::int8_t>(-2, PLY_INT8);
  EXPECT_EQ(fromChar.intValue, -2);
  // The sign is extended to 32 bits before the unsigned view is taken: 4294967296 - 2 is
  // 0xFFFFFFFE, not the single byte 0xFE.
  EXPECT_EQ(fromChar.uintValue, 0xFFFFFFFEu);
  EXPECT_EQ(fromChar.doubleValue, -2.0);
  const PlyItemValue fromUint = tripleOf<std::uint32_t>(4000000000u, PLY_UINT);
  EXPECT_EQ(fromUint.uintValue, 4000000000u);
  // 4000000000 is above the int32 maximum, so the signed view wraps to 4000000000 - 4294967296 =
  // -294967296, while the double keeps the unsigned value.
  EXPECT_EQ(fromUint.intValue, static_cast<std::int32_t>(4000000000u));
  EXPECT_EQ(fromUint.doubleValue, 4000000000.0);
  const PlyItemValue fromUshort = tripleOf<std::uint16_t>(65535, PLY_UINT16);
  // Sign extension of these 16 bits would give -1, so the row shows that unsigned sources are
  // widened with zeros.
  EXPECT_EQ(fromUshort.intValue, 65535);

  // Doubles outside the 32-bit range, and NaN, take the platform's defined
  // truncation: the most negative 32- or 64-bit integer.
  const struct {
    double value;
    std::int32_t intValue;
    std::uint32_t uintValue;
  } doubles[] = {{200.7, 200, 200},
                 {-1.0, -1, 0xFFFFFFFFu},
                 {-2.9, -2, 0xFFFFFFFEu},
                 {3e9, std::numeric_limits<std::int32_t>::min(), 3000000000u},
                 {1e20, std::numeric_limits<std::int32_t>::min(), 0},
                 {std::nan(""), std::numeric_limits<std::int32_t>::min(), 0}};
  // The unsigned column is the low half of a 64-bit truncation. 3e9 fits in 64 bits and survives
  // there, although the signed column cannot hold it; 1e20 does not fit, and the low 32 bits of
  // the most negative 64-bit integer are 0.
  for (const auto& d : doubles) {
    const PlyItemValue item = tripleOf(d.value, PLY_FLOAT64);
    EXPECT_EQ(item.intValue, d.intValue) << d.value;
    EXPECT_EQ(item.uintValue, d.uintValue) << d.value;
  }
  EXPECT_EQ(tripleOf(2.5f, PLY_FLOAT).doubleValue, 2.5);
}

TEST(PlyItems, DestinationsTakeTheLowBitsOrTheRoundedDouble) {
  const PlyItemValue item = tripleOf(-1.0, PLY_DOUBLE);
  EXPECT_EQ(storedAs<std::uint8_t>(item, PLY_UCHAR), 255);
  EXPECT_EQ(storedAs<std::int8_t>(item, PLY_CHAR), -1);
  EXPECT_EQ(storedAs<std::uint16_t>(item, PLY_USHORT), 65535);
  // 70000 - 65536 = 4464: a short keeps the low 16 bits and does not clamp to 32767.
  EXPECT_EQ(storedAs<std::int16_t>(tripleOf(70000, PLY_INT), PLY_SHORT), 4464);
  // 256 is 0x100, whose low byte is 0. A clamping conversion would give 255 here.
  EXPECT_EQ(storedAs<std::uint8_t>(tripleOf(256.0, PLY_DOUBLE), PLY_UINT8), 0);
  EXPECT_EQ(storedAs<float>(tripleOf(0.1, PLY_DOUBLE), PLY_FLOAT32), 0.1f);
  EXPECT_EQ(storedAs<double>(tripleOf<std::uint8_t>(255, PLY_UCHAR), PLY_DOUBLE), 255.0);
}

TEST(PlyItems, AsciiWordsByFileType) {
  const struct {
    const char* word;
    PlyScalarType type;
    std::int32_t intValue;
    std::uint32_t uintValue;
    double doubleValue;
  } cases[] = {
      {"-1", PLY_UINT, -1, 0xFFFFFFFFu, 4294967295.0},
      {"4000000000", PLY_UINT32, 2147483647, 2147483647u, 2147483647.0},
      {"-4000000000", PLY_INT, -2147483647 - 1, 0x80000000u, -2147483648.0},
      {"12abc", PLY_INT, 12, 12, 12.0},
      {"", PLY_UCHAR, 0, 0, 0.0},
      {"-3", PLY_UCHAR, -3, 0xFFFFFFFDu, -3.0},
      {"1e3", PLY_INT, 1, 1, 1.0},
      {"-2.75", PLY_FLOAT, -2, 0xFFFFFFFEu, -2.75},
      {"1e3", PLY_FLOAT64, 1000, 1000, 1000.0},
  };
  // Integer words stop at the first character that does not fit, so "1e3" is 1 as PLY_INT but 1000
  // as PLY_FLOAT64. They also clamp to the signed range, even for PLY_UINT32. The double of "-1"
  // as PLY_UINT comes from the unsigned view, while "-3" as PLY_UCHAR keeps its sign.
  for (const auto& c : cases) {
    const PlyItemValue item = get_ascii_item(c.word, c.type);
    EXPECT_EQ(item.intValue, c.intValue) << c.word;
    EXPECT_EQ(item.uintValue, c.uintValue) << c.word;
    EXPECT_EQ(item.doubleValue, c.doubleValue) << c.word;
  }
}

TEST(PlyItemsDeathTest, BadTypeCodesEndTheProcess) {
  const PlyItemValue item{1, 1, 1.0};
  // Eight bytes hold the widest scalar, a double, so the type code is the only bad argument in
  // these calls.
  unsigned char bytes[8] = {};
  EXPECT_EXIT(get_stored_item(bytes, 0), testing::ExitedWithCode(255),
              "^get_stored_item: bad type = 0\n$");
  EXPECT_EXIT(store_item(bytes, 17, item), testing::ExitedWithCode(255),
              "^store_item: bad type = 17\n$");
  EXPECT_EXIT(get_ascii_item("1", -3), testing::ExitedWithCode(255),
              "^get_ascii_item: bad type = -3\n$");
  EXPECT_EXIT(write_ascii_item(stdout, item, 0), testing::ExitedWithCode(255),
              "^write_ascii_item: bad type = 0\n$");
  EXPECT_EXIT(write_binary_item(stdout, PLY_BINARY_LE, item, 99), testing::ExitedWithCode(255),
              "^write_binary_item: bad type = 99\n$");
}

TEST(PlyMemoryDeathTest, AFailedAllocationNamesTheLineAndTheSourceFileOnly) {
  if (!plytest::impossibleAllocationsFailQuietly)
    GTEST_SKIP() << "the address sanitizer reports an impossible allocation itself";
  // Half of the size_t range is more than an allocator can supply, so the failure path runs
  // without using up memory. The line and path are plain arguments, which lets the test check that
  // the directories are dropped from the message.
  EXPECT_EXIT(ply_allocate(std::numeric_limits<std::size_t>::max() / 2, 42,
                           "/home/builder/src/io/PlyFile/PlyThing.cpp"),
              testing::ExitedWithCode(1),
              "^Memory allocation bombed on line 42 in PlyThing.cpp\n$");
}

TEST(PlyMemory, GrowingArraysKeepTheirElements) {
  int* values = nullptr;
  for (int count = 0; count < 1000; ++count) {
    // PLY_GROW gets the number of elements in use and must run before the write to that index. Its
    // result is assigned back because growing may move the block.
    values = PLY_GROW(values, count);
    values[count] = count * 3;
  }
  // The check waits until the last growth, so an element lost in an earlier move still shows.
  for (int count = 0; count < 1000; ++count) ASSERT_EQ(values[count], count * 3);
  std::free(values);
}

}  // namespace

// ASCII float items print six digits where they give the value back and the
// fewest more that do otherwise, so that reading the text gives back the very
// float (or double) a binary file would hold: georeferenced positions near
// 1e7 no longer fall onto one another.
TEST(PlyItems, AsciiFloatItemsReadBackExactly) {
  struct Case {
    // The value is a double even in float rows: 1.1f is held here as about 1.10000002, and the
    // writer must shorten it as a float to get "1.1".
    double value;
    PlyScalarType fileType;
    const char* text;
  };
  const Case cases[] = {
      {0.5, PLY_FLOAT, "0.5 "},
      {1.1f, PLY_FLOAT, "1.1 "},
      {100000.0f, PLY_FLOAT, "100000 "},
      {123456.7f, PLY_FLOAT, "123456.7 "},
      {3500000.25f, PLY_FLOAT32, "3500000.2 "},  // the shortest text that reads back as it
      {3500000.75f, PLY_FLOAT, "3500000.8 "},
      {10000001.0f, PLY_FLOAT, "10000001 "},
      {-1e-30f, PLY_FLOAT, "-1e-30 "},
      {3.4028235e38f, PLY_FLOAT, "3.4028235e+38 "},
      {0.1, PLY_FLOAT, "0.1 "},  // a double written to a float property: the float's text
      {0.1, PLY_DOUBLE, "0.1 "},
      {5612345.678901234, PLY_DOUBLE, "5612345.678901234 "},
      {1.0 / 3, PLY_FLOAT64, "0.3333333333333333 "},
      {std::numeric_limits<double>::infinity(), PLY_DOUBLE, "inf "},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("exact.txt");
    std::FILE* stream = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(stream);
    // The two integer members are 0, so the expected text can come only from doubleValue.
    write_ascii_item(stream, PlyItemValue{0, 0, c.value}, c.fileType);
    std::fclose(stream);
    const std::string text = testsupport::readFile(path);
    EXPECT_EQ(text, c.text) << c.value;
    // Float rows are parsed and compared as floats. Near 3500000 floats lie 0.25 apart, so
    // "3500000.2" gives 3500000.25 again, although the two differ as doubles.
    if (c.fileType == PLY_FLOAT || c.fileType == PLY_FLOAT32)
      EXPECT_EQ(std::strtof(text.c_str(), nullptr), static_cast<float>(c.value)) << text;
    else
      EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
  }
}
