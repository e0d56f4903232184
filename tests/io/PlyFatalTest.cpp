// The PLY library's fatal errors: the bound on text lines, the line naming
// the file a message concerns, and fatal errors thrown while a
// PlyFatalThrows lives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "io/PlyFile/PlyFatal.h"
#include "io/PlyFile/PlyFile.h"
#include "io/PlyFile/PlyMemory.h"
#include "io/PlyListRecord.h"
#include "support/TestSupport.h"
#include "tests/io/PlyTestFiles.h"

using plytest::bytesOf;
using plytest::inFile;
using plytest::InputPly;
using plytest::openDescriptorCount;
using plytest::writePly;
using testsupport::TempDir;

namespace {

// A regular expression anchored at both ends, so a process that prints anything besides this
// message fails the match.
const std::string tooLong = "^ply_split_line: line longer than 134217728 characters\n$";

// A stream of `length` letters 'a' followed by "\nnext\n", made on the fly;
// endless letters when `length` is negative.
struct GeneratedLine {
  long long length;
  long long position = 0;
};

// Read callback for fopencookie: fills up to `size` bytes and returns 0 at the end of the stream.
// The position lives in the cookie, so each call goes on where the last one stopped. A length of 3
// gives "aaa\nnext\n", nine bytes in all.
ssize_t readGenerated(void* cookie, char* buffer, std::size_t size) {
  GeneratedLine& line = *static_cast<GeneratedLine*>(cookie);
  static const char tail[] = "\nnext\n";
  std::size_t n = 0;
  for (; n < size; ++n, ++line.position) {
    if (line.length < 0 || line.position < line.length) {
      buffer[n] = 'a';
    } else if (line.position - line.length < static_cast<long long>(sizeof tail - 1)) {
      // The index runs from 0 to 5; the terminating null of `tail` is left out of the bound, so it
      // never enters the stream.
      buffer[n] = tail[line.position - line.length];
    } else {
      break;
    }
  }
  return static_cast<ssize_t>(n);
}

// The stream holds a pointer to `line`, which must therefore outlive it. There is no close
// callback, so closing the stream leaves the object untouched.
std::FILE* generatedStream(GeneratedLine& line) {
  cookie_io_functions_t io{};
  io.read = readGenerated;
  return fopencookie(&line, "r", io);
}

}  // namespace

