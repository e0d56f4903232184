// Header reading and writing of the PLY library: file names, format lines,
// elements and properties, comments and obj_info, malformed headers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/PlyFile/PlyFile.h"
#include "support/TestSupport.h"
#include "tests/io/PlyTestFiles.h"

using plytest::inFile;
using plytest::InputPly;
using plytest::openDescriptorCount;
using plytest::writePly;
using testsupport::readFile;
using testsupport::TempDir;

namespace {

// ".ply" is matched without regard to case; a device or a pipe keeps its
// name, while a regular file or a folder without the suffix gets it.
TEST(PlyFileName, AppendsSuffixUnlessNameEndsInDotPlyOrNamesADevice) {
  TempDir dir;
  testsupport::writeFile(dir.file("plain"), "");
  // The folder, the pipe and the link are really created, because the result depends on what the
  // name refers to. The link to /dev/null counts as a device, so links are followed.
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("null-link").c_str()), 0);
  // Only the end of the whole name counts: "ply" without a dot and "dir.ply/mesh" both get the
  // suffix, while ".ply" alone is already complete.
  const struct {
    std::string given;
    std::string used;
  } cases[] = {{"mesh.PLY", "mesh.PLY"},
               {"mesh.Ply", "mesh.Ply"},
               {"mesh.pLy", "mesh.pLy"},
               {"a.ply", "a.ply"},
               {"ply", "ply.ply"},
               {"PLY", "PLY.ply"},
               {".ply", ".ply"},
               {".PLY", ".PLY"},
               {"x.pl", "x.pl.ply"},
               {"x.plyx", "x.plyx.ply"},
               {"x_ply", "x_ply.ply"},
               {"", ".ply"},
               {"dir.ply/mesh", "dir.ply/mesh.ply"},
               {"/dev/null", "/dev/null"},
               {"/dev/zero", "/dev/zero"},
               {dir.file("pipe"), dir.file("pipe")},
               {dir.file("null-link"), dir.file("null-link")},
               {dir.file("plain"), dir.file("plain.ply")},
               {dir.file("folder"), dir.file("folder.ply")},
               {dir.file("missing"), dir.file("missing.ply")}};
  for (const auto& c : cases) {
    // The C function returns a string that the caller must release with free. The std::string
    // variant has to give the same name.
    char* name = ply_make_file_name(c.given.c_str());
    EXPECT_STREQ(name, c.used.c_str()) << c.given;
    std::free(name);
    EXPECT_EQ(ply_file_name(c.given), c.used) << c.given;
  }
}

TEST(PlyFileName, OpenForOutputAndInputUseTheSuffixedName) {
  TempDir dir;
  const char* names[] = {"vertex"};
  float version = 0;
  PlyFile* out = ply_open_output(dir.file("mesh").c_str(), 1, names, PLY_ASCII, &version);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(version, 1.0f);
  // The header is written by this call, so it has to come before the file is disposed of for the
  // reader below to find one.
  ply_header_complete(out);
  ply_dispose_file(out);
  EXPECT_TRUE(testsupport::fileExists(dir.file("mesh.ply")));
  EXPECT_FALSE(testsupport::fileExists(dir.file("mesh")));
  InputPly in(dir.file("mesh"));
  ASSERT_NE(in.ply, nullptr);
  EXPECT_EQ(in.elementCount, 1);
  EXPECT_STREQ(in.names[0], "vertex");
  // A folder that does not exist gives a null result, and the process goes on.
  EXPECT_EQ(ply_open_output(dir.file("missing/out").c_str(), 1, names, PLY_ASCII, &version), nullptr);
}

