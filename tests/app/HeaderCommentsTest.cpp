/*
 * Checks that a printf-style line is echoed to stdout only on request and recorded in a form fit
 * for a header, either appended to a vector or replacing a single string.
 */
#include "app/HeaderComments.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

TEST(EchoAndRecord, EchoesUnchangedAndRecordsWithoutTheFinalNewline) {
  std::vector<std::string> log;
  testsupport::CaptureStdout capture;
  echoAndRecord(true, log, "\t--%s %s\n", "depth", "5 ");
  echoAndRecord(false, log, "Solver Error:\t%f -> %f = %f\n", 1.0, 0.5, 0.5);
  EXPECT_EQ(capture.take(), "\t--depth 5 \n");
  EXPECT_EQ(log, (std::vector<std::string>{"\t--depth 5 ", "Solver Error:\t1.000000 -> 0.500000 = 0.500000"}));
}

TEST(EchoAndRecord, RecordedLinesAreCutAndCannotBreakAHeader) {
  std::string record;
  const std::string path(3000, 'x');
  echoAndRecord(false, &record, "\t--in %s \n", path.c_str());
  // The 3000-character path overruns the limit, and the cut drops the tail, so the prefix
  // survives.
  EXPECT_EQ(record.size(), kHeaderCommentLength);
  EXPECT_EQ(record.substr(0, 6), "\t--in ");

  testsupport::CaptureStdout capture;
  echoAndRecord(true, &record, "\t--in %s \n", "a\nend_header\rb");
  EXPECT_EQ(capture.take(), "\t--in a\nend_header\rb \n");
  EXPECT_EQ(record, "\t--in a end_header b ");

  // Only the last newline is dropped; the other becomes a space.
  echoAndRecord(false, &record, "two\n\n");
  EXPECT_EQ(record, "two ");
}