// Each case runs in a child process, so that the line buffers grown there
// do not stay with the tests.
TEST(PlyLineBoundDeathTest, ALineOfTheBoundIsReadWholeAndALongerOneIsRefused) {
  // The child exits with 0 only if the longest allowed line came back as one whole word and the
  // next read started at "next"; any other outcome gives 2.
  EXPECT_EXIT(
      {
        GeneratedLine generated{PLY_MAX_LINE_LENGTH};
        std::FILE* stream = generatedStream(generated);
        int count = 0;
        char* line = nullptr;
        char** words = ply_split_line(stream, &count, &line);
        const bool whole = count == 1 && std::strlen(words[0]) == static_cast<std::size_t>(PLY_MAX_LINE_LENGTH);
        std::free(words);
        words = ply_split_line(stream, &count, &line);
        const bool next = count == 1 && std::strcmp(words[0], "next") == 0;
        std::free(words);
        std::fclose(stream);
        std::exit(whole && next ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
  // One character past the bound is enough to be refused.
  EXPECT_EXIT(
      {
        GeneratedLine generated{PLY_MAX_LINE_LENGTH + 1LL};
        int count = 0;
        char* line = nullptr;
        ply_split_line(generatedStream(generated), &count, &line);
      },
      testing::ExitedWithCode(255), tooLong);
  // The device yields zero bytes without end and never a line feed, so only the bound stops this
  // read.
  EXPECT_EXIT(
      {
        int count = 0;
        char* line = nullptr;
        ply_split_line(std::fopen("/dev/zero", "rb"), &count, &line);
      },
      testing::ExitedWithCode(255), tooLong);
}

TEST(PlyLineBound, ReadingGoesOnNormallyAfterARefusedLine) {
  // Turns the fatal error into an exception, so that the same process can go on to read another
  // line.
  const PlyFatalThrows fatalThrows;
  GeneratedLine endless{-1};
  std::FILE* stream = generatedStream(endless);
  int count = 0;
  char* line = nullptr;
  // Keeps the expected message out of the test's own output.
  testing::internal::CaptureStderr();
  EXPECT_THROW(ply_split_line(stream, &count, &line), PlyFatalError);
  testing::internal::GetCapturedStderr();
  std::fclose(stream);
  // A fresh stream after the refusal: its line must hold just its own three letters and nothing
  // left over from the endless one.
  GeneratedLine shortLine{3};
  stream = generatedStream(shortLine);
  char** words = ply_split_line(stream, &count, &line);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(words[0], "aaa");
  EXPECT_STREQ(line, "aaa");
  std::free(words);
  std::fclose(stream);
}

TEST(PlyLineBoundDeathTest, AFileWithoutLineFeedsIsRefusedByName) {
  TempDir dir;
  const std::string zeros = dir.file("zeros.ply");
  // The link gives the endless device a name ending in ".ply", so it can be opened by name like a
  // mesh file.
  ASSERT_EQ(symlink("/dev/zero", zeros.c_str()), 0);
  // The name as opened, ".ply" appended.
  EXPECT_EXIT({ InputPly in(dir.file("zeros")); }, testing::ExitedWithCode(255), inFile(tooLong, zeros));
  EXPECT_EXIT(
      {
        GeneratedLine generated{-1};
        ply_parse_header(generatedStream(generated), nullptr, nullptr);
      },
      testing::ExitedWithCode(255), tooLong);
}

TEST(PlyFatalThrows, FatalErrorsThrowWhileItLivesAndEndTheProcessAgainAfter) {
  TempDir dir;
  // The second record's list item ends early.
  const std::string truncated =
      writePly(dir, "truncated.ply",
               "ply\nformat binary_little_endian 1.0\nelement v 2\nproperty list uchar int l\nend_header\n\x01" +
                   bytesOf<std::int32_t>(7) + "\x01\x02\x03");
  const std::string negative = writePly(dir, "negative.ply", "ply\nformat ascii 1.0\nelement v -1\nend_header\n");
  // Taken before any reader is opened and compared once the block below has closed them all.
  const int descriptorsBefore = openDescriptorCount();
  {
    // Declared before `in`, so it is destroyed after it and errors still throw while the reader is
    // being closed.
    const PlyFatalThrows fatalThrows;
    InputPly in(truncated);
    ASSERT_NE(in.ply, nullptr);
    const PropertyDescription l = plytest::list("l", PLY_UCHAR, PLY_INT, offsetof(PlyListRecord<std::int32_t>, count),
                                                PLY_INT, PLY_INT, offsetof(PlyListRecord<std::int32_t>, items));
    ply_request_property(in.ply, "v", &l);
    {
      PlyListRecord<std::int32_t> first;
      // The first record is complete and must be read normally; the second promises one 4-byte
      // item but has only 3 bytes left.
      ply_get_element(in.ply, &first);
      ASSERT_EQ(first.count, 1);
      EXPECT_EQ(first.items[0], 7);
    }
    testing::internal::CaptureStderr();
    int status = 0;
    try {
      PlyListRecord<std::int32_t> second;  // its item array goes with it
      ply_get_element(in.ply, &second);
    } catch (const PlyFatalError& error) {
      status = error.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PLY ERROR: fread() failed -- aborting.\nIn PLY file: " + truncated + "\n");

    // A header that ends in a fatal error leaves no file open behind it.
    testing::internal::CaptureStderr();
    // Reset, so that the status of the first error cannot pass for that of the second.
    status = 0;
    try {
      InputPly bad(negative);
    } catch (const PlyFatalError& error) {
      status = error.status;
    }
    // A process that exits with -1 reports 255, the low eight bits, which is the code expected at
    // the end of this test.
    EXPECT_EQ(status, -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ply_parse_header: element 'v' has a negative record count (-1)\nIn PLY file: " + negative + "\n");
  }
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  // The default handler is back.
  EXPECT_EQ(ply_set_fatal_handler(nullptr), nullptr);
  EXPECT_EXIT({ InputPly bad(negative); }, testing::ExitedWithCode(255), "negative record count");
}

TEST(PlyFatalThrowsDeathTest, MemoryThatRunsOutStillEndsTheProcess) {
  if (!plytest::impossibleAllocationsFailQuietly)
    GTEST_SKIP() << "the address sanitizer reports an impossible allocation itself";
  EXPECT_EXIT(
      {
        const PlyFatalThrows fatalThrows;
        try {
          // No allocator can supply half the address range. The 7 and the file name are passed in
          // only to be found again in the message.
          ply_allocate(std::numeric_limits<std::size_t>::max() / 2, 7, "PlyThing.cpp");
        } catch (const PlyFatalError&) {
          // Reached only if running out of memory threw; the code 2 sets that apart from the
          // expected exit with 1.
          std::exit(2);
        }
      },
      testing::ExitedWithCode(1), "^Memory allocation bombed on line 7 in PlyThing.cpp\n$");
}