TEST(PlyHeaderWriter, WritesTheHeaderInOrderWithTheGivenTypeWords) {
  TempDir dir;
  const char* names[] = {"vertex", "face"};
  PlyFile* out = ply_open_output(dir.file("h.ply").c_str(), 2, names, PLY_BINARY_NATIVE, nullptr);
  ASSERT_NE(out, nullptr);
  // The native format is resolved to a definite byte order on opening; this expectation holds on a
  // little-endian machine.
  EXPECT_EQ(out->format, PLY_BINARY_LE);
  const PropertyDescription x = plytest::scalar("x", PLY_FLOAT, PLY_FLOAT, 0);
  const PropertyDescription y = plytest::scalar("y", PLY_FLOAT32, PLY_FLOAT, 4);
  // The file type and the type in memory differ here. The header must show the file type, uint8,
  // in the spelling that was chosen.
  const PropertyDescription red = plytest::scalar("red", PLY_UINT8, PLY_FLOAT, 8);
  const PropertyDescription face =
      plytest::list("vertex_indices", PLY_UCHAR, PLY_UCHAR, 0, PLY_INT, PLY_INT, 8);
  ply_element_count(out, "vertex", 7);
  ply_describe_property(out, "vertex", &x);
  ply_describe_property(out, "vertex", &y);
  ply_describe_property(out, "vertex", &red);
  ply_element_count(out, "face", 0);
  ply_describe_property(out, "face", &face);
  // Texts are stored after the elements were described but come out before them, comments first
  // and then obj_info, since nothing is written until the header is completed.
  ply_store_comment(out, "first comment");
  // The leading blank is part of the text, so the line in the file has two blanks after the
  // keyword.
  ply_store_comment(out, " second");
  ply_store_obj_info(out, "num_cols 3");
  ply_header_complete(out);
  ply_dispose_file(out);
  EXPECT_EQ(readFile(dir.file("h.ply")),
            "ply\n"
            "format binary_little_endian 1.0\n"
            "comment first comment\n"
            "comment  second\n"
            "obj_info num_cols 3\n"
            "element vertex 7\n"
            "property float x\n"
            "property float32 y\n"
            "property uint8 red\n"
            "element face 0\n"
            "property list uchar int vertex_indices\n"
            "end_header\n");
}

TEST(PlyHeaderWriter, FormatLinesOfTheThreeFormats) {
  const struct {
    PlyFormat format;
    const char* line;
  } cases[] = {{PLY_ASCII, "format ascii 1.0\n"},
               {PLY_BINARY_BE, "format binary_big_endian 1.0\n"},
               {PLY_BINARY_LE, "format binary_little_endian 1.0\n"}};
  TempDir dir;
  for (const auto& c : cases) {
    // No elements, no names and no version pointer are all accepted. The same file is written in
    // each round, so the comparison also shows that earlier contents are replaced.
    PlyFile* out = ply_open_output(dir.file("f").c_str(), 0, nullptr, c.format, nullptr);
    ply_header_complete(out);
    ply_dispose_file(out);
    EXPECT_EQ(readFile(dir.file("f.ply")), std::string("ply\n") + c.line + "end_header\n");
  }
}

TEST(PlyHeaderWriterDeathTest, BadFormatsCodesAndElementsEndTheProcess) {
  TempDir dir;
  const char* names[] = {"vertex"};
  const std::string path = dir.file("bad");
  // Each statement runs in a child process, so the test survives the exit. Opening accepts the
  // unknown format 5; the error comes only when the header is written.
  EXPECT_EXIT(
      {
        PlyFile* out = ply_open_output(path.c_str(), 1, names, 5, nullptr);
        ply_header_complete(out);
      },
      testing::ExitedWithCode(255), inFile("^ply_header_complete: bad file type = 5\n$", path + ".ply"));
  // The type code 17 passes through ply_describe_property unnoticed as well, and is reported when
  // the property line is written.
  EXPECT_EXIT(
      {
        PlyFile* out = ply_open_output(path.c_str(), 1, names, PLY_ASCII, nullptr);
        const PropertyDescription bad = plytest::scalar("x", 17, PLY_FLOAT, 0);
        ply_describe_property(out, "vertex", &bad);
        ply_header_complete(out);
      },
      testing::ExitedWithCode(255), inFile("^write_scalar_type: bad data code = 17\n$", path + ".ply"));
  EXPECT_EXIT(
      {
        PlyFile* out = ply_open_output(path.c_str(), 1, names, PLY_ASCII, nullptr);
        ply_element_count(out, "face", 3);
      },
      testing::ExitedWithCode(255), inFile("^ply_element_count: can't find element 'face'\n$", path + ".ply"));
  // Element names are compared with regard to case, so "Vertex" does not find "vertex".
  EXPECT_EXIT(
      {
        PlyFile* out = ply_open_output(path.c_str(), 1, names, PLY_ASCII, nullptr);
        ply_elements_setup(out, "Vertex");
      },
      testing::ExitedWithCode(255), inFile("^ply_elements_setup: can't find element 'Vertex'\n$", path + ".ply"));
}

