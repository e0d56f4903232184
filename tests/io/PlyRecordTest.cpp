// Records of the PLY library: round trips in every storage format, byte
// order, item conversions, lists, skipped elements and malformed records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "io/PlyFile/PlyFile.h"
#include "support/TestSupport.h"
#include "tests/io/PlyTestFiles.h"

using plytest::bytesOf;
using plytest::inFile;
using plytest::InputPly;
using plytest::writePly;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// One value of each of the 16 type codes, as doubles, and two lists.
struct AllTypesRecord {
  // Memory holds doubles for all 16 scalars whatever their file type, so the property at index k
  // lies 8 * k bytes into the array and each round trip also runs a conversion.
  double values[16];
  std::uint8_t indexCount;
  // When writing, the pointer refers to an array of the caller. When reading, the library puts a
  // newly allocated block here, which the caller must free.
  std::int32_t* indices;
  std::int32_t weightCount;
  float* weights;
};

// The position carries the meaning: the name at index k belongs to type code k + 1, and both value
// arrays below use the same index.
const char* const valueNames[16] = {"c",  "s",  "i",  "uc", "us", "ui", "f",  "d",
                                    "c2", "uc2", "s2", "us2", "i2", "ui2", "f2", "d2"};

// Writer and reader share this table, so file types and offsets cannot drift apart between them.
// The list rows give the type of the count first in the file and then in memory: the weights count
// is a PLY_USHORT on disk and a PLY_INT in the record.
std::vector<PropertyDescription> allTypesTable() {
  std::vector<PropertyDescription> rows;
  for (int k = 0; k < 16; ++k)
    rows.push_back(plytest::scalar(valueNames[k], k + 1, PLY_DOUBLE,
                                   static_cast<int>(offsetof(AllTypesRecord, values) + 8 * k)));
  rows.push_back(plytest::list("indices", PLY_UCHAR, PLY_UCHAR,
                               offsetof(AllTypesRecord, indexCount), PLY_INT, PLY_INT,
                               offsetof(AllTypesRecord, indices)));
  rows.push_back(plytest::list("weights", PLY_USHORT, PLY_INT,
                               offsetof(AllTypesRecord, weightCount), PLY_FLOAT32, PLY_FLOAT,
                               offsetof(AllTypesRecord, weights)));
  return rows;
}

// Values every type holds exactly and "%g" prints exactly.
const double firstValues[16] = {-5, -300, -70000, 200, 60000, 2000000000, 1.5, 0.125,
                                127, 255, -32768, 65535, -2147483648.0, 2147483647, -2.25, 1e10};
// Several entries sit at the limit of their file type, such as 32767 at index 1, -128 at index 8
// and 2147483647 at index 12, where a wrong width or sign would change the value.
const double secondValues[16] = {0, 32767, 123456, 0, 1, 7, -0.0625, -1234.5,
                                 -128, 1, 5, 9, 2147483647, 0, 3e+07, 0.5};

// The calls follow the order the writer needs: open, give the count and properties of both
// elements, complete the header, then set up an element before writing its records. The elements
// are written in the order of the names array, which is the order in which the reader meets them.
std::string writeAllTypes(const TempDir& dir, PlyFormat format) {
  std::int32_t indices[3] = {1, 2, 3};
  float firstWeights[1] = {0.5f};
  float secondWeights[3] = {1.25f, -3.0f, 7.0f};
  AllTypesRecord records[2] = {};
  for (int k = 0; k < 16; ++k) {
    records[0].values[k] = firstValues[k];
    records[1].values[k] = secondValues[k];
  }
  records[0].indexCount = 3;
  records[0].indices = indices;
  records[0].weightCount = 1;
  records[0].weights = firstWeights;
  records[1].indexCount = 0;
  // With a count of 0 there are no items to fetch, so a null pointer is a valid list for the
  // writer.
  records[1].indices = nullptr;
  records[1].weightCount = 3;
  records[1].weights = secondWeights;

  // The format number in the name keeps the files of one directory apart, since the test writes
  // all formats into the same one.
  const std::string path = dir.file("all" + std::to_string(format) + ".ply");
  const char* names[] = {"sample", "tail"};
  PlyFile* out = ply_open_output(path.c_str(), 2, names, format, nullptr);
  ply_element_count(out, "sample", 2);
  for (const PropertyDescription& row : allTypesTable()) ply_describe_property(out, "sample", &row);
  // The second element guards the end of the first: if the reader took one byte or word too many
  // or too few from "sample", this value would come out wrong. It also narrows an int to 16 bits,
  // which -4321 fits.
  const PropertyDescription tail = plytest::scalar("t", PLY_INT16, PLY_INT, 0);
  ply_element_count(out, "tail", 1);
  ply_describe_property(out, "tail", &tail);
  ply_header_complete(out);
  ply_elements_setup(out, "sample");
  for (const AllTypesRecord& record : records) ply_write_record(out, &record);
  ply_elements_setup(out, "tail");
  const std::int32_t tailValue = -4321;
  ply_write_record(out, &tailValue);
  // Closing the file writes out what the stream still buffers, so the path may be read only after
  // this call.
  ply_dispose_file(out);
  return path;
}

void expectAllTypes(const std::string& path, PlyFormat expectedFormat) {
  InputPly in(path);
  ASSERT_NE(in.ply, nullptr);
  EXPECT_EQ(in.ply->format, expectedFormat);
  int records = 0, properties = 0;
  PropertyDescription** declared = ply_query_element(in.ply, "sample", &records, &properties);
  ASSERT_EQ(records, 2);
  // The 18 properties are the 16 scalars and the two lists.
  ASSERT_EQ(properties, 18);
  // The rows were described in type code order, so the header must give back code k + 1 at index
  // k, including the second spelling of each type.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(declared[k]->fileType, k + 1) << valueNames[k];
  // The array from ply_query_element belongs to the caller and is released with its count. The
  // requests below go by name and do not need it.
  ply_release_properties(declared, properties);
  for (const PropertyDescription& row : allTypesTable())
    ASSERT_EQ(ply_request_property(in.ply, "sample", &row), 1);
  AllTypesRecord read[2] = {};
  // Records come from the element that was requested last, one per call. Both must be read before
  // "tail" is requested, since its data follows theirs in the file.
  for (AllTypesRecord& record : read) ply_get_element(in.ply, &record);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(read[0].values[k], firstValues[k]) << valueNames[k];
    EXPECT_EQ(read[1].values[k], secondValues[k]) << valueNames[k];
  }
  // The counts are asserted, not just expected, because the lines after them index into the lists.
  // A failed assert leaves only this function, so the next format is still checked.
  ASSERT_EQ(read[0].indexCount, 3);
  EXPECT_EQ(read[0].indices[0], 1);
  EXPECT_EQ(read[0].indices[2], 3);
  ASSERT_EQ(read[0].weightCount, 1);
  EXPECT_EQ(read[0].weights[0], 0.5f);
  EXPECT_EQ(read[1].indexCount, 0);
  EXPECT_EQ(read[1].indices, nullptr);
  ASSERT_EQ(read[1].weightCount, 3);
  EXPECT_EQ(read[1].weights[1], -3.0f);
  // The second record's indices are null, which free accepts, so both records can be treated
  // alike.
  for (AllTypesRecord& record : read) {
    std::free(record.indices);
    std::free(record.weights);
  }
  const PropertyDescription tail = plytest::scalar("t", PLY_INT16, PLY_INT, 0);
  ASSERT_EQ(ply_request_property(in.ply, "tail", &tail), 1);
  std::int32_t tailValue = 0;
  ply_get_element(in.ply, &tailValue);
  EXPECT_EQ(tailValue, -4321);
}

TEST(PlyRecords, RoundTripsInEveryFormatGiveTheSameValues) {
  TempDir dir;
  expectAllTypes(writeAllTypes(dir, PLY_ASCII), PLY_ASCII);
  expectAllTypes(writeAllTypes(dir, PLY_BINARY_BE), PLY_BINARY_BE);
  expectAllTypes(writeAllTypes(dir, PLY_BINARY_LE), PLY_BINARY_LE);
  // The native format does not come back as a format of its own: the header names a concrete byte
  // order, and the expectation here is little endian.
  expectAllTypes(writeAllTypes(dir, PLY_BINARY_NATIVE), PLY_BINARY_LE);
}