TEST(PlyHeaderWriter, DescribingAnUnknownElementOnlyPrints) {
  TempDir dir;
  const char* names[] = {"vertex"};
  PlyFile* out = ply_open_output(dir.file("d").c_str(), 1, names, PLY_ASCII, nullptr);
  const PropertyDescription x = plytest::scalar("x", PLY_FLOAT, PLY_FLOAT, 0);
  testing::internal::CaptureStderr();
  // Unlike ply_element_count, this call returns after an unknown element name. The property is
  // dropped and the file stays usable.
  ply_describe_property(out, "face", &x);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ply_describe_property: can't find element 'face'\n");
  EXPECT_EQ(out->elements[0]->propertyCount, 0);
  ply_dispose_file(out);
}

TEST(PlyHeaderReader, ReadsElementsPropertiesVersionAndTexts) {
  TempDir dir;
  // The blank line and the unknown line inside the vertex element are skipped, and the properties
  // after them still belong to vertex.
  const std::string path = writePly(dir, "r.ply",
                                    "ply\n"
                                    "format ascii 2.5\n"
                                    "comment  two blanks\n"
                                    "obj_info \t  num_cols 3 \n"
                                    "element vertex 2\n"
                                    "property float32 x\n"
                                    "property float x2\n"
                                    "\n"
                                    "something else entirely\n"
                                    "property list uint8 int32 idx\n"
                                    "property wobble w\n"
                                    "element face 0x\n"
                                    "end_header\n"
                                    "1 2 3 0 4\n"
                                    "5 6 7 0 8\n");
  InputPly in(path);
  ASSERT_NE(in.ply, nullptr);
  PlyFile* ply = in.ply;
  EXPECT_EQ(ply->format, PLY_ASCII);
  EXPECT_EQ(ply->version, 2.5f);
  ASSERT_EQ(ply->commentCount, 1);
  // Only one separator after the keyword is removed, so the second blank stays. For obj_info,
  // below, all leading blanks and tabs are removed, but the trailing blank is kept.
  EXPECT_STREQ(ply->comments[0], " two blanks");
  ASSERT_EQ(ply->objInfoCount, 1);
  EXPECT_STREQ(ply->objInfo[0], "num_cols 3 ");
  ASSERT_EQ(in.elementCount, 2);
  EXPECT_STREQ(in.names[1], "face");
  // Start at -1 so that the checks prove that the call filled them in.
  int records = -1, properties = -1;
  // The result is an array of copies that belongs to the caller, who releases it with
  // ply_release_properties and the same count.
  PropertyDescription** copies = ply_query_element(ply, "vertex", &records, &properties);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(records, 2);
  ASSERT_EQ(properties, 4);
  EXPECT_STREQ(copies[0]->name, "x");
  // The two spellings of a type keep separate codes, so the file's own word is not lost, although
  // their sizes are equal.
  EXPECT_EQ(copies[0]->fileType, PLY_FLOAT32);
  EXPECT_EQ(copies[1]->fileType, PLY_FLOAT);
  EXPECT_EQ(ply_type_size(copies[0]->fileType), ply_type_size(copies[1]->fileType));
  EXPECT_EQ(copies[2]->isList, 1);
  EXPECT_EQ(copies[2]->countFileType, PLY_UINT8);
  EXPECT_EQ(copies[2]->fileType, PLY_INT32);
  // An unknown type word does not reject the header; the property is kept and marked invalid.
  EXPECT_EQ(copies[3]->fileType, PLY_INVALID);
  ply_release_properties(copies, properties);
  // The count "0x" is read up to its first character that is not a digit, which gives 0.
  EXPECT_EQ(ply_lookup_element(ply, "face")->count, 0);
  for (int i = 0; i < in.elementCount; ++i) {
    const ElementDescription* element = ply->elements[i];
    // No property has been requested yet, so no element has a place for extra data and no property
    // is marked as stored.
    EXPECT_EQ(element->extraOffset, -1);
    for (int p = 0; p < element->propertyCount; ++p) EXPECT_EQ(element->storedFlags[p], 0);
  }
  EXPECT_EQ(ply_query_element(ply, "Vertex", &records, &properties), nullptr);
}