TEST(PlyRecords, BigEndianFilesHoldEveryItemOfTwoOrMoreBytesReversed) {
  // One record of short, int, float, uchar, double and a list of ushort.
  const std::string header = "element v 1\nproperty short s\nproperty int i\nproperty float f\n"
                             "property uchar u\nproperty double d\n"
                             "property list uchar ushort l\nend_header\n";
  // The lambda builds the record body by hand, in header order, and serves both as input and as
  // the expected output. One-byte items take no order argument. -16909061 is 0xFEFDFCFB, so its
  // four bytes all differ and a partial swap cannot go unseen.
  auto body = [](bool bigEndian) {
    return bytesOf<std::int16_t>(0x0102, bigEndian) + bytesOf<std::int32_t>(-16909061, bigEndian) +
           bytesOf<float>(1.0f, bigEndian) + bytesOf<std::uint8_t>(7) +
           bytesOf<double>(-0.75, bigEndian) + bytesOf<std::uint8_t>(2) +
           bytesOf<std::uint16_t>(0x0A0B, bigEndian) + bytesOf<std::uint16_t>(3, bigEndian);
  };
  // The integers are wider in memory than in the file: the short, the uchar and the list items all
  // land in 32-bit fields, so swapping must use the file's width, before the conversion.
  struct Record {
    std::int32_t s, i;
    float f;
    std::int32_t u;
    double d;
    std::int32_t count;
    std::int32_t* items;
  };
  const PropertyDescription rows[] = {
      plytest::scalar("s", PLY_SHORT, PLY_INT, offsetof(Record, s)),
      plytest::scalar("i", PLY_INT, PLY_INT, offsetof(Record, i)),
      plytest::scalar("f", PLY_FLOAT, PLY_FLOAT, offsetof(Record, f)),
      plytest::scalar("u", PLY_UCHAR, PLY_INT, offsetof(Record, u)),
      plytest::scalar("d", PLY_DOUBLE, PLY_DOUBLE, offsetof(Record, d)),
      plytest::list("l", PLY_UCHAR, PLY_INT, offsetof(Record, count), PLY_USHORT, PLY_INT,
                    offsetof(Record, items))};
  TempDir dir;
  // Whatever the host's own order is, one of the two passes needs its bytes swapped and the other
  // must leave them alone.
  for (const bool bigEndian : {true, false}) {
    const std::string path =
        writePly(dir, "o.ply",
                 std::string("ply\nformat ") +
                     (bigEndian ? "binary_big_endian" : "binary_little_endian") + " 1.0\n" +
                     header + body(bigEndian));
    InputPly in(path);
    ASSERT_NE(in.ply, nullptr);
    for (const PropertyDescription& row : rows) ply_request_property(in.ply, "v", &row);
    Record record{};
    ply_get_element(in.ply, &record);
    EXPECT_EQ(record.s, 0x0102);
    EXPECT_EQ(record.i, -16909061);
    EXPECT_EQ(record.f, 1.0f);
    EXPECT_EQ(record.u, 7);
    EXPECT_EQ(record.d, -0.75);
    ASSERT_EQ(record.count, 2);
    EXPECT_EQ(record.items[0], 0x0A0B);
    EXPECT_EQ(record.items[1], 3);
    // The items block is freed now because the pointer is replaced below by a local array, which
    // must not be freed. The count of 2 stays in the record and is used again by the writer.
    std::free(record.items);

    // The writer gives the same bytes back.
    const char* names[] = {"v"};
    const std::string outPath = dir.file("w.ply");
    PlyFile* out = ply_open_output(outPath.c_str(), 1, names,
                                   bigEndian ? PLY_BINARY_BE : PLY_BINARY_LE, nullptr);
    ply_element_count(out, "v", 1);
    for (const PropertyDescription& row : rows) ply_describe_property(out, "v", &row);
    ply_header_complete(out);
    ply_elements_setup(out, "v");
    std::int32_t items[2] = {0x0A0B, 3};
    record.items = items;
    ply_write_record(out, &record);
    ply_dispose_file(out);
    // Only the bytes after the header are compared, as the lambda produces no header.
    EXPECT_EQ(plytest::bodyOf(readFile(outPath)), body(bigEndian));
  }
}