TEST(PlyHeaderReader, CarriageReturnsParseAsLineFeedsAndShowAsTrailingBlanks) {
  TempDir dir;
  const std::string path = writePly(dir, "crlf.ply",
                                    "ply\r\nformat binary_big_endian 1.0\r\ncomment hello\r\n"
                                    "obj_info  num_rows 2\r\nelement vertex 1\r\n"
                                    "property uchar v\r\nend_header\r\n\x07");
  InputPly in(path);
  ASSERT_NE(in.ply, nullptr);
  EXPECT_EQ(in.ply->format, PLY_BINARY_BE);
  // The carriage return turns into a blank, which stays at the end of the text.
  EXPECT_STREQ(in.ply->comments[0], "hello ");
  EXPECT_STREQ(in.ply->objInfo[0], "num_rows 2 ");
  unsigned char value = 0;
  const PropertyDescription v = plytest::scalar("v", PLY_UCHAR, PLY_UCHAR, 0);
  // Properties have to be requested before a record is read; the result 1 means that the file has
  // this one.
  ASSERT_EQ(ply_request_property(in.ply, "vertex", &v), 1);
  ply_get_element(in.ply, &value);
  // The data starts right after the line feed of end_header. Were the line end not fully consumed,
  // the value would be 13 or 10 instead of 7.
  EXPECT_EQ(value, 7);
}

TEST(PlyHeaderReader, HeaderWithoutEndIsAcceptedAndShortTextLinesAreEmpty) {
  TempDir dir;
  // The end of the file closes the header in place of end_header. In the third text line the
  // carriage return becomes a blank, which is then removed as the separator, so that comment is
  // empty too.
  const std::string path = writePly(dir, "open.ply",
                                    "ply\nformat ascii 1.0\ncomment\nobj_info\ncomment\r\n"
                                    "element vertex 0\nproperty float x\n");
  InputPly in(path);
  ASSERT_NE(in.ply, nullptr);
  ASSERT_EQ(in.elementCount, 1);
  ASSERT_EQ(in.ply->commentCount, 2);
  EXPECT_STREQ(in.ply->comments[0], "");
  EXPECT_STREQ(in.ply->comments[1], "");
  ASSERT_EQ(in.ply->objInfoCount, 1);
  EXPECT_STREQ(in.ply->objInfo[0], "");
}