TEST(PlyRecords, FloatAndUcharConvertBothWaysInAsciiAndBinary) {
  struct Record {
    std::uint8_t fromFloat;
    float fromUchar;
  };
  const PropertyDescription rows[] = {
      plytest::scalar("f", PLY_FLOAT, PLY_UCHAR, offsetof(Record, fromFloat)),
      plytest::scalar("u", PLY_UCHAR, PLY_FLOAT, offsetof(Record, fromUchar))};
  const float floats[5] = {200.7f, 256.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 254.99f};
  const unsigned char uchars[5] = {255, 0, 1, 128, 3};
  // The float is truncated to an integer and its low byte kept: 200.7 gives 200, 256 is 0x100 and
  // gives 0, -1 gives 255, and NaN becomes an integer whose low byte is 0.
  const std::uint8_t expectedBytes[5] = {200, 0, 255, 0, 254};
  const std::string header = "element v 5\nproperty float f\nproperty uchar u\nend_header\n";
  std::string ascii = "ply\nformat ascii 1.0\n" + header;
  std::string binary = "ply\nformat binary_little_endian 1.0\n" + header;
  // These words spell the entries of floats in the same order, so both files describe the same
  // records and one table of expected bytes serves for both.
  const char* asciiFloats[5] = {"200.7", "256.0", "-1.0", "nan", "254.99"};
  for (int r = 0; r < 5; ++r) {
    ascii += std::string(asciiFloats[r]) + " " + std::to_string(uchars[r]) + "\n";
    binary += bytesOf(floats[r]) + bytesOf(uchars[r]);
  }
  TempDir dir;
  for (const std::string& contents : {ascii, binary}) {
    InputPly in(writePly(dir, "c.ply", contents));
    ASSERT_NE(in.ply, nullptr);
    for (const PropertyDescription& row : rows) ply_request_property(in.ply, "v", &row);
    for (int r = 0; r < 5; ++r) {
      Record record{};
      ply_get_element(in.ply, &record);
      EXPECT_EQ(record.fromFloat, expectedBytes[r]) << r;
      EXPECT_EQ(record.fromUchar, static_cast<float>(uchars[r])) << r;
    }
  }
}

// Text and binary differ on purpose for values outside a byte. The text holds the whole 32-bit
// unsigned number, so 300 stays "300" and -1 becomes 4294967295, while the binary byte holds 300 -
// 256 = 44, or 0x2c, and 0xff.
TEST(PlyRecords, FloatMemoryWrittenToUcharGivesTheLowByteOrTheDecimalText) {
  const float values[5] = {300.0f, 254.99f, 0.5f, std::numeric_limits<float>::quiet_NaN(), -1.0f};
  const PropertyDescription row = plytest::scalar("red", PLY_UCHAR, PLY_FLOAT, 0);
  const PropertyDescription position = plytest::scalar("x", PLY_FLOAT, PLY_FLOAT, 0);
  TempDir dir;
  std::string bodies[2];
  for (int f = 0; f < 2; ++f) {
    const char* names[] = {"v", "p"};
    // The name has no extension, and the file is read back below as "u.ply": ply_open_output adds
    // the ending itself, but leaves a name that already has it as it is.
    const std::string path = dir.file("u");
    PlyFile* out = ply_open_output(path.c_str(), 2, names, f == 0 ? PLY_ASCII : PLY_BINARY_LE, nullptr);
    ply_element_count(out, "v", 5);
    ply_describe_property(out, "v", &row);
    ply_element_count(out, "p", 2);
    ply_describe_property(out, "p", &position);
    ply_header_complete(out);
    ply_elements_setup(out, "v");
    for (const float& value : values) ply_write_record(out, &value);
    ply_elements_setup(out, "p");
    const float positions[2] = {3.14159265f, 1234567.0f};
    for (const float& value : positions) ply_write_record(out, &value);
    ply_dispose_file(out);
    bodies[f] = plytest::bodyOf(readFile(path + ".ply"));
  }
  // Positions carry the digits that give the float back.
  EXPECT_EQ(bodies[0], "300 \n254 \n0 \n0 \n4294967295 \n3.1415927 \n1234567 \n");
  // The length 5 is needed because the bytes contain zeros, at which a string built from the bare
  // literal would end.
  EXPECT_EQ(bodies[1], std::string("\x2c\xfe\x00\x00\xff", 5) + bytesOf(3.14159265f) +
                           bytesOf(1234567.0f));
}

struct ListRecord {
  // One byte is narrower than the counts used in the files below, so the count in memory can be
  // smaller than the number of items the block holds.
  std::uint8_t count;
  std::int32_t* items;
  std::int32_t after;
};

// The list row must stay first: the death tests go through these rows in order, and the message
// they expect for a wrong kind of property is the one about "l".
const PropertyDescription listRows[] = {
    plytest::list("l", PLY_UCHAR, PLY_UCHAR, offsetof(ListRecord, count), PLY_INT, PLY_INT,
                  offsetof(ListRecord, items)),
    plytest::scalar("a", PLY_INT, PLY_INT, offsetof(ListRecord, after))};

TEST(PlyRecords, ListCountsKeepTheirLowBitsInMemoryAndEmptyListsGiveNull) {
  const std::string header = "element f 3\nproperty list ushort int l\nproperty int a\nend_header\n";
  std::string ascii = "ply\nformat ascii 1.0\n" + header + "300";
  std::string binary = "ply\nformat binary_big_endian 1.0\n" + header + bytesOf<std::uint16_t>(300, true);
  for (int k = 0; k < 300; ++k) {
    ascii += " " + std::to_string(k);
    binary += bytesOf<std::int32_t>(k, true);
  }
  // After the empty list the second line carries two extra words. The reader drops what is left of
  // a line once the properties are filled, so the third record starts cleanly at "1 5 13".
  ascii += " 11\n0 12 surplus words\n1 5 13\n";
  binary += bytesOf<std::int32_t>(11, true) + bytesOf<std::uint16_t>(0, true) +
            bytesOf<std::int32_t>(12, true) + bytesOf<std::uint16_t>(1, true) +
            bytesOf<std::int32_t>(5, true) + bytesOf<std::int32_t>(13, true);
  TempDir dir;
  for (const std::string& contents : {ascii, binary}) {
    InputPly in(writePly(dir, "l.ply", contents));
    ASSERT_NE(in.ply, nullptr);
    for (const PropertyDescription& row : listRows) ply_request_property(in.ply, "f", &row);
    ListRecord records[3] = {};
    for (ListRecord& record : records) ply_get_element(in.ply, &record);
    // 300 - 256 = 44 is what fits in the uint8_t count.
    EXPECT_EQ(records[0].count, 44);
    ASSERT_NE(records[0].items, nullptr);
    EXPECT_EQ(records[0].items[43], 43);
    // Index 299 is valid although the count says 44, because the block is sized by the count in
    // the file. The scalar after the list is right only if all 300 items were consumed.
    EXPECT_EQ(records[0].items[299], 299);
    EXPECT_EQ(records[0].after, 11);
    EXPECT_EQ(records[1].count, 0);
    EXPECT_EQ(records[1].items, nullptr);
    EXPECT_EQ(records[1].after, 12);
    ASSERT_EQ(records[2].count, 1);
    EXPECT_EQ(records[2].items[0], 5);
    EXPECT_EQ(records[2].after, 13);
    for (ListRecord& record : records) std::free(record.items);
  }
}

TEST(PlyRecords, SkippedElementsAreConsumedAndKeptWithTheirLayout) {
  const std::string header =
      "element camera 2\nproperty uchar a\nproperty double b\nproperty list uchar int c\n"
      "property short d\nelement vertex 2\nproperty float x\nproperty float y\nend_header\n";
  std::string ascii = "ply\nformat ascii 1.0\n" + header + "1 2.5 2 7 8 -3\n4 5.5 0 -6\n1 2\n3 4\n";
  std::string binary = "ply\nformat binary_little_endian 1.0\n" + header;
  binary += bytesOf<std::uint8_t>(1) + bytesOf(2.5) + bytesOf<std::uint8_t>(2) +
            bytesOf<std::int32_t>(7) + bytesOf<std::int32_t>(8) + bytesOf<std::int16_t>(-3);
  binary += bytesOf<std::uint8_t>(4) + bytesOf(5.5) + bytesOf<std::uint8_t>(0) +
            bytesOf<std::int16_t>(-6);
  binary += bytesOf(1.0f) + bytesOf(2.0f) + bytesOf(3.0f) + bytesOf(4.0f);
  TempDir dir;
  for (const std::string& contents : {ascii, binary}) {
    InputPly in(writePly(dir, "s.ply", contents));
    ASSERT_NE(in.ply, nullptr);
    int count = 0, properties = 0;
    // The query supplies the record count that ply_get_other_element needs. The property array
    // itself is released at once.
    PropertyDescription** declared = ply_query_element(in.ply, "camera", &count, &properties);
    ply_release_properties(declared, properties);
    ExtraElementList* extras = ply_get_other_element(in.ply, "camera", count);
    // The returned list is the very one held by the file handle, not a copy, so the test must not
    // release it.
    ASSERT_EQ(extras, in.ply->extraElements);
    ASSERT_EQ(extras->entryCount, 1);
    const ExtraElement& camera = extras->entries[0];
    EXPECT_STREQ(camera.name, "camera");
    ASSERT_EQ(camera.count, 2);
    // Laid out by decreasing size: b, c's item pointer, d, a, c's count.
    const ExtraProperties* layout = camera.extraProperties;
    ASSERT_EQ(layout->propertyCount, 4);
    // 8 for the double, 8 for the pointer, 2 for the short and 1 each for a and the list count
    // make 20, with no padding at the end. The figure assumes 64-bit pointers.
    EXPECT_EQ(layout->size, 20);
    // The properties keep their header order; only the offsets follow the size. So a, declared
    // first, lies at 18, behind the larger items.
    EXPECT_EQ(layout->properties[0]->offset, 18);
    EXPECT_EQ(layout->properties[1]->offset, 0);
    EXPECT_EQ(layout->properties[2]->offset, 8);
    EXPECT_EQ(layout->properties[2]->countOffset, 19);
    EXPECT_EQ(layout->properties[3]->offset, 16);
    const unsigned char* first = static_cast<const unsigned char*>(camera.records[0]->block);
    double b = 0;
    // The fields are copied out with memcpy because the block is raw bytes with a layout computed
    // at run time, and no struct describes it.
    std::memcpy(&b, first, 8);
    std::int32_t* items = nullptr;
    std::memcpy(&items, first + 8, sizeof items);
    std::int16_t d = 0;
    std::memcpy(&d, first + 16, 2);
    EXPECT_EQ(b, 2.5);
    EXPECT_EQ(d, -3);
    EXPECT_EQ(first[18], 1);
    EXPECT_EQ(first[19], 2);
    EXPECT_EQ(items[1], 8);

    struct Vertex {
      float x, y;
    } vertices[2] = {};
    const PropertyDescription x = plytest::scalar("x", PLY_FLOAT, PLY_FLOAT, 0);
    const PropertyDescription missing = plytest::scalar("z", PLY_FLOAT, PLY_FLOAT, 4);
    EXPECT_EQ(ply_request_property(in.ply, "vertex", &x), 1);
    // A property that the file lacks gives 0 and does not end the process. The element is still
    // made current, as the next check shows.
    EXPECT_EQ(ply_request_property(in.ply, "vertex", &missing), 0);
    EXPECT_EQ(in.ply->currentElement, ply_lookup_element(in.ply, "vertex"));
    for (Vertex& v : vertices) ply_get_element(in.ply, &v);
    EXPECT_EQ(vertices[0].x, 1.0f);
    EXPECT_EQ(vertices[1].x, 3.0f);
    // The file does hold a y, but it was not requested, so the field keeps the zero it was given.
    // The reader still has to step over it to find the next x.
    EXPECT_EQ(vertices[1].y, 0.0f);
  }
}