TEST(PlyHeaderReader, CommentsAndObjInfoRoundTripInOrder) {
  TempDir dir;
  PlyFile* out = ply_open_output(dir.file("t").c_str(), 0, nullptr, PLY_ASCII, nullptr);
  // The leading tab and the double blank must survive, since a comment loses just the one
  // separator that the writer puts in.
  const char* comments[] = {"Running Velmora", "\t--depth 8", "x  y"};
  for (const char* c : comments) ply_store_comment(out, c);
  ply_store_obj_info(out, "  num_cols 640");
  ply_store_obj_info(out, "num_rows 480");
  ply_header_complete(out);
  ply_dispose_file(out);
  InputPly in(dir.file("t"));
  ASSERT_NE(in.ply, nullptr);
  ASSERT_EQ(in.ply->commentCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(in.ply->comments[i], comments[i]);
  ASSERT_EQ(in.ply->objInfoCount, 2);
  // The leading blanks given to ply_store_obj_info do not come back, in contrast to those of
  // comments.
  EXPECT_STREQ(in.ply->objInfo[0], "num_cols 640");
  EXPECT_STREQ(in.ply->objInfo[1], "num_rows 480");
}

TEST(PlyHeaderReader, MalformedHeadersAreNotPlyFilesAndTheirStreamsAreClosed) {
  // The first line must be exactly "ply" in lower case, and a format line of three words with a
  // known format is required. An element needs a count, and a property needs an element before it,
  // a type and a name.
  const char* headers[] = {
      "",
      "\n",
      "plyx\nformat ascii 1.0\nend_header\n",
      "PLY\nformat ascii 1.0\nend_header\n",
      "ply\nformat ascii 1.0 extra\nend_header\n",
      "ply\nformat ascii\nend_header\n",
      "ply\nformat binary 1.0\nend_header\n",
      "ply\nelement vertex 1\nend_header\n1\n",
      "ply\nformat ascii 1.0\nelement vertex\nend_header\n",
      "ply\nformat ascii 1.0\nproperty float x\nelement vertex 0\nend_header\n",
      "ply\nformat ascii 1.0\nelement vertex 0\nproperty float\nend_header\n",
      "ply\nformat ascii 1.0\nelement vertex 0\nproperty list uchar int\nend_header\n",
      "ply\nformat ascii 1.0\nelement vertex 0\nproperty\nend_header\n",
  };
  TempDir dir;
  // Taken before the loop and compared after it, so that a stream left open by a failed read shows
  // as a higher number.
  const int descriptorsBefore = openDescriptorCount();
  for (const char* header : headers) {
    const std::string path = writePly(dir, "m.ply", header);
    InputPly in(path);
    EXPECT_EQ(in.ply, nullptr) << header;
    PlyFile* parsed = nullptr;
    // Parses the same header from a stream opened here. The test closes it itself, so
    // ply_parse_header must leave the caller's stream open even when it fails.
    if (std::FILE* stream = std::fopen(path.c_str(), "rb")) {
      parsed = ply_parse_header(stream, nullptr, nullptr);
      std::fclose(stream);
    }
    EXPECT_EQ(parsed, nullptr) << header;
  }
  // A null stream is answered with null, like a malformed header.
  EXPECT_EQ(ply_parse_header(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  InputPly missing(dir.file("nothing-here"));
  EXPECT_EQ(missing.ply, nullptr);
}

TEST(PlyHeaderReaderDeathTest, RecordCountsMustBeNonNegativeAndFitTheFile) {
  TempDir dir;
  // The second case has three bytes of data, enough for the two records of a but not for two more.
  // In the third a record takes 4 + 1 bytes, so two need 10 and only 9 are there. In the fourth
  // the three vertex records use one byte each and leave none for e. The last count is too large
  // for an int and is reported as 2147483647.
  const struct {
    std::string contents;
    const char* message;
  } cases[] = {
      {"ply\nformat ascii 1.0\nelement vertex -1\nend_header\n",
       "^ply_parse_header: element 'vertex' has a negative record count \\(-1\\)\n$"},
      {"ply\nformat ascii 1.0\nelement a 2\nelement b 2\nend_header\n1\n2",
       "^ply_parse_header: element 'b' declares 2 records, more than the rest of the file "
       "can hold\n$"},
      {"ply\nformat binary_little_endian 1.0\nelement v 2\nproperty int x\n"
       "property list uchar int l\nend_header\n" + std::string(9, '\0'),
       "element 'v' declares 2 records"},
      {"ply\nformat binary_big_endian 1.0\nelement vertex 3\nelement e 1\n"
       "property wobble w\nend_header\n" + std::string(3, '\0'),
       "element 'e' declares 1 records"},
      {"ply\nformat ascii 1.0\nelement vertex 99999999999\nend_header\n",
       "element 'vertex' declares 2147483647 records"},
  };
  for (const auto& c : cases) {
    const std::string path = writePly(dir, "c.ply", c.contents);
    const std::string message = c.message;
    // A pattern that ends in $ covers the entire message and is combined with the file's path; the
    // others match any part of the output.
    EXPECT_EXIT({ InputPly in(path); }, testing::ExitedWithCode(255),
                message.back() == '$' ? inFile(message, path) : message);
  }
}

// Binary records take their scalars' and list counts' sizes, and at least
// one byte.
TEST(PlyHeaderReader, RecordCountsThatFitTheFileExactlyAreAccepted) {
  TempDir dir;
  // Element v takes 2 * (4 + 1) = 10 bytes, with its lists counted as empty. Element e has no
  // property of known size and takes 5 * 1 bytes, and n takes none, which makes exactly 15.
  const std::string path = writePly(dir, "fit.ply",
                                    "ply\nformat binary_little_endian 1.0\nelement v 2\n"
                                    "property int x\nproperty list uchar int l\n"
                                    "element e 5\nproperty wobble w\nelement n 0\n"
                                    "end_header\n" +
                                        std::string(15, '\0'));
  InputPly in(path);
  ASSERT_NE(in.ply, nullptr);
  EXPECT_EQ(ply_lookup_element(in.ply, "v")->count, 2);
}

TEST(PlyLineSplitter, SplitsAtBlanksAndTabsAndKeepsTheLine) {
  std::FILE* stream = std::tmpfile();
  std::fputs("  one\ttwo  three \r\n\nlast", stream);
  std::rewind(stream);
  int count = -1;
  char* line = nullptr;
  // The caller frees the array of words, but neither the single words nor the line.
  char** words = ply_split_line(stream, &count, &line);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(words[0], "one");
  EXPECT_STREQ(words[1], "two");
  EXPECT_STREQ(words[2], "three");
  // The copy keeps the tab and the repeated blanks, turns the carriage return into a blank and
  // drops the line feed.
  EXPECT_STREQ(line, "  one\ttwo  three  ");
  std::free(words);
  words = ply_split_line(stream, &count, &line);
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(line, "");
  std::free(words);
  // The last line has no line feed and is still returned as a normal line.
  words = ply_split_line(stream, &count, &line);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(words[0], "last");
  std::free(words);
  // An empty line and the end of the file both give a count of 0. A caller has to look at the
  // returned array, which is null at the end, to stop.
  EXPECT_EQ(ply_split_line(stream, &count, &line), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(line, nullptr);
  std::fclose(stream);
}

TEST(PlyLineSplitter, LinesUpToTheBufferLimitAndLongerLinesAreReadWhole) {
  // A line of 4,094 characters fills the buffer and its copy ends in a blank;
  // shorter lines are copied as they are; longer ones are read whole.
  const struct {
    // The number of characters without the line feed; copyEnd is how the copy of the line must
    // end.
    int length;
    bool lineFeed;
    std::string copyEnd;
  } cases[] = {{4093, true, "x"}, {4093, false, "x"}, {4094, true, "x "}, {4094, false, "x "},
               {4095, true, "x"}, {4095, false, "x"}, {10000, true, "x"}};
  for (const auto& c : cases) {
    std::FILE* stream = std::tmpfile();
    // Two words that together with the blank make exactly the wanted length.
    const std::string text = "a " + std::string(c.length - 2, 'x');
    std::fputs((text + (c.lineFeed ? "\n" : "") + (c.lineFeed ? "next\n" : "")).c_str(), stream);
    std::rewind(stream);
    int count = 0;
    char* line = nullptr;
    char** words = ply_split_line(stream, &count, &line);
    ASSERT_EQ(count, 2) << c.length;
    EXPECT_EQ(std::strlen(words[1]), static_cast<std::size_t>(c.length - 2)) << c.length;
    const std::string copy = line;
    EXPECT_EQ(copy.substr(copy.size() - c.copyEnd.size()), c.copyEnd) << c.length;
    // The copy is as long as the text, plus one when it ends in the extra blank: 4094 characters
    // give a copy of 4095.
    EXPECT_EQ(copy.size(), text.size() + c.copyEnd.size() - 1) << c.length;
    std::free(words);
    words = ply_split_line(stream, &count, &line);
    // The following line must come out whole, which shows that a long line is consumed up to its
    // own line feed and no further.
    if (c.lineFeed) {
      ASSERT_EQ(count, 1);
      EXPECT_STREQ(words[0], "next");
    } else {
      EXPECT_EQ(words, nullptr);
    }
    // In the case without a line feed this pointer is null, which free accepts.
    std::free(words);
    std::fclose(stream);
  }
}

}  // namespace