TEST(PlyRecords, OtherPropertiesOfARequestedElementGoToAnExtraBlock) {
  TempDir dir;
  InputPly in(writePly(dir, "e.ply",
                       "ply\nformat ascii 1.0\nelement v 1\nproperty float x\nproperty int n\n"
                       "property float y\nend_header\n1.5 -9 2.5\n"));
  ASSERT_NE(in.ply, nullptr);
  struct Record {
    float x;
    void* extra;
  } record{};
  const PropertyDescription x = plytest::scalar("x", PLY_FLOAT, PLY_FLOAT, 0);
  ply_request_property(in.ply, "v", &x);
  // The extra properties are those not yet requested, so the request for x has to come first. The
  // last argument is the offset in the record where the reader stores the pointer to the extra
  // block.
  ExtraProperties* extra = ply_get_other_properties(in.ply, "v", offsetof(Record, extra));
  ASSERT_NE(extra, nullptr);
  // n and y take 4 bytes each and, being of equal size, keep their file order: n at 0 and y at 4.
  EXPECT_EQ(extra->size, 8);
  EXPECT_EQ(extra->propertyCount, 2);
  ply_get_element(in.ply, &record);
  EXPECT_EQ(record.x, 1.5f);
  std::int32_t n = 0;
  float y = 0;
  std::memcpy(&n, static_cast<char*>(record.extra) + 0, 4);
  std::memcpy(&y, static_cast<char*>(record.extra) + 4, 4);
  EXPECT_EQ(n, -9);
  EXPECT_EQ(y, 2.5f);
  // The block and its description have separate owners: the block came with the record and is
  // freed here, while the description is released by the library.
  std::free(record.extra);
  ply_release_other_properties(extra);

  // An unknown element gives null and a message here but does not end the process, so the output
  // is captured without a death test.
  testing::internal::CaptureStderr();
  EXPECT_EQ(ply_get_other_properties(in.ply, "w", 0), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ply_get_other_properties: Can't find element 'w'\n");
}

// Runs a read of every record of element `element` with the list and
// scalar rows above requested, for a death test.
void readAll(const std::string& path, const char* element) {
  InputPly in(path);
  // Status 3 differs from the 255 and 1 that the cases expect, so a file that fails to open cannot
  // pass for a malformed record.
  if (!in.ply) std::exit(3);
  // The result is ignored because some cases declare only one of the two properties, or neither
  // under its usual type.
  for (const PropertyDescription& row : listRows) ply_request_property(in.ply, element, &row);
  const ElementDescription* e = ply_lookup_element(in.ply, element);
  for (int r = 0; r < e->count; ++r) {
    ListRecord record{};
    ply_get_element(in.ply, &record);
    std::free(record.items);
  }
  // A read that ends without an error must still leave the process, and status 0 makes the
  // expectation fail.
  std::exit(0);
}

TEST(PlyRecordsDeathTest, MalformedRecordsEndTheProcessWithAMessage) {
  // A count of 0x40000000 four-byte items needs 2^32 bytes, which would wrap to 0 in 32 bits. That
  // case is expected to stop at the missing data, like the shorter list that lacks its last
  // scalar.
  const std::string listHeader = "element f 1\nproperty list int int l\nproperty int a\nend_header\n";
  const std::string ascii = "ply\nformat ascii 1.0\n";
  const std::string binary = "ply\nformat binary_little_endian 1.0\n";
  const struct {
    std::string contents;
    // Faults found in the contents end with 255, while a binary read that runs out of data ends
    // with 1 and the general stream message.
    int status;
    const char* message;
  } cases[] = {
      {ascii + listHeader + "-2 1 2 3\n", 255,
       "^ply_get_element: negative list count \\(-2\\) in element 'f'\n$"},
      {binary + listHeader + bytesOf<std::int32_t>(-1) + bytesOf<std::int32_t>(0), 255,
       "^ply_get_element: negative list count \\(-1\\) in element 'f'\n$"},
      {ascii + listHeader + "2 1\n", 255,
       "^ply_get_element: a record of element 'f' has fewer items than its properties need\n$"},
      {ascii + listHeader + "2 1 2\n", 255, "fewer items than its properties need"},
      {ascii + "element f 2\nproperty int a\nend_header\n1\n", 255,
       "^ply_get_element: unexpected end of file\n$"},
      // Words with characters left over after their number: a decimal comma,
      // a unit, a point in an integer; named with their record and property.
      {ascii + "element f 2\nproperty list int int l\nproperty float a\nend_header\n1 5 1.5\n1 5 17,2108707\n", 255,
       "^ply_get_element: \"17,2108707\" in record 1 of element 'f' \\(property 'a'\\) is not a number\n$"},
      {ascii + "element f 1\nproperty list int int l\nproperty float a\nend_header\n1 5 2.5mm\n", 255,
       "^ply_get_element: \"2.5mm\" in record 0 of element 'f' \\(property 'a'\\) is not a number\n$"},
      {ascii + listHeader + "2x 1 2 3\n", 255,
       "^ply_get_element: \"2x\" in record 0 of element 'f' \\(property 'l'\\) is not a decimal integer\n$"},
      {ascii + listHeader + "2 1 2.0 3\n", 255,
       "^ply_get_element: \"2.0\" in record 0 of element 'f' \\(property 'l'\\) is not a decimal integer\n$"},
      {binary + listHeader + bytesOf<std::int32_t>(2) + bytesOf<std::int32_t>(1) +
           bytesOf<std::int32_t>(2),
       1, "^PLY ERROR: fread\\(\\) failed -- aborting.\n$"},
      {binary + listHeader + bytesOf<std::int32_t>(0x40000000) + bytesOf<std::int32_t>(1) +
           bytesOf<std::int32_t>(2),
       1, "^PLY ERROR: fread\\(\\) failed -- aborting.\n$"},
      {ascii + "element f 1\nproperty wobble a\nend_header\n1\n", 255,
       "^get_ascii_item: bad type = 0\n$"},
      {binary + "element f 1\nproperty wobble a\nproperty int b\nend_header\n" +
           bytesOf<std::int32_t>(1),
       1, "^PLY ERROR: fread\\(\\) failed -- aborting.\n$"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // The cases reuse one file name, so the file is rewritten before each child process reads it.
    const std::string path = writePly(dir, "bad.ply", c.contents);
    // The copy gives access to the last character. A pattern ending in '$' covers the whole output
    // and goes through inFile with the path; the one without it is matched as a fragment.
    const std::string message = c.message;
    EXPECT_EXIT(readAll(path, "f"), testing::ExitedWithCode(c.status),
                message.back() == '$' ? inFile(message, path) : message)
        << c.contents;
  }
  // The file declares only "f", so the lookup of "g" fails before a record is read.
  const std::string skip = writePly(dir, "skip.ply", ascii + "element f 1\nend_header\n\n");
  EXPECT_EXIT(
      {
        InputPly in(skip);
        ply_get_other_element(in.ply, "g", 1);
      },
      testing::ExitedWithCode(255), inFile("^ply_get_other_element: can't find element 'g'\n$", skip));
}

// Every form of a number that converts whole is read as before.
TEST(PlyRecords, AsciiNumbersInEveryWholeFormAreRead) {
  struct Case {
    const char* word;
    double value;
  };
  // "0x1p-3" is hexadecimal notation for 1 times 2 to the power -3, which is 0.125. The signs and
  // the missing digits before or after the point are also forms that convert to their last
  // character.
  const Case cases[] = {{"1e5", 1e5}, {"-0.5", -0.5}, {"+3", 3}, {".25", 0.25}, {"5.", 5},
                        {"0x1p-3", 0.125}, {"-1E-2", -0.01}, {"17.2108707", 17.2108707}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = writePly(
        dir, "numbers.ply",
        std::string("ply\nformat ascii 1.0\nelement f 1\nproperty double d\nproperty int i\nend_header\n") + c.word +
            " -17\n");
    InputPly in(path);
    ASSERT_TRUE(in.ply);
    // The record is a plain array of two doubles, so the offsets are 0 and 8. The integer property
    // is widened to a double to fit, and it also shows that reading goes on correctly after the
    // tested word.
    const PropertyDescription rows[2] = {plytest::scalar("d", PLY_DOUBLE, PLY_DOUBLE, 0),
                                         plytest::scalar("i", PLY_INT, PLY_DOUBLE, 8)};
    for (const PropertyDescription& row : rows) ply_request_property(in.ply, "f", &row);
    double record[2] = {0, 0};
    ply_get_element(in.ply, record);
    EXPECT_EQ(record[0], c.value) << c.word;
    EXPECT_EQ(record[1], -17.0) << c.word;
  }
}

TEST(PlyRecordsDeathTest, AListAndAScalarOfOneNameDoNotMix) {
  TempDir dir;
  // The file swaps the two kinds: "l" is a scalar and "a" a list, the reverse of the shared rows.
  // The mismatch must be caught at the request, before a list pointer could be written over a
  // scalar field or the other way round.
  const std::string path = writePly(dir, "mix.ply",
                                    "ply\nformat ascii 1.0\nelement f 1\nproperty int l\n"
                                    "property list uchar float a\nend_header\n1 1 2.5\n");
  EXPECT_EXIT(readAll(path, "f"), testing::ExitedWithCode(255),
              inFile("^ply_request_property: property 'l' of element 'f' is not a list in the file\n$", path));
  EXPECT_EXIT(
      {
        InputPly in(path);
        const PropertyDescription a = plytest::scalar("a", PLY_FLOAT, PLY_FLOAT, 0);
        ply_request_property(in.ply, "f", &a);
      },
      testing::ExitedWithCode(255),
      inFile("^ply_request_property: property 'a' of element 'f' is a list in the file\n$", path));
}

TEST(PlyRecordsDeathTest, WritesThatFailEndTheProcess) {
  const PropertyDescription row = plytest::scalar("x", PLY_INT, PLY_INT, 0);
  // The formats are tried separately because they write through different calls, fprintf for text
  // and fwrite for binary, and the message names the one that failed.
  for (const PlyFormat format : {PLY_ASCII, PLY_BINARY_LE}) {
    const char* message = format == PLY_ASCII ? "^PLY ERROR: fprintf\\(\\) failed -- aborting.\n$"
                                              : "^PLY ERROR: fwrite\\(\\) failed -- aborting.\n$";
    // Writes to /dev/full fail for lack of space, but only once the stream empties its buffer. A
    // million records overflow that buffer many times, so the error surfaces while records are
    // being written and not just at closing.
    EXPECT_EXIT(
        {
          const char* names[] = {"v"};
          PlyFile* out = ply_start_output(std::fopen("/dev/full", "wb"), 1, names, format);
          ply_element_count(out, "v", 1000000);
          ply_describe_property(out, "v", &row);
          ply_header_complete(out);
          ply_elements_setup(out, "v");
          for (std::int32_t k = 0; k < 1000000; ++k) ply_write_record(out, &k);
        },
        testing::ExitedWithCode(1), message);
  }
  // Data still in the stream's buffer is written when the file is closed.
  EXPECT_EXIT(
      {
        PlyFile* out = ply_start_output(std::fopen("/dev/full", "wb"), 0, nullptr, PLY_ASCII);
        ply_header_complete(out);
        ply_dispose_file(out);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^PLY ERROR: fwrite\\(\\) failed -- aborting.\n$");
}

}  // namespace
